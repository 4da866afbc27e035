#include "payroll/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kp::payroll {

int PayrollIo::OpenExisting(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd;
}

int PayrollIo::CreateNew(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

long long PayrollIo::Size(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

ssize_t PayrollIo::ReadAt(int fd, void* buf, std::size_t len, long long offset) {
  std::size_t done = 0;
  while (done < len) {
    const ssize_t r = ::pread(fd, static_cast<char*>(buf) + done, len - done, offset + static_cast<long long>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

ssize_t PayrollIo::WriteAt(int fd, const void* buf, std::size_t len, long long offset) {
  std::size_t done = 0;
  while (done < len) {
    const ssize_t r =
        ::pwrite(fd, static_cast<const char*>(buf) + done, len - done, offset + static_cast<long long>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    done += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

int PayrollIo::Truncate(int fd, long long size) { return ::ftruncate(fd, size); }
int PayrollIo::Sync(int fd) { return ::fsync(fd); }
int PayrollIo::Close(int fd) { return ::close(fd); }
int PayrollIo::Unlink(const std::string& path) { return ::unlink(path.c_str()); }

int PayrollIo::SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int r = ::fsync(fd);
  const int saved = errno;
  ::close(fd);
  errno = saved;
  // Some file systems cannot sync a directory; the rename or unlink stands.
  return (r != 0 && (errno == EINVAL || errno == EBADF)) ? 0 : r;
}

bool PayrollIo::Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

int PayrollIo::Lock(int fd, long long start, long long len, bool exclusive, bool wait) {
  struct flock fl {};
  fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  for (;;) {
    const int r = ::fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl);
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

int PayrollIo::Unlock(int fd, long long start, long long len) {
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  return ::fcntl(fd, F_SETLK, &fl);
}

PayrollIo& PosixPayrollIo() {
  static PayrollIo io;
  return io;
}

}  // namespace kp::payroll
