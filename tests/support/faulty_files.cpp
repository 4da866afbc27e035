/*
 * Puts a counted, breakable layer in front of a real FileSystem. The operations defined here first
 * ask Count whether to go ahead; a nonzero errno goes straight back to the caller and the real
 * call is not made, except for the half write of a full disk. A read-only drive is checked after
 * Count, so such a refusal is in calls() and log() but not in failures(). RunInChild gives a kill
 * a process of its own to end.
 */
#include "tests/support/faulty_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kp::test {

int FaultyFiles::Count(const char* operation, const std::string& path) {
  if (slowMs_ > 0 && slowOperation_ == operation)
    std::this_thread::sleep_for(std::chrono::milliseconds(slowMs_));
  // The wait above comes before this filter, so Slow also holds up operations that CountOnly
  // leaves out. Those get no number, no log line and no failure.
  if (!only_.empty() && std::find(only_.begin(), only_.end(), operation) == only_.end()) return 0;
  ++calls_;
  log_.push_back(std::string(operation) + " " + path);
  // Tested before the failure, so a kill set for the same call wins. The flush is needed because
  // _exit drops buffered output.
  if (killAt_ > 0 && calls_ == killAt_) {
    std::fflush(nullptr);
    ::_exit(kKilled);
  }
  // With FailAt(3, ENOSPC, true) counted calls 3, 4, 5 and so on fail; without `sticky` just the
  // third does.
  if (failAt_ > 0 && (calls_ == failAt_ || (sticky_ && calls_ > failAt_))) {
    ++failures_;
    return failWith_;
  }
  return 0;
}

int FaultyFiles::Open(const std::string& path, OpenMode mode, int& fd) {
  if (const int err = Count("open", path)) return err;
  // WriteAt and Truncate have no such check, so ReadOnly must be on before a file is opened for
  // writing.
  if (readOnly_ && mode != OpenMode::kRead) return EROFS;
  return inner_.Open(path, mode, fd);
}
int FaultyFiles::CreateTemporary(const std::string& target, std::string& temp, int& fd) {
  // Logs the target, as the temporary name does not exist yet.
  if (const int err = Count("create", target)) return err;
  if (readOnly_) return EROFS;
  return inner_.CreateTemporary(target, temp, fd);
}
int FaultyFiles::Size(int fd, long long& size) {
  if (const int err = Count("size", "")) return err;
  return inner_.Size(fd, size);
}
int FaultyFiles::ReadAt(int fd, void* data, std::size_t length, long long offset,
                        std::size_t& done) {
  // Cleared first, so that a failed read never leaves an old count behind.
  done = 0;
  if (const int err = Count("read", "")) return err;
  return inner_.ReadAt(fd, data, length, offset, done);
}
int FaultyFiles::WriteAt(int fd, const void* data, std::size_t length, long long offset) {
  // Of 120 bytes, 60 reach the file and the caller still gets ENOSPC; a one-byte write leaves
  // nothing.
  if (const int err = Count("write", "")) {
    // A full disk takes half of the bytes before it says so.
    if (err == ENOSPC && length > 1) inner_.WriteAt(fd, data, length / 2, offset);
    return err;
  }
  return inner_.WriteAt(fd, data, length, offset);
}
int FaultyFiles::Truncate(int fd, long long size) {
  if (const int err = Count("truncate", "")) return err;
  return inner_.Truncate(fd, size);
}
int FaultyFiles::Sync(int fd) {
  if (const int err = Count("sync", "")) return err;
  return inner_.Sync(fd);
}
int FaultyFiles::Lock(int fd, LockMode mode, long long start, long long length, bool wait) {
  if (const int err = Count("lock", "")) return err;
  return inner_.Lock(fd, mode, start, length, wait);
}
int FaultyFiles::Rename(const std::string& from, const std::string& to) {
  if (const int err = Count("rename", from + " " + to)) return err;
  if (readOnly_) return EROFS;
  return inner_.Rename(from, to);
}
int FaultyFiles::Remove(const std::string& path) {
  if (const int err = Count("remove", path)) return err;
  if (readOnly_) return EROFS;
  return inner_.Remove(path);
}
int FaultyFiles::SyncDirectory(const std::string& directory) {
  if (const int err = Count("syncdir", directory)) return err;
  return inner_.SyncDirectory(directory);
}
int FaultyFiles::Kind(const std::string& path, FileKind& kind) {
  if (const int err = Count("kind", path)) return err;
  return inner_.Kind(path, kind);
}
int FaultyFiles::List(const std::string& directory, std::vector<std::string>& names) {
  if (const int err = Count("list", directory)) return err;
  return inner_.List(directory, names);
}

int RunInChild(const std::function<void()>& work) {
  // Output still buffered at the fork would be written by both processes.
  std::fflush(nullptr);
  // The child works on a copy of memory: counts, logs and failed expectations in `work` stay
  // there, and the parent sees the files and the exit status.
  const pid_t pid = ::fork();
  if (pid == 0) {
    int status = 0;
    try {
      work();
    } catch (...) {
      status = 1;
    }
    std::fflush(nullptr);
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace kp::test
