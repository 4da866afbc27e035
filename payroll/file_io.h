// The file operations the payroll files use for the employee change, behind
// one interface so tests can fail or stop any of them at the Nth call. Each
// returns -1 with errno set on failure, like POSIX.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace kp::payroll {

class PayrollIo {
 public:
  virtual ~PayrollIo() = default;
  // An existing file, read and write (read only when the drive allows no
  // more; writes then fail).
  virtual int OpenExisting(const std::string& path);
  // A new file that must not exist yet; never follows a link.
  virtual int CreateNew(const std::string& path);
  virtual long long Size(int fd);
  virtual ssize_t ReadAt(int fd, void* buf, std::size_t len, long long offset);
  virtual ssize_t WriteAt(int fd, const void* buf, std::size_t len, long long offset);
  virtual int Truncate(int fd, long long size);
  virtual int Sync(int fd);
  virtual int Close(int fd);
  virtual int Unlink(const std::string& path);
  virtual int SyncDirectory(const std::string& directory);
  virtual bool Exists(const std::string& path);
  // POSIX record locks (len 0 = to the end of the file and beyond): shared or
  // exclusive, waiting or not; and their release.
  virtual int Lock(int fd, long long start, long long len, bool exclusive, bool wait);
  virtual int Unlock(int fd, long long start, long long len);
};
PayrollIo& PosixPayrollIo();

}  // namespace kp::payroll
