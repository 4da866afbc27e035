/*
 * Carries out file operations on the current FileSystem in two layers: the Try methods return an
 * errno, while methods such as Open and ReadAt loop, hand a failure to RetryAfter and either go
 * round again or give up. A File holds one descriptor together with the file system that opened
 * it, and must be open before it can read, write or lock. Reading a whole file goes through File;
 * replacing one works directly on the file system's descriptors, in the order write, sync, rename,
 * directory sync.
 */
#include "core/file_layer.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

namespace kp {

namespace fs = std::filesystem;

// --- File ---------------------------------------------------------------------------

namespace {
// How long a lock that another station holds is waited for.
constexpr auto kLockPatience = std::chrono::seconds(3);
constexpr auto kLockPoll = std::chrono::milliseconds(25);
}  // namespace

File::~File() { Close(); }

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
File::File(File&& other) noexcept
    : fs_(other.fs_),
      fd_(std::exchange(other.fd_, -1)),
      missing_(other.missing_),
      path_(std::move(other.path_)) {}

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
  // The file system is remembered so that later calls with this descriptor go where it was opened,
  // even after a UseFileSystem scope has ended.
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
  // The name goes while the descriptor stays open; on POSIX systems the contents last until it is
  // closed.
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
    // Asks without blocking and polls instead, because a blocking lock has no time limit: with
    // wait set, tries are 25 ms apart for about 3 seconds.
    const int err = fs_->Lock(fd_, mode, start, length, false);
    if (err != EAGAIN && err != EACCES && err != EINTR) return err;
    // A busy lock comes back as EAGAIN whichever of the three codes was seen, which is what Lock
    // tests for its detail text.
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
    // A File that is not open gives EBADF here, so it reaches the handler as error 52, like a
    // failure of the system.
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
    if (!RetryAfter(
            FileError(err, path_, "lock", err == EAGAIN ? "another station is using it" : "")))
      return false;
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
    // Opened anew in every round, so a retry reads the file that has the name by then. Open has
    // already asked about its own failures, so none is asked about twice.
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
  // At least one character must stand before the eight of the suffix: "A.~abc123" passes,
  // ".~abc123" is too short.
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
  // A bare name such as "A.DAT" has an empty parent, which stands for the current directory.
  const fs::path parent = path.parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

bool ReplaceFile(const fs::path& path, std::string_view text) {
  return ReplaceFile(path, std::span<const std::uint8_t>(
                               reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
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
    // The contents must be on the disk before the rename; otherwise a power failure could leave
    // the name on an incomplete file.
    if (err == 0) err = fs.Sync(fd);
    if (err == 0) {
      operation = "replace";
      err = fs.Rename(temp, target);
      if (err == 0) {
        // After the rename the temporary name is gone; clearing it keeps the cleanup below from
        // trying to remove it.
        temp.clear();
        operation = "sync the folder of";
        detail = "the new file is in place, but may not survive a power failure";
        err = fs.SyncDirectory(dir);
      }
    }
    // Cleanup comes before RetryAfter, which may throw, so an exception from there finds the
    // descriptor closed and the removal already tried.
    if (fd >= 0) fs.Close(fd);
    if (err != 0 && !temp.empty()) fs.Remove(temp);
    if (err == 0) return true;
    if (operation == "sync the folder of") {
      // The new file is in place: only the sync is tried again.
      for (;;) {
        // Giving up here still returns true, since the file already holds the new bytes.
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
    // ENOENT counts as done, so a retry after someone else removed the file succeeds.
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
  // A path that cannot be examined looks the same as one with nothing there, so FileExists answers
  // false for it.
  if (CurrentFileSystem().Kind(path.string(), kind) != 0) return FileKind::kNone;
  return kind;
}

}  // namespace kp
