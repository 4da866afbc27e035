// The lock that keeps two stations from computing the same report together.
// The computed report itself is written back with the file layer's
// ReplaceFile, so a computation stopped by Esc, an error or a kill leaves the
// client's report file as it was or wholly computed.
#pragma once

#include <filesystem>

#include "core/file_layer.h"

namespace kp {

// An exclusive lock on a data file, held while the object lives (a lock of
// the open file, so closing other descriptors of the file keeps it). A file
// replaced by a rename while the lock was being taken is locked anew, so the
// holder always has the file that the name stands for.
class FileLock {
 public:
  enum class Result { kLocked, kBusy, kError };
  // Does not wait: kBusy when another station holds a lock on the file.
  Result TryLock(const std::filesystem::path& path);
  void Release() { file_.Close(); }
  bool held() const { return file_.is_open(); }
  // errno of the last kError.
  int error() const { return error_; }

 private:
  File file_;
  int error_ = 0;
};

}  // namespace kp
