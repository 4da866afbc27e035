#include "core/file_layer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <utility>

#include "core/paths.h"

namespace kp {

namespace fs = std::filesystem;

// --- errors -------------------------------------------------------------------

int ErrorNumberFromErrno(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrDiskFull;
    case ENOENT: return kErrFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EAGAIN: return kErrPermissionDenied;
    case ENAMETOOLONG:
    case EINVAL: return kErrBadFileName;
    case EBADF: return kErrBadFileNumber;
    case ELOOP:
    case EISDIR:
    case EXDEV: return kErrPathAccess;
    case ENOTDIR: return 76;
    default: return kErrDeviceIo;
  }
}

namespace {

std::string Describe(int err, const fs::path& path, const std::string& operation, const std::string& detail) {
  std::string text = "cannot " + operation + " " + path.string() + ": " + std::strerror(err);
  if (!detail.empty()) text += "; " + detail;
  return text;
}

thread_local ErrorHandler* handlerInForce = nullptr;
thread_local FileSystem* fileSystemInForce = nullptr;
thread_local FileFailure lastFailure;

}  // namespace

FileError::FileError(int systemError, const fs::path& path, std::string operation, std::string detail)
    : RunError(ErrorNumberFromErrno(systemError), path.filename().string(),
               Describe(systemError, path, operation, detail)),
      systemError_(systemError),
      path_(path),
      operation_(std::move(operation)) {}

std::string FileError::reason() const { return std::strerror(systemError_); }

FileErrorScope::FileErrorScope(ErrorHandler* handler) : previous_(handlerInForce) { handlerInForce = handler; }
FileErrorScope::~FileErrorScope() { handlerInForce = previous_; }

void RememberFileFailure(const FileError& error) {
  lastFailure.file = error.file();
  const std::string what = error.what();
  const std::size_t reason = what.find(": ");
  lastFailure.reason = reason == std::string::npos ? error.reason() : what.substr(reason + 2);
}

bool RetryAfter(const FileError& error) {
  RememberFileFailure(error);
  if (handlerInForce == nullptr) throw error;
  return handlerInForce->Handle(error.number(), error.file()) == ErrorChoice::kRetry;
}

FileFailure LastFileFailure() { return lastFailure; }

std::string Excerpt(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  return std::string(text.substr(0, limit)) + "... (" + std::to_string(text.size()) + " characters)";
}

FileSystem& CurrentFileSystem() { return fileSystemInForce != nullptr ? *fileSystemInForce : PosixFileSystem(); }

UseFileSystem::UseFileSystem(FileSystem& fs) : previous_(fileSystemInForce) { fileSystemInForce = &fs; }
UseFileSystem::~UseFileSystem() { fileSystemInForce = previous_; }

// --- File ---------------------------------------------------------------------------

namespace {
// How long a lock that another station holds is waited for.
constexpr auto kLockPatience = std::chrono::seconds(3);
constexpr auto kLockPoll = std::chrono::milliseconds(25);
}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept
    : fs_(other.fs_), fd_(std::exchange(other.fd_, -1)), missing_(other.missing_), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fs_ = other.fs_;
    fd_ = std::exchange(other.fd_, -1);
    missing_ = other.missing_;
    path_ = std::move(other.path_);
  }
  return *this;
}

void File::Close() {
  if (fd_ >= 0) fs_->Close(fd_);
  fd_ = -1;
}

int File::TryOpen(const fs::path& path, OpenMode mode) {
  Close();
  fs_ = &CurrentFileSystem();
  path_ = path;
  missing_ = false;
  int fd = -1;
  const int err = fs_->Open(path.string(), mode, fd);
  if (err == 0) fd_ = fd;
  missing_ = err == ENOENT;
  return err;
}

bool File::Open(const fs::path& path, OpenMode mode) {
  for (;;) {
    const int err = TryOpen(path, mode);
    if (err == 0) return true;
    if (err == ENOENT && mode == OpenMode::kRead) return false;
    if (!RetryAfter(FileError(err, path, "open"))) return false;
  }
}

int File::TryCreateScratch(const fs::path& directory) {
  Close();
  fs_ = &CurrentFileSystem();
  missing_ = false;
  std::string temp;
  int fd = -1;
  const fs::path dir = directory.empty() ? fs::path(".") : directory;
  int err = fs_->CreateTemporary((dir / "scratch").string(), temp, fd);
  if (err != 0) return err;
  err = fs_->Remove(temp);
  if (err != 0) {
    fs_->Close(fd);
    return err;
  }
  fd_ = fd;
  path_ = temp;
  return 0;
}

