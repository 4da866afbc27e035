// The file layer: every open, read, write, rename, removal and lock of the
// suite goes through it. The operating system's primitives sit behind one
// interface, FileSystem, which platform/ implements (and tests wrap to fail
// or kill the Nth call); the rules built on them are written once here:
//
// - nothing follows a symbolic link at the last part of a path;
// - a file is replaced by writing a temporary of its own (a new, unique
//   name beside it, created exclusively), syncing it, renaming it over the
//   file and syncing the directory;
// - a set of files is replaced together: every member is written as such a
//   temporary, then a commit marker naming them is put in place, then the
//   members take their names. Whoever next opens the set finishes a
//   committed replacement or removes the leftovers of one that never got
//   that far, so a reader sees the old set or the new one, never a mix;
// - readers of a set take its lock shared, writers exclusive;
// - one error convention: a failure is a FileError (the file's name, the
//   operation, the system's reason), handed at the point of failure to the
//   error handler in force (FileErrorScope), whose "retry" runs the failing
//   operation again. With no handler in force the FileError is thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"

namespace kp {

// ---------------------------------------------------------------------------
// Errors

// The suite's error number for an errno of a file operation.
int ErrorNumberFromErrno(int err);

// A file operation that failed. file() (from RunError) is the file's own
// name, what the user knows it by; path() the whole path.
class FileError : public RunError {
 public:
  // `operation`: "open", "read", "write", "sync", "replace", "lock", ...
  // `detail`: what it means for the caller's files (what was and was not
  // written), added to what().
  FileError(int systemError, const std::filesystem::path& path, std::string operation,
            const std::string& detail = {});
  int systemError() const { return systemError_; }
  const std::filesystem::path& path() const { return path_; }
  const std::string& operation() const { return operation_; }
  // The system's reason ("No space left on device").
  std::string reason() const;

 private:
  int systemError_;
  std::filesystem::path path_;
  std::string operation_;
};

// Puts `handler` in force for file failures while the scope lives (the
// frame does this for the life of a program). At a failure the layer asks
// it: retry runs the failing operation again, continue makes the operation
// report failure to its caller (see each operation), and the menu choice
// unwinds (the handler throws BackToMenu). Scopes nest.
class FileErrorScope {
 public:
  explicit FileErrorScope(ErrorHandler* handler);
  ~FileErrorScope();
  FileErrorScope(const FileErrorScope&) = delete;
  FileErrorScope& operator=(const FileErrorScope&) = delete;

  // Whether a handler is in force on this thread.
  static bool InForce();

