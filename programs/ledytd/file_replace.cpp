/*
 * Writes new file contents under temporary names, syncs them and moves them into place by rename.
 * ReplaceFileSet passes each member through WriteWhole, whose FdSink turns short or failed writes
 * into one exception, and then leaves the final renames to RecoverFileSet. A normal run and the
 * completion of an interrupted one therefore share the same code. System failures come back as a
 * ReplaceResult made from errno, while a foreign exception from a member's writer passes through
 * after the clean-up.
 */
#include "programs/ledytd/file_replace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/record_file.h"

namespace kp {

// Opened for reading too, because a member's writer may read back through the sink. The mode 0666
// is narrowed by the process umask.
int ReplaceIo::Create(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// Repeats only a call interrupted by a signal. A short count goes back to the caller, and FdSink
// loops over the rest.
ssize_t ReplaceIo::Write(int fd, const void* data, std::size_t length) {
  for (;;) {
    ssize_t r = ::write(fd, data, length);
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

ssize_t ReplaceIo::ReadAt(int fd, void* data, std::size_t length, off_t offset) {
  for (;;) {
    ssize_t r = ::pread(fd, data, length, offset);
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

ssize_t ReplaceIo::WriteAt(int fd, const void* data, std::size_t length, off_t offset) {
  for (;;) {
    ssize_t r = ::pwrite(fd, data, length, offset);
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
  // lstat looks at the name itself, so a symbolic link whose target is gone still counts as
  // existing.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Syncing the directory is what makes a rename in it durable. A bare file name has an empty
// parent, which stands for the current directory.
int ReplaceIo::SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int r = ::fsync(fd);
  // Kept because close may overwrite errno, which the caller reads after a failed sync.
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

// A failed write inside a member's writer.
struct WriteFailed {
  int err;
};

// Writes through the io, each piece whole; a failure throws WriteFailed.
class FdSink : public YtdLineSink {
 public:
  FdSink(ReplaceIo& io, int fd) : io_(io), fd_(fd) {}
  void Append(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    // A 1000-byte piece may be taken as 600 and then 400 bytes; done moves the start along until
    // nothing is left.
    while (done < bytes.size()) {
      const ssize_t r = io_.Write(fd_, bytes.data() + done, bytes.size() - done);
      // A zero count sets no errno and would loop forever, so it is reported as a full disk.
      if (r <= 0) throw WriteFailed{r < 0 ? errno : ENOSPC};
      done += static_cast<std::size_t>(r);
    }
  }
  void WriteAt(std::span<const std::uint8_t> bytes, std::uint64_t offset) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t r =
          io_.WriteAt(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
      if (r <= 0) throw WriteFailed{r < 0 ? errno : ENOSPC};
      done += static_cast<std::size_t>(r);
    }
  }
  void ReadAt(std::span<std::uint8_t> bytes, std::uint64_t offset) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t r =
          io_.ReadAt(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
      // Zero from pread means the end of the file: the writer asked for bytes that are not there
      // yet.
      if (r <= 0) throw WriteFailed{r < 0 ? errno : EIO};
      done += static_cast<std::size_t>(r);
    }
  }

 private:
  ReplaceIo& io_;
  int fd_;
};

// Writes and syncs the whole file; on failure nothing is left under `temp`.
// `reported` names the file in the error. An exception from the member's
// writer leaves nothing either and goes on.
ReplaceResult WriteWhole(ReplaceIo& io, const std::string& temp, const NewFile& file,
                         const std::filesystem::path& reported) {
  const int fd = io.Create(temp);
  if (fd < 0) return Failed(errno, reported);
  int err = 0;
  FdSink sink(io, fd);
  try {
    // When write is set, bytes is ignored.
    if (file.write) {
      file.write(sink);
    } else {
      sink.Append(file.bytes);
    }
  } catch (const WriteFailed& f) {
    err = f.err;
  } catch (...) {
    io.Close(fd);
    io.Unlink(temp);
    throw;
  }
  if (err == 0 && io.Sync(fd) != 0) err = errno;
  // The close runs after a failure as well, so the descriptor is not leaked, but the first error
  // is the one kept. A failing close counts as a failed write, since some file systems report
  // write errors only then.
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
  // Also unlinks names not written yet; the results are ignored because a missing temporary is no
  // error here.
  auto discard = [&] {
    for (std::size_t i = 0; i < last; ++i) io.Unlink(WithSuffix(files[i].path, ".new"));
    io.Unlink(WithSuffix(files[last].path, ".part"));
  };
  // The test comes before the decrement, so the unsigned k stops cleanly at zero: two files give k
  // = 1, then 0.
  for (std::size_t k = files.size(); k-- > 0;) {
    const std::string temp = WithSuffix(files[k].path, k == last ? ".part" : ".new");
    ReplaceResult r;
    try {
      r = WriteWhole(io, temp, files[k], files[k].path);
    } catch (...) {
      discard();
      throw;
    }
    if (!r) {
      discard();
      return r;
    }
  }
  // The commit: from here on the new set wins, even after a crash.
  if (io.Rename(WithSuffix(files[last].path, ".part"), WithSuffix(files[last].path, ".new")) != 0 ||
      io.SyncDirectory(DirectoryOf(files[last].path)) != 0) {
    // Saved before the unlinks below can change errno.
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
  // The last member must move last, since its ".new" name is the mark of the commit. If a run dies
  // after moving the first of two files, the next one still finds the mark, skips the first and
  // moves the second.
  for (std::size_t i = 0; i <= last; ++i) {
    const std::string temp = WithSuffix(paths[i], ".new");
    if (i < last && !io.Exists(temp)) continue;  // already in place
    if (io.Rename(temp, paths[i].string()) != 0) return Failed(errno, paths[i]);
  }
  if (io.SyncDirectory(DirectoryOf(paths[last])) != 0) return Failed(errno, paths[last]);
  return {};
}

}  // namespace kp