int File::TrySize(long long& size) {
  if (fd_ < 0) return EBADF;
  return fs_->Size(fd_, size);
}

int File::TryReadAt(void* data, std::size_t length, long long offset, std::size_t& done) {
  done = 0;
  if (fd_ < 0) return EBADF;
  return fs_->ReadAt(fd_, data, length, offset, done);
}

int File::TryWriteAt(const void* data, std::size_t length, long long offset) {
  if (fd_ < 0) return EBADF;
  return fs_->WriteAt(fd_, data, length, offset);
}

int File::TryLock(LockMode mode, long long start, long long length, bool wait) {
  if (fd_ < 0) return EBADF;
  const auto until = std::chrono::steady_clock::now() + kLockPatience;
  for (;;) {
    const int err = fs_->Lock(fd_, mode, start, length, false);
    if (err != EAGAIN && err != EACCES && err != EINTR) return err;
    if (!wait || std::chrono::steady_clock::now() >= until) return EAGAIN;
    std::this_thread::sleep_for(kLockPoll);
  }
}

int File::TryStillNamed(bool& same) {
  same = false;
  if (fd_ < 0) return EBADF;
  return fs_->SameFile(fd_, path_.string(), same);
}

long long File::Size() {
  for (;;) {
    long long size = 0;
    const int err = TrySize(size);
    if (err == 0) return size;
    if (!RetryAfter(FileError(err, path_, "read"))) return -1;
  }
}

std::size_t File::ReadAt(void* data, std::size_t length, long long offset) {
  for (;;) {
    std::size_t done = 0;
    const int err = TryReadAt(data, length, offset, done);
    if (err == 0) return done;
    if (!RetryAfter(FileError(err, path_, "read"))) return 0;
  }
}

bool File::WriteAt(const void* data, std::size_t length, long long offset) {
  for (;;) {
    const int err = TryWriteAt(data, length, offset);
    if (err == 0) return true;
    if (!RetryAfter(FileError(err, path_, "write"))) return false;
  }
}

bool File::Sync() {
  for (;;) {
    const int err = fd_ < 0 ? EBADF : fs_->Sync(fd_);
    if (err == 0) return true;
    if (!RetryAfter(FileError(err, path_, "write"))) return false;
  }
}

bool File::Truncate(long long size) {
  for (;;) {
    const int err = fd_ < 0 ? EBADF : fs_->Truncate(fd_, size);
    if (err == 0) return true;
    if (!RetryAfter(FileError(err, path_, "write"))) return false;
  }
}

bool File::Lock(LockMode mode, long long start, long long length, bool wait) {
  for (;;) {
    const int err = TryLock(mode, start, length, wait);
    if (err == 0) return true;
    if (!RetryAfter(FileError(err, path_, "lock", err == EAGAIN ? "another station is using it" : ""))) return false;
  }
}

void File::Unlock(long long start, long long length) {
  if (fd_ >= 0) fs_->Unlock(fd_, start, length);
}

// --- whole files ------------------------------------------------------------------------

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const fs::path& path) {
  for (;;) {
    // No lock: a replace never changes a file in place, so the read sees
    // the old file or the new one; a set is read under its own lock
    // (FileSetLock), and a caller's own lock on the file is not fought.
    File file;
    if (!file.Open(path, OpenMode::kRead)) return std::nullopt;
    long long size = 0;
    int err = file.TrySize(size);
    std::vector<std::uint8_t> bytes;
    if (err == 0) {
      bytes.resize(static_cast<std::size_t>(size));
      std::size_t done = 0;
      err = file.TryReadAt(bytes.data(), bytes.size(), 0, done);
      bytes.resize(done);  // shorter when it shrank meanwhile
    }
    if (err == 0) return bytes;
    if (!RetryAfter(FileError(err, path, "read"))) return std::nullopt;
  }
}

bool IsTemporaryName(std::string_view name) {
  if (name.size() < 9) return false;
  const std::string_view tail = name.substr(name.size() - 8);
  if (tail[0] != '.' || tail[1] != '~') return false;
  for (char c : tail.substr(2)) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return true;
}

namespace {

std::string DirectoryOf(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// One line per member: its temporary's name and its own, both in the set's
// directory.
constexpr std::string_view kMarkerHead = "KESTROVAN FILE SET 1\n";

struct MarkerEntry {
  std::string temp;
  std::string target;
};

// Entries of a marker; a line that is not a temporary of a plain name beside
// its target is ignored (a marker is file content, trusted no further).
std::vector<MarkerEntry> ParseMarker(std::string_view text) {
  std::vector<MarkerEntry> entries;
  if (!text.starts_with(kMarkerHead)) return entries;
  text.remove_prefix(kMarkerHead.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    MarkerEntry e{std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))};
    if (IsPlainFileName(e.temp) && IsPlainFileName(e.target) && IsTemporaryName(e.temp) &&
        e.temp.size() == e.target.size() + 8 && e.temp.starts_with(e.target)) {
      entries.push_back(std::move(e));
    }
  }
  return entries;
}

