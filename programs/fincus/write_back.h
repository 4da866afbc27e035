// Writing the computed report back: the whole file is replaced at once, so a
// computation stopped by Esc, an error or a kill leaves the client's report
// file as it was or wholly computed; and the lock that keeps two stations
// from computing the same report together.
//
// These two are the only places FINCUS writes or locks a file of its own;
// they move onto the suite's file layer when it has one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace kp {

// Test hook: called before each step of a replacement ("create", "write",
// "sync", "rename", "sync-dir"); a hook may throw or end the process there.
using ReplaceHook = std::function<void(const char* step)>;

// Writes `bytes` to a new file of a unique name beside `path` (created
// exclusively, never through a symbolic link), syncs it, renames it over
// `path` and syncs the directory. Returns 0, or the suite's error number of
// the step that failed; then `path` is untouched and the new file removed.
int ReplaceFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                          const ReplaceHook& hook = {});

// An exclusive lock on a data file, held while the object lives (an open
// file description lock, so closing other descriptors of the file keeps it).
// A file replaced by a rename while the lock was being taken is locked anew,
// so the holder always has the file that the name stands for.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  enum class Result { kLocked, kBusy, kError };
  // Does not wait: kBusy when another process holds a lock on the file.
  Result TryLock(const std::filesystem::path& path);
  void Release();
  bool held() const { return fd_ >= 0; }
  // errno of the last kError.
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace kp
