/*
 * Carries each PayrollIo call to whatever CurrentFileSystem() returns and turns the layer's error
 * codes into -1 with errno. Results the layer hands back through an out parameter, such as a
 * descriptor or a size, become the return value once Posix has seen a 0. The class holds no data
 * of its own, so PosixPayrollIo can share one object among its callers.
 */
#include "payroll/file_io.h"

#include <cerrno>

#include "core/file_layer.h"

namespace kp::payroll {

namespace {

// The layer's 0-or-errno as this interface's -1 with errno.
int Posix(int err) {
  // Success leaves errno untouched, so callers must look at the return value before errno.
  if (err == 0) return 0;
  errno = err;
  return -1;
}

std::string DirectoryOrDot(const std::string& directory) {
  return directory.empty() ? "." : directory;
}

}  // namespace

int PayrollIo::OpenExisting(const std::string& path) {
  FileSystem& fs = CurrentFileSystem();
  int fd = -1;
  int err = fs.Open(path, OpenMode::kReadWrite, fd);
  // Only EACCES and EROFS lead to a second, read-only attempt, whose result replaces the first; a
  // missing file is reported at once.
  if (err == EACCES || err == EROFS) err = fs.Open(path, OpenMode::kRead, fd);
  return Posix(err) == 0 ? fd : -1;
}

int PayrollIo::CreateNew(const std::string& path) {
  int fd = -1;
  return Posix(CurrentFileSystem().Open(path, OpenMode::kCreateNew, fd)) == 0 ? fd : -1;
}

long long PayrollIo::Size(int fd) {
  long long size = 0;
  return Posix(CurrentFileSystem().Size(fd, size)) == 0 ? size : -1;
}

ssize_t PayrollIo::ReadAt(int fd, void* buf, std::size_t len, long long offset) {
  std::size_t done = 0;
  if (Posix(CurrentFileSystem().ReadAt(fd, buf, len, offset, done)) != 0) return -1;
  return static_cast<ssize_t>(done);
}

ssize_t PayrollIo::WriteAt(int fd, const void* buf, std::size_t len, long long offset) {
  if (Posix(CurrentFileSystem().WriteAt(fd, buf, len, offset)) != 0) return -1;
  // The layer hands back no count for a write, so success stands for all len bytes.
  return static_cast<ssize_t>(len);
}

int PayrollIo::Truncate(int fd, long long size) {
  return Posix(CurrentFileSystem().Truncate(fd, size));
}
int PayrollIo::Sync(int fd) { return Posix(CurrentFileSystem().Sync(fd)); }
int PayrollIo::Close(int fd) { return Posix(CurrentFileSystem().Close(fd)); }
int PayrollIo::Unlink(const std::string& path) { return Posix(CurrentFileSystem().Remove(path)); }

int PayrollIo::SyncDirectory(const std::string& directory) {
  return Posix(CurrentFileSystem().SyncDirectory(DirectoryOrDot(directory)));
}

bool PayrollIo::Exists(const std::string& path) {
  FileKind kind = FileKind::kNone;
  // A failed lookup also counts as existing; only one that succeeds and finds kNone gives false.
  return CurrentFileSystem().Kind(path, kind) != 0 || kind != FileKind::kNone;
}

int PayrollIo::Lock(int fd, long long start, long long len, bool exclusive, bool wait) {
  return Posix(CurrentFileSystem().Lock(fd, exclusive ? LockMode::kExclusive : LockMode::kShared,
                                        start, len, wait));
}

int PayrollIo::Unlock(int fd, long long start, long long len) {
  return Posix(CurrentFileSystem().Unlock(fd, start, len));
}

PayrollIo& PosixPayrollIo() {
  static PayrollIo io;
  return io;
}

}  // namespace kp::payroll