// Reads a marker without the error convention (cleanup never asks).
std::optional<std::string> ReadMarkerQuietly(FileSystem& fs, const std::string& path) {
  int fd = -1;
  if (fs.Open(path, OpenMode::kRead, fd) != 0) return std::nullopt;
  long long size = 0;
  std::string text;
  if (fs.Size(fd, size) == 0 && size >= 0 && size < (1 << 20)) {
    text.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    if (fs.ReadAt(fd, text.data(), text.size(), 0, done) != 0) done = 0;
    text.resize(done);
  }
  fs.Close(fd);
  return text;
}

bool IsMarkerName(std::string_view name) { return name.size() > 4 && name.substr(name.size() - 4) == ".SET"; }

}  // namespace

void RemoveStaleTemporaries(const fs::path& directory, std::string_view targetName) {
  FileSystem& fs = CurrentFileSystem();
  const std::string dir = directory.empty() ? std::string(".") : directory.string();
  std::vector<std::string> names;
  if (fs.List(dir, names) != 0) return;
  std::vector<std::string> candidates;
  std::set<std::string> committed;  // named by a set's marker: its next open puts them in place
  for (const std::string& name : names) {
    if (IsMarkerName(name)) {
      if (std::optional<std::string> text = ReadMarkerQuietly(fs, (directory / name).string())) {
        for (MarkerEntry& e : ParseMarker(*text)) committed.insert(std::move(e.temp));
      }
    } else if (IsTemporaryName(name) &&
               (targetName.empty() || (name.size() == targetName.size() + 8 && name.starts_with(targetName)))) {
      candidates.push_back(name);
    }
  }
  for (const std::string& name : candidates) {
    if (committed.count(name) != 0) continue;
    const std::string path = (directory / name).string();
    FileKind kind = FileKind::kNone;
    if (fs.Kind(path, kind) != 0) continue;
    if (kind != FileKind::kRegular) {
      if (kind == FileKind::kLink) fs.Remove(path);  // planted: never ours
      continue;
    }
    int fd = -1;
    if (fs.Open(path, OpenMode::kReadWrite, fd) != 0) continue;
    // Its writer holds it locked while it lives.
    if (fs.Lock(fd, LockMode::kExclusive, 0, 0, false) == 0) fs.Remove(path);
    fs.Close(fd);
  }
}

