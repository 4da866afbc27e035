// The file layer's primitives on POSIX. The only place of the suite that
// opens, reads, writes, renames, removes or locks a file by itself.
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "core/file_layer.h"

namespace kp {
namespace {

int Errno() { return errno != 0 ? errno : EIO; }

class PosixFiles : public FileSystem {
 public:
  int Open(const std::string& path, OpenMode mode, int& fd) override {
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;  // a planted FIFO must not hang the open
    switch (mode) {
      case OpenMode::kRead: flags |= O_RDONLY; break;
      case OpenMode::kReadWrite: flags |= O_RDWR; break;
      case OpenMode::kReadWriteCreate: flags |= O_RDWR | O_CREAT; break;
      case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    for (;;) {
      fd = ::open(path.c_str(), flags, 0666);
      if (fd >= 0) break;
      if (errno != EINTR) return Errno();
    }
    // A FIFO or device planted under a data file's name is refused too.
    struct stat st {};
    int err = ::fstat(fd, &st) != 0 ? Errno()
              : S_ISREG(st.st_mode) ? 0
              : S_ISDIR(st.st_mode) ? EISDIR
                                    : EINVAL;
    if (err != 0) {
      ::close(fd);
      fd = -1;
    }
    return err;
  }

  int CreateTemporary(const std::string& target, std::string& temp, int& fd) override {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The file it is to replace (never a link's target): until its access
    // is given to the temporary, only the owner may open it.
    struct stat old {};
    const bool replacing = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = target + ".~";
      for (int i = 0; i < 6; ++i) name += kLetters[random_() % (sizeof kLetters - 1)];
      fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  replacing ? 0600 : 0666);
      if (fd < 0) {
        if (errno == EEXIST || errno == EINTR) continue;
        return Errno();
      }
      int err = Lock(fd, LockMode::kExclusive, 0, 0, false);
      if (err == 0 && replacing) err = TakeAccessOf(fd, old);
      if (err != 0) {
        ::close(fd);
        ::unlink(name.c_str());
        fd = -1;
        return err;
      }
      temp = std::move(name);
      return 0;
    }
    return EEXIST;
  }

  int Close(int fd) override { return ::close(fd) == 0 ? 0 : Errno(); }

  int Size(int fd, long long& size) override {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Errno();
    size = st.st_size;
    return 0;
  }

  int ReadAt(int fd, void* data, std::size_t length, long long offset, std::size_t& done) override {
    done = 0;
    while (done < length) {
      const ssize_t r = ::pread(fd, static_cast<char*>(data) + done, length - done,
                                static_cast<off_t>(offset + static_cast<long long>(done)));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return Errno();
      if (r == 0) break;
      done += static_cast<std::size_t>(r);
    }
    return 0;
  }

  int WriteAt(int fd, const void* data, std::size_t length, long long offset) override {
    std::size_t done = 0;
    while (done < length) {
      const ssize_t r = ::pwrite(fd, static_cast<const char*>(data) + done, length - done,
                                 static_cast<off_t>(offset + static_cast<long long>(done)));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return Errno();
      if (r == 0) return ENOSPC;
      done += static_cast<std::size_t>(r);
    }
    return 0;
  }

  int Truncate(int fd, long long size) override {
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : Errno();
  }

  int Sync(int fd) override { return ::fsync(fd) == 0 ? 0 : Errno(); }

  // The syncs of a set's files at once: the file system commits them in one
  // journal transaction instead of one each (a posting's 24 files: about a
  // third of the time).
  int SyncAll(const std::vector<int>& fds) override {
    if (fds.size() < 2) return FileSystem::SyncAll(fds);
    std::vector<int> errors(fds.size(), 0);
    std::vector<std::thread> syncs;
    syncs.reserve(fds.size() - 1);
    try {
      for (std::size_t i = 1; i < fds.size(); ++i) {
        syncs.emplace_back([&errors, &fds, i] { errors[i] = ::fsync(fds[i]) == 0 ? 0 : errno; });
      }
    } catch (const std::system_error&) {
      // No thread to be had: the rest are synced here, one at a time.
      for (std::size_t i = syncs.size() + 1; i < fds.size(); ++i) errors[i] = Sync(fds[i]);
    }
    errors[0] = Sync(fds[0]);
    for (std::thread& t : syncs) t.join();
    for (int err : errors) {
      if (err != 0) return err;
    }
    return 0;
  }

  int Lock(int fd, LockMode mode, long long start, long long length, bool wait) override {
    return SetLock(fd, mode == LockMode::kShared ? F_RDLCK : F_WRLCK, start, length, wait);
  }

  int Unlock(int fd, long long start, long long length) override {
    return SetLock(fd, F_UNLCK, start, length, false);
  }

  int Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : Errno();
  }

  int Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : Errno(); }

  int SyncDirectory(const std::string& directory) override {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Errno();
    int err = ::fsync(fd) == 0 ? 0 : Errno();
    if (err == EINVAL) err = 0;  // a file system that cannot sync a directory
    ::close(fd);
    return err;
  }

  int Kind(const std::string& path, FileKind& kind) override {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      kind = FileKind::kNone;
      return errno == ENOENT || errno == ENOTDIR ? 0 : Errno();
    }
    kind = S_ISREG(st.st_mode)   ? FileKind::kRegular
           : S_ISDIR(st.st_mode) ? FileKind::kDirectory
           : S_ISLNK(st.st_mode) ? FileKind::kLink
                                 : FileKind::kOther;
    return 0;
  }

  int SameFile(int fd, const std::string& path, bool& same) override {
    same = false;
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0) return Errno();
    if (::lstat(path.c_str(), &named) != 0) return errno == ENOENT ? 0 : Errno();
    same = held.st_ino == named.st_ino && held.st_dev == named.st_dev;
    return 0;
  }

  int List(const std::string& directory, std::vector<std::string>& names) override {
    names.clear();
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return Errno();
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    const int err = errno;
    ::closedir(dir);
    return err;
  }

 private:
  // The replaced file's permissions go to its temporary: a client file a
  // practice keeps at 0600, or 0640 for a group, stays so after a save. The
  // owner and the group are kept where this process may give them (the
  // owner only as root; the group when it is one of ours): failing that
  // the new file is the saver's, and the group's bits are dropped rather
  // than given to another group. Set-id and sticky bits are not carried.
  static int TakeAccessOf(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Neither could be given: the save goes on, as the saver's file.
    }
    struct stat now {};
    if (::fstat(fd, &now) != 0) return Errno();
    mode_t mode = old.st_mode & 0777;
    if (now.st_gid != old.st_gid) mode &= ~static_cast<mode_t>(S_IRWXG);
    if (::fchmod(fd, mode) != 0) {
      // A file system with no modes of its own (a DOS or SMB share) gives
      // every file the mount's, the old one's too.
      if (errno != EPERM && errno != EOPNOTSUPP) return Errno();
    }
    return 0;
  }

  // Open-file-description locks, so that a second descriptor of the same
  // process is excluded as another process is, and closing one descriptor
  // does not drop the locks of another; plain record locks where the
  // kernel has none.
  static int SetLock(int fd, short type, long long start, long long length, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(length);
    for (;;) {
      int r = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
      if (r != 0 && errno == EINVAL) r = ::fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl);
      if (r == 0) return 0;
      if (errno == EINTR && wait) continue;
      return errno == EACCES ? EAGAIN : Errno();
    }
  }

  std::minstd_rand random_{std::random_device{}()};
};

}  // namespace

FileSystem& PosixFileSystem() {
  static PosixFiles files;
  return files;
}

}  // namespace kp