 private:
  ErrorHandler* previous_;
};

// At a failure: records it (LastFileError) and asks the handler in force.
// True: the caller runs the operation again; false: the caller gives up
// and reports failure. Throws `error` when no handler is in force.
bool RetryAfter(const FileError& error);

// The last failure of this process, for the error screen: the system's
// reason beside the file name. Empty before any.
struct FileFailure {
  std::string file;    // the file's own name
  std::string reason;  // the system's reason, and what it meant for a set
};
FileFailure LastFileFailure();
// Records a failure that its caller handles by itself (RetryAfter does this).
void RememberFileFailure(const FileError& error);

// Error text quoting at most `limit` characters of a field that may be
// huge (a description in a file): the start, "...", and the length.
std::string Excerpt(std::string_view text, std::size_t limit = 40);

// ---------------------------------------------------------------------------
// The operating system's primitives

enum class OpenMode {
  kRead,             // read only
  kReadWrite,        // read and write an existing file
  kReadWriteCreate,  // read and write, created (empty) when missing
  kCreateNew,        // read and write a new file; EEXIST when the name is taken
};
enum class LockMode { kShared, kExclusive };
enum class FileKind { kNone, kRegular, kDirectory, kLink, kOther };

// Every function returns 0 or an errno, never throws, and never follows a
// symbolic link at the last part of a path (a link there fails with ELOOP).
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Open(const std::string& path, OpenMode mode, int& fd) = 0;
  // A new, empty file beside `target`, named target + ".~" + six letters or
  // digits, created exclusively (an existing name or link is never used)
  // and exclusively locked while open: a temporary whose writer is gone can
  // be told from one being written (RemoveStaleTemporaries). When `target`
  // is a regular file, the temporary that is to replace it takes its
  // permissions (and its owner and group where that is allowed); otherwise
  // it gets the default of a new file.
  virtual int CreateTemporary(const std::string& target, std::string& temp, int& fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Size(int fd, long long& size) = 0;
  // Up to `length` bytes into `data`; `done` tells how many (fewer at the
  // end of the file).
  virtual int ReadAt(int fd, void* data, std::size_t length, long long offset,
                     std::size_t& done) = 0;
  // All `length` bytes, or an error (a write that stops short is ENOSPC).
  virtual int WriteAt(int fd, const void* data, std::size_t length, long long offset) = 0;
  virtual int Truncate(int fd, long long size) = 0;
  virtual int Sync(int fd) = 0;
  // Every file of `fds` synced; the first error, or 0 when all are on the
  // disk. One at a time unless a file system can do better.
  virtual int SyncAll(const std::vector<int>& fds) {
    int first = 0;
    for (int fd : fds) {
      const int err = Sync(fd);
      if (first == 0) first = err;
    }
    return first;
  }
  // A lock of [start, start + length) (length 0: to the end and beyond)
  // held by this open file, not by the process, so two descriptors of one
  // process exclude each other as two processes do. Busy: EAGAIN, unless
  // `wait`, which blocks until granted. A held lock changes mode in place.
  virtual int Lock(int fd, LockMode mode, long long start, long long length, bool wait) = 0;
  virtual int Unlock(int fd, long long start, long long length) = 0;
  // Both names in one directory; an existing `to` is replaced.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;
  virtual int SyncDirectory(const std::string& directory) = 0;
  // What is at `path` (kNone when nothing); a link is reported, not followed.
  virtual int Kind(const std::string& path, FileKind& kind) = 0;
  virtual int List(const std::string& directory, std::vector<std::string>& names) = 0;
  // Whether `path` names the open file `fd` now (false when it names
  // another file or nothing): a lock taken on a file that a rename replaced
  // meanwhile is a lock on the old one.
  virtual int SameFile(int fd, const std::string& path, bool& same) = 0;
};

// The operating system's file system (platform/).
FileSystem& PosixFileSystem();
// The file system every operation of the layer uses: PosixFileSystem(), or
// what a UseFileSystem in force gives.
FileSystem& CurrentFileSystem();

// Makes `fs` the current file system while the scope lives (tests).
class UseFileSystem {
 public:
  explicit UseFileSystem(FileSystem& fs);
  ~UseFileSystem();
  UseFileSystem(const UseFileSystem&) = delete;
  UseFileSystem& operator=(const UseFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

// ---------------------------------------------------------------------------
// An open file

// Closed when it dies. Each operation follows the error convention; a
// method's result says what it does when the user chose to continue.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // False when not opened. kRead of a missing file is not an error: it
  // returns false at once (missing() then tells).
  bool Open(const std::filesystem::path& path, OpenMode mode);
  // Without the error convention: 0 or the errno (for callers with their
  // own error numbering, such as the record files).
  int TryOpen(const std::filesystem::path& path, OpenMode mode);
  void Close();

  bool is_open() const { return fd_ >= 0; }
  bool missing() const { return missing_; }
  const std::filesystem::path& path() const { return path_; }

  // -1 when the user continued past a failure.
  long long Size();
  // Bytes read (fewer at the end of the file; 0 after a failure the user
  // continued past).
  std::size_t ReadAt(void* data, std::size_t length, long long offset);
  bool WriteAt(const void* data, std::size_t length, long long offset);
  bool Sync();
  bool Truncate(long long size);
  // `wait`: keep trying for a few seconds before the failure (EAGAIN) is
  // reported. False when not taken.
  bool Lock(LockMode mode, long long start = 0, long long length = 0, bool wait = true);
  void Unlock(long long start = 0, long long length = 0);

  // Without the error convention, for the record files: 0 or an errno.
  int TrySize(long long& size);
  int TryReadAt(void* data, std::size_t length, long long offset, std::size_t& done);
  int TryWriteAt(const void* data, std::size_t length, long long offset);
  int TryLock(LockMode mode, long long start, long long length, bool wait);
  // A scratch file of no name in `directory`: created as a temporary of
  // the layer (exclusively, locked) and its name removed at once, so
  // nothing is left however the process ends. 0 or an errno.
  int TryCreateScratch(const std::filesystem::path& directory);
  // Whether the path it was opened by still names this file: 0 or an errno.
  int TryStillNamed(bool& same);

 private:
  FileSystem* fs_ = nullptr;  // the one it was opened on
  int fd_ = -1;
  bool missing_ = false;
  std::filesystem::path path_;
};

// ---------------------------------------------------------------------------
// Whole files

// The file's bytes; nullopt when it does not exist, or when the user
// continued past a failure. Takes no lock (see FileSetLock for files that
// belong together).
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path);

// Replaces (or creates) the file whole: a reader, a failure or a killed
// process leaves the old contents or the new ones. False when the user
// continued past a failure: the old file is then as it was.
bool ReplaceFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
bool ReplaceFile(const std::filesystem::path& path, std::string_view text);

// Removes a file (a link is removed, not followed). Missing is no error.
// False when the user continued past a failure.
bool RemoveFile(const std::filesystem::path& path);
// Renames within one directory, replacing `to`. False when the user
// continued past a failure (or `from` is missing: ENOENT).
bool RenameFile(const std::filesystem::path& from, const std::filesystem::path& to);
// What is at the path, without following a link; kNone on any failure.
FileKind KindOf(const std::filesystem::path& path);
inline bool FileExists(const std::filesystem::path& path) {
  return KindOf(path) != FileKind::kNone;
}

// Removes temporaries left beside `target` by writers that are gone (every
// one of the directory when `target` is only a directory).
void RemoveStaleTemporaries(const std::filesystem::path& directory,
                            std::string_view targetName = {});
// Whether a name is one of the layer's temporaries.
bool IsTemporaryName(std::string_view name);

// ---------------------------------------------------------------------------
// Sets of files replaced together

// A set of files of one directory that are replaced together, known by a
// name of its own: its lock file is `<name>.LCK` and its commit marker
// `<name>.SET`, both in `directory`.
struct FileSet {
  std::filesystem::path directory;
  std::string name;
  std::filesystem::path LockPath() const { return directory / (name + ".LCK"); }
  std::filesystem::path MarkerPath() const { return directory / (name + ".SET"); }
};

// Where a streamed member writes itself: appended in order, with stores
// over (and reads back of) bytes already appended. A failure throws (the
// replacement then fails as a failed write of bytes would).
class FileSink {
 public:
  virtual ~FileSink() = default;
  virtual void Append(std::span<const std::uint8_t> bytes) = 0;
  virtual void WriteAt(std::span<const std::uint8_t> bytes, std::uint64_t offset) = 0;
  // All of the bytes, or a failure throws.
  virtual void ReadAt(std::span<std::uint8_t> bytes, std::uint64_t offset) = 0;
};

struct SetMember {
  std::string name;  // a plain file name inside the set's directory
  std::span<const std::uint8_t> bytes;
  // When set, the member is what this writes into its temporary instead of
  // `bytes`. Members are written in order, so a later member may hold what
  // an earlier one's writer worked out. A writer runs again when the user
  // retries; an exception of its own discards every temporary and goes on.
  std::function<void(FileSink&)> write = nullptr;
};

// The lock of a set, held while the set is read (shared) or replaced
// (exclusive); released when it dies. Taking it first finishes or rolls
// back a replacement that was cut short. On a drive that cannot be written
// and holds no lock file, a reader goes on unlocked: no one can write there.
class FileSetLock {
 public:
  FileSetLock() = default;
  // False when not taken (the user continued past a failure). `wait`:
  // another station holding the set is waited for a few seconds first.
  bool Take(const FileSet& set, LockMode mode, bool wait = true);
  void Release();
  bool held() const { return held_; }

 private:
  File file_;
  bool held_ = false;
};

// Replaces the set's named members together (other files of the set are
// left alone), taking the set's exclusive lock for the time unless the
// caller holds it. A failure before the commit leaves every old file as it
// was and says so; one after it says the new set is committed and is put
// in place by the next open. False when the user continued past a failure.
bool ReplaceFileSet(const FileSet& set, const std::vector<SetMember>& files,
                    FileSetLock* held = nullptr);

// Finishes or rolls back a replacement of the set that was cut short, and
// removes stale temporaries of its directory. The caller holds the set's
// exclusive lock. False when the user continued past a failure.
bool RecoverFileSet(const FileSet& set);

}  // namespace kp
