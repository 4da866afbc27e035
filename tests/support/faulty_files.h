// The file layer's test seam: a FileSystem that passes every call to the
// real one, counts them, and fails or kills the process at the Nth. A kill
// is a real one (_exit at the call, nothing cleaned up), so tests that kill
// run the work in a child process (RunInChild).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/file_layer.h"

namespace kp::test {

class FaultyFiles : public FileSystem {
 public:
  explicit FaultyFiles(FileSystem& inner = PosixFileSystem()) : inner_(inner) {}

  // Call `n` (1-based) fails with `err`; `sticky`: so does every later call
  // that can fail that way (a disk that stays full). 0: none.
  void FailAt(long n, int err, bool sticky = false) {
    failAt_ = n;
    failWith_ = err;
    sticky_ = sticky;
  }
  // The process ends (exit status kKilled) at call `n`, before it is made.
  void KillAt(long n) { killAt_ = n; }
  // A drive that cannot be written: every call that would change it fails
  // with EROFS (counted or not).
  void ReadOnly(bool on = true) { readOnly_ = on; }
  // Every call of `operation` first waits this long (a slow disk, to widen
  // the window another station could see).
  void Slow(std::string operation, int milliseconds) {
    slowOperation_ = std::move(operation);
    slowMs_ = milliseconds;
  }
  // Only calls whose operation is one of these count ("write", "rename",
  // ...); empty: every call.
  void CountOnly(std::vector<std::string> operations) { only_ = std::move(operations); }

  long calls() const { return calls_; }
  long failures() const { return failures_; }
  // "operation path" of every counted call.
  const std::vector<std::string>& log() const { return log_; }

  static constexpr int kKilled = 86;

  int Open(const std::string& path, OpenMode mode, int& fd) override;
  int CreateTemporary(const std::string& target, std::string& temp, int& fd) override;
  int Close(int fd) override { return inner_.Close(fd); }
  int Size(int fd, long long& size) override;
  int ReadAt(int fd, void* data, std::size_t length, long long offset, std::size_t& done) override;
  int WriteAt(int fd, const void* data, std::size_t length, long long offset) override;
  int Truncate(int fd, long long size) override;
  int Sync(int fd) override;
  int Lock(int fd, LockMode mode, long long start, long long length, bool wait) override;
  int Unlock(int fd, long long start, long long length) override {
    return inner_.Unlock(fd, start, length);
  }
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  int SyncDirectory(const std::string& directory) override;
  int Kind(const std::string& path, FileKind& kind) override;
  int List(const std::string& directory, std::vector<std::string>& names) override;
  int SameFile(int fd, const std::string& path, bool& same) override {
    return inner_.SameFile(fd, path, same);
  }

 private:
  // 0 to make the call, or the errno to fail it with.
  int Count(const char* operation, const std::string& path);

  FileSystem& inner_;
  long calls_ = 0;
  long failures_ = 0;
  long failAt_ = 0;
  int failWith_ = 0;
  bool sticky_ = false;
  long killAt_ = 0;
  bool readOnly_ = false;
  std::string slowOperation_;
  int slowMs_ = 0;
  std::vector<std::string> only_;
  std::vector<std::string> log_;
};

// Runs `work` in a child process and returns its exit status: 0 when it
// ended normally, FaultyFiles::kKilled when a seam killed it, 1 when it
// threw.
int RunInChild(const std::function<void()>& work);

}  // namespace kp::test
