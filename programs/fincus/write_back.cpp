/*
 * Takes an exclusive lock through a local handle, checks that the path still names the file just
 * locked, and only then moves the handle into the object as the held lock.
 */
#include "programs/fincus/write_back.h"

#include <cerrno>

namespace kp {

FileLock::Result FileLock::TryLock(const std::filesystem::path& path) {
  Release();
  for (int attempt = 0; attempt < 20; ++attempt) {
    File file;
    if (const int err = file.TryOpen(path, OpenMode::kReadWrite); err != 0) {
      error_ = err;
      return Result::kError;
    }
    if (const int err = file.TryLock(LockMode::kExclusive, 0, 0, false); err != 0) {
      if (err == EAGAIN || err == EACCES) return Result::kBusy;
      error_ = err;
      return Result::kError;
    }
    bool same = false;
    if (const int err = file.TryStillNamed(same); err != 0) {
      error_ = err;
      return Result::kError;
    }
    if (same) {
      file_ = std::move(file);
      return Result::kLocked;
    }
    // Replaced while we locked it: lock what the name holds now.
  }
  // Twenty locked files in a row that had lost their name end as kError, not kBusy.
  error_ = EAGAIN;
  return Result::kError;
}

}  // namespace kp
