#include "programs/ledytd/file_replace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/record_file.h"

namespace kp {

int ReplaceIo::Create(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

ssize_t ReplaceIo::Write(int fd, const void* data, std::size_t length) {
  for (;;) {
    ssize_t r = ::write(fd, data, length);
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

int ReplaceIo::Sync(int fd) { return ::fsync(fd); }
int ReplaceIo::Close(int fd) { return ::close(fd); }
int ReplaceIo::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}
int ReplaceIo::Unlink(const std::string& path) { return ::unlink(path.c_str()); }

bool ReplaceIo::Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

int ReplaceIo::SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int r = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  errno = err;
  return r;
}

ReplaceIo& PosixReplaceIo() {
  static ReplaceIo io;
  return io;
}

namespace {

ReplaceResult Failed(int err, const std::filesystem::path& path) {
  return {ErrorNumberFromErrno(err), path.filename().string()};
}

std::string WithSuffix(const std::filesystem::path& path, const char* suffix) {
  return path.string() + suffix;
}

std::string DirectoryOf(const std::filesystem::path& path) { return path.parent_path().string(); }

// Writes and syncs the whole file; on failure nothing is left under `temp`.
// `reported` names the file in the error.
ReplaceResult WriteWhole(ReplaceIo& io, const std::string& temp, std::span<const std::uint8_t> bytes,
                         const std::filesystem::path& reported) {
  const int fd = io.Create(temp);
  if (fd < 0) return Failed(errno, reported);
  std::size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    const ssize_t r = io.Write(fd, bytes.data() + done, bytes.size() - done);
    if (r <= 0) {
      err = r < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(r);
  }
  if (err == 0 && io.Sync(fd) != 0) err = errno;
  if (io.Close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    io.Unlink(temp);
    return Failed(err, reported);
  }
  return {};
}

}  // namespace

ReplaceResult ReplaceFileSet(ReplaceIo& io, const std::vector<NewFile>& files) {
  if (files.empty()) return {};
  const std::size_t last = files.size() - 1;
  auto discard = [&] {
    for (std::size_t i = 0; i < last; ++i) io.Unlink(WithSuffix(files[i].path, ".new"));
    io.Unlink(WithSuffix(files[last].path, ".part"));
  };
  for (std::size_t i = 0; i <= last; ++i) {
    const std::string temp = WithSuffix(files[i].path, i == last ? ".part" : ".new");
    if (ReplaceResult r = WriteWhole(io, temp, files[i].bytes, files[i].path); !r) {
      discard();
      return r;
    }
  }
  // The commit: from here on the new set wins, even after a crash.
  if (io.Rename(WithSuffix(files[last].path, ".part"), WithSuffix(files[last].path, ".new")) != 0 ||
      io.SyncDirectory(DirectoryOf(files[last].path)) != 0) {
    const int err = errno;
    discard();
    io.Unlink(WithSuffix(files[last].path, ".new"));
    return Failed(err, files[last].path);
  }
  std::vector<std::filesystem::path> paths;
  for (const NewFile& f : files) paths.push_back(f.path);
  return RecoverFileSet(io, paths);
}

ReplaceResult RecoverFileSet(ReplaceIo& io, const std::vector<std::filesystem::path>& paths) {
  if (paths.empty()) return {};
  const std::size_t last = paths.size() - 1;
  const std::string committed = WithSuffix(paths[last], ".new");
  if (!io.Exists(committed)) {
    for (std::size_t i = 0; i < last; ++i) {
      const std::string stale = WithSuffix(paths[i], ".new");
      if (io.Exists(stale)) io.Unlink(stale);
    }
    const std::string part = WithSuffix(paths[last], ".part");
    if (io.Exists(part)) io.Unlink(part);
    return {};
  }
  for (std::size_t i = 0; i <= last; ++i) {
    const std::string temp = WithSuffix(paths[i], ".new");
    if (i < last && !io.Exists(temp)) continue;  // already in place
    if (io.Rename(temp, paths[i].string()) != 0) return Failed(errno, paths[i]);
  }
  if (io.SyncDirectory(DirectoryOf(paths[last])) != 0) return Failed(errno, paths[last]);
  return {};
}

}  // namespace kp