bool ReplaceFile(const fs::path& path, std::string_view text) {
  return ReplaceFile(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool ReplaceFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
  FileSystem& fs = CurrentFileSystem();
  const std::string target = path.string();
  const std::string dir = DirectoryOf(path);
  for (;;) {
    RemoveStaleTemporaries(path.parent_path(), path.filename().string());
    std::string temp;
    int fd = -1;
    std::string operation = "write";
    std::string detail = "the old file is as it was";
    int err = fs.CreateTemporary(target, temp, fd);
    if (err == 0) err = fs.WriteAt(fd, bytes.data(), bytes.size(), 0);
    if (err == 0) err = fs.Sync(fd);
    if (err == 0) {
      operation = "replace";
      err = fs.Rename(temp, target);
      if (err == 0) {
        temp.clear();
        operation = "sync the folder of";
        detail = "the new file is in place, but may not survive a power failure";
        err = fs.SyncDirectory(dir);
      }
    }
    if (fd >= 0) fs.Close(fd);
    if (err != 0 && !temp.empty()) fs.Remove(temp);
    if (err == 0) return true;
    if (operation == "sync the folder of") {
      // The new file is in place: only the sync is tried again.
      for (;;) {
        if (!RetryAfter(FileError(err, path, operation, detail))) return true;
        err = fs.SyncDirectory(dir);
        if (err == 0) return true;
      }
    }
    if (!RetryAfter(FileError(err, path, operation, detail))) return false;
  }
}

bool RemoveFile(const fs::path& path) {
  for (;;) {
    const int err = CurrentFileSystem().Remove(path.string());
    if (err == 0 || err == ENOENT) return true;
    if (!RetryAfter(FileError(err, path, "remove"))) return false;
  }
}

bool RenameFile(const fs::path& from, const fs::path& to) {
  for (;;) {
    const int err = CurrentFileSystem().Rename(from.string(), to.string());
    if (err == 0) return true;
    if (!RetryAfter(FileError(err, from, "rename"))) return false;
  }
}

FileKind KindOf(const fs::path& path) {
  FileKind kind = FileKind::kNone;
  if (CurrentFileSystem().Kind(path.string(), kind) != 0) return FileKind::kNone;
  return kind;
}

// --- sets -------------------------------------------------------------------------

bool FileSetLock::Take(const FileSet& set, LockMode mode, bool wait) {
  Release();
  const fs::path lockPath = set.LockPath();
  for (;;) {
    int err = 0;
    if (mode == LockMode::kShared) {
      // A reader never creates the lock file: without one no replacement
      // was ever begun here (and a drive that cannot be written reads on).
      err = file_.TryOpen(lockPath, OpenMode::kRead);
      if (err == ENOENT) {
        held_ = true;
        return true;
      }
      if (err == 0) err = file_.TryLock(LockMode::kShared, 0, 0, wait);
      if (err == 0 && FileExists(set.MarkerPath())) {
        // A replacement was cut short: finished (or rolled back) under the
        // exclusive lock, then the shared lock is taken afresh.
        err = file_.TryOpen(lockPath, OpenMode::kReadWrite);
        if (err == 0) err = file_.TryLock(LockMode::kExclusive, 0, 0, wait);
        if (err == 0 && !RecoverFileSet(set)) {
          file_.Close();
          return false;
        }
        if (err == 0) err = file_.TryLock(LockMode::kShared, 0, 0, wait);
      } else if (err == 0) {
        RemoveStaleTemporaries(set.directory);  // what a failed writer could not remove
      }
    } else {
      err = file_.TryOpen(lockPath, OpenMode::kReadWriteCreate);
      if (err == 0) err = file_.TryLock(LockMode::kExclusive, 0, 0, wait);
      if (err == 0 && FileExists(set.MarkerPath()) && !RecoverFileSet(set)) {
        file_.Close();
        return false;
      }
    }
    if (err == 0) {
      held_ = true;
      return true;
    }
    file_.Close();
    if (!RetryAfter(FileError(err, lockPath, "lock", err == EAGAIN ? "another station is using these files" : ""))) {
      return false;
    }
  }
}

void FileSetLock::Release() {
  file_.Close();
  held_ = false;
}

namespace {

struct Temporary {
  std::string name;    // the member's own name
  std::string temp;    // its temporary's path
  int fd = -1;
};

void Discard(FileSystem& fs, std::vector<Temporary>& temps) {
  for (Temporary& t : temps) {
    if (t.fd >= 0) fs.Close(t.fd);
    if (!t.temp.empty()) fs.Remove(t.temp);
  }
  temps.clear();
}

// A streamed member's failure, carried out of its writer.
struct SinkFailed {
  int err;
};

class TemporarySink : public FileSink {
 public:
  TemporarySink(FileSystem& fs, int fd) : fs_(fs), fd_(fd) {}
  void Append(std::span<const std::uint8_t> bytes) override {
    WriteAt(bytes, end_);
  }
  void WriteAt(std::span<const std::uint8_t> bytes, std::uint64_t offset) override {
    if (const int err = fs_.WriteAt(fd_, bytes.data(), bytes.size(), static_cast<long long>(offset))) {
      throw SinkFailed{err};
    }
    end_ = std::max(end_, offset + bytes.size());
  }
  void ReadAt(std::span<std::uint8_t> bytes, std::uint64_t offset) override {
    std::size_t done = 0;
    if (const int err = fs_.ReadAt(fd_, bytes.data(), bytes.size(), static_cast<long long>(offset), done)) {
      throw SinkFailed{err};
    }
    if (done != bytes.size()) throw SinkFailed{EIO};
  }

 private:
  FileSystem& fs_;
  int fd_;
  std::uint64_t end_ = 0;
};

std::string Count(std::size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

}  // namespace

bool ReplaceFileSet(const FileSet& set, const std::vector<SetMember>& files, FileSetLock* held) {
  for (const SetMember& f : files) {
    if (!IsPlainFileName(f.name)) throw FileError(EINVAL, set.directory / f.name, "write", "not a plain file name");
  }
  FileSetLock own;
  if (held == nullptr || !held->held()) {
    if (!own.Take(set, LockMode::kExclusive)) return false;
  }
  FileSystem& fs = CurrentFileSystem();
  const std::string dir = set.directory.empty() ? std::string(".") : set.directory.string();
  const std::string markerPath = set.MarkerPath().string();
  for (;;) {
    std::vector<Temporary> temps;
    int err = 0;
    fs::path failed;
    std::string operation = "write";
    for (const SetMember& f : files) {
      Temporary t{f.name, {}, -1};
      failed = set.directory / f.name;
      err = fs.CreateTemporary(failed.string(), t.temp, t.fd);
      temps.push_back(t);
      if (err == 0 && f.write) {
        TemporarySink sink(fs, t.fd);
        try {
          f.write(sink);
        } catch (const SinkFailed& e) {
          err = e.err;
        } catch (...) {
          Discard(fs, temps);
          throw;
        }
      } else if (err == 0) {
        err = fs.WriteAt(t.fd, f.bytes.data(), f.bytes.size(), 0);
      }
      if (err == 0) err = fs.Sync(t.fd);
      if (err != 0) break;
    }
    // The commit: the marker, naming every temporary, takes its name.
    bool committed = false;
    if (err == 0) {
      std::string marker(kMarkerHead);
      for (const Temporary& t : temps) marker += fs::path(t.temp).filename().string() + "\t" + t.name + "\n";
      std::string markerTemp;
      int markerFd = -1;
      failed = set.MarkerPath();
      err = fs.CreateTemporary(markerPath, markerTemp, markerFd);
      if (err == 0) err = fs.WriteAt(markerFd, marker.data(), marker.size(), 0);
      if (err == 0) err = fs.Sync(markerFd);
      if (err == 0) {
        err = fs.Rename(markerTemp, markerPath);
        committed = err == 0;
      }
      if (markerFd >= 0) fs.Close(markerFd);
      if (!committed && !markerTemp.empty()) fs.Remove(markerTemp);
      if (committed) err = fs.SyncDirectory(dir);
    }
    if (!committed) {
      Discard(fs, temps);
      if (!RetryAfter(FileError(err, failed, operation,
                                "nothing was replaced: the " + Count(files.size()) + " of the set are as they were"))) {
        return false;
      }
      continue;
    }
    // Committed: from here on the new set wins, whatever happens.
    std::size_t placed = 0;
    for (Temporary& t : temps) {
      if (err != 0) break;
      failed = set.directory / t.name;
      err = fs.Rename(t.temp, failed.string());
      if (err == 0) ++placed;
    }
    if (err == 0) {
      failed = set.directory;
      err = fs.SyncDirectory(dir);
    }
    if (err == 0) {
      failed = set.MarkerPath();
      err = fs.Remove(markerPath);
    }
    if (err == 0) err = fs.SyncDirectory(dir);
    for (Temporary& t : temps) {
      if (t.fd >= 0) fs.Close(t.fd);
    }
    if (err == 0) return true;
    if (!RetryAfter(FileError(err, failed, placed < temps.size() ? "replace" : "finish the replacement of",
                              "the new set is committed: " + std::to_string(placed) + " of " + Count(files.size()) +
                                  " are in place, the rest are put in place when the files are next opened"))) {
      return false;
    }
    return RecoverFileSet(set);
  }
}

bool RecoverFileSet(const FileSet& set) {
  FileSystem& fs = CurrentFileSystem();
  const std::string dir = set.directory.empty() ? std::string(".") : set.directory.string();
  const fs::path markerPath = set.MarkerPath();
  for (;;) {
    int err = 0;
    fs::path failed = markerPath;
    FileKind kind = FileKind::kNone;
    err = fs.Kind(markerPath.string(), kind);
    if (err == 0 && kind == FileKind::kLink) {
      err = fs.Remove(markerPath.string());  // planted: never ours
    } else if (err == 0 && kind == FileKind::kRegular) {
      std::optional<std::string> text = ReadMarkerQuietly(fs, markerPath.string());
      if (!text) err = EIO;
      for (const MarkerEntry& e : text ? ParseMarker(*text) : std::vector<MarkerEntry>{}) {
        const std::string temp = (set.directory / e.temp).string();
        FileKind tempKind = FileKind::kNone;
        err = fs.Kind(temp, tempKind);
        if (err == 0 && tempKind == FileKind::kRegular) {
          failed = set.directory / e.target;
          err = fs.Rename(temp, failed.string());
        }
        if (err != 0) break;
      }
      if (err == 0) err = fs.SyncDirectory(dir);
      if (err == 0) {
        failed = markerPath;
        err = fs.Remove(markerPath.string());
      }
      if (err == 0) err = fs.SyncDirectory(dir);
    }
    if (err == 0) {
      RemoveStaleTemporaries(set.directory);
      return true;
    }
    if (!RetryAfter(FileError(err, failed, "finish the replacement of",
                              "the set's new files are committed and are put in place when this succeeds"))) {
      return false;
    }
  }
}

}  // namespace kp
