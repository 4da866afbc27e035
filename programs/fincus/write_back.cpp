#include "programs/fincus/write_back.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "core/record_file.h"

namespace kp {

namespace {

std::string UniqueSuffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  for (int i = 0; i < 10; ++i) s += digits[generator() % 36];
  return s;
}

void Step(const ReplaceHook& hook, const char* step) {
  if (hook) hook(step);
}

}  // namespace

int ReplaceFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                          const ReplaceHook& hook) {
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string temp;
  int fd = -1;
  Step(hook, "create");
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = (dir / ("." + path.filename().string() + "." + UniqueSuffix() + ".new")).string();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return ErrorNumberFromErrno(errno);
  }
  if (fd < 0) return ErrorNumberFromErrno(EEXIST);
  const auto fail = [&](int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return ErrorNumberFromErrno(err);
  };
  try {
    // Keep the permissions of the file being replaced.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    Step(hook, "write");
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(errno);
      if (n == 0) return fail(ENOSPC);
      done += static_cast<std::size_t>(n);
    }
    Step(hook, "sync");
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
      fd = -1;
      return fail(errno);
    }
    fd = -1;
    Step(hook, "rename");
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  Step(hook, "sync-dir");
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);  // the rename is done; a failing directory sync leaves it to the system
    ::close(dfd);
  }
  return 0;
}

FileLock::Result FileLock::TryLock(const std::filesystem::path& path) {
  Release();
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      error_ = errno;
      return Result::kError;
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    int rc = ::fcntl(fd, F_OFD_SETLK, &fl);
    if (rc != 0 && errno == EINVAL) rc = ::fcntl(fd, F_SETLK, &fl);
    if (rc != 0) {
      const int err = errno;
      ::close(fd);
      if (err == EAGAIN || err == EACCES) return Result::kBusy;
      error_ = err;
      return Result::kError;
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      fd_ = fd;
      return Result::kLocked;
    }
    ::close(fd);  // replaced while we locked it: lock what the name holds now
  }
  error_ = EAGAIN;
  return Result::kError;
}

void FileLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace kp
