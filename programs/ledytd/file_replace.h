// Replacing a set of data files that belong together (the year-to-date index
// and line files) whole: the new contents are written beside the old files,
// synced, and take their names by rename, so an error, a full disk or a
// killed process leaves the old set or the new one, never a torn file or a
// mixed pair.
//
// The set is committed by one rename: every member is written as
// "<name>.new" except the last, which is written as "<name>.part" and renamed
// to "<name>.new" once all are synced. A run that dies after that point is
// finished by RecoverFileSet, one that dies before it is discarded there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

#include "ledger/ytd.h"

namespace kp {

// The file operations used, behind one interface so tests can fail any of
// them. Functions return -1 with errno set on failure, like POSIX.
class ReplaceIo {
 public:
  virtual ~ReplaceIo() = default;
  // Creates or truncates for writing (and reading back).
  virtual int Create(const std::string& path);
  virtual ssize_t Write(int fd, const void* data, std::size_t length);
  // Reads back what was written (pread).
  virtual ssize_t ReadAt(int fd, void* data, std::size_t length, off_t offset);
  // Stores over bytes already written (pwrite).
  virtual ssize_t WriteAt(int fd, const void* data, std::size_t length, off_t offset);
  virtual int Sync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const std::string& from, const std::string& to);
  virtual int Unlink(const std::string& path);
  virtual bool Exists(const std::string& path);
  virtual int SyncDirectory(const std::string& directory);
};
ReplaceIo& PosixReplaceIo();

// A member's contents: `bytes`, or, when `write` is set, what it writes
// into the sink it is given (the sink throws at a failure, which ends the
// replacement as a failed write would).
struct NewFile {
  std::filesystem::path path;
  std::span<const std::uint8_t> bytes;
  std::function<void(YtdLineSink&)> write;
};

// 0, or the suite's error number with the name of the file that failed.
struct ReplaceResult {
  int error = 0;
  std::string file;
  explicit operator bool() const { return error == 0; }
};

// A set of files, committed together. The members are written from the last
// to the first, so the writer of a later member may work out what an
// earlier one holds. An exception from a writer removes every temporary
// and goes on. Callers that may run at the same time
// must hold a lock: the temporary names are fixed so a later run can
// recover them.
ReplaceResult ReplaceFileSet(ReplaceIo& io, const std::vector<NewFile>& files);

// Finishes a committed replacement that was cut short, or removes the
// leftovers of one that never reached its commit. Call with the same paths,
// in the same order, before reading or replacing the set.
ReplaceResult RecoverFileSet(ReplaceIo& io, const std::vector<std::filesystem::path>& paths);

}  // namespace kp
