#include "core/record_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kp {

int FileIo::Open(const std::string& path, bool readOnly) {
  if (readOnly) return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  return fd;
}

long long FileIo::Size(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

ssize_t FileIo::ReadAt(int fd, void* buf, std::size_t len, long long offset) {
  std::size_t done = 0;
  while (done < len) {
    ssize_t r = ::pread(fd, static_cast<char*>(buf) + done, len - done, offset + static_cast<long long>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

ssize_t FileIo::WriteAt(int fd, const void* buf, std::size_t len, long long offset) {
  std::size_t done = 0;
  while (done < len) {
    ssize_t r = ::pwrite(fd, static_cast<const char*>(buf) + done, len - done,
                         offset + static_cast<long long>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    done += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

int FileIo::Close(int fd) { return ::close(fd); }

int FileIo::Lock(int fd, long long start, long long len, bool lock) {
  struct flock fl {};
  fl.l_type = lock ? F_WRLCK : F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  return ::fcntl(fd, F_SETLK, &fl);
}

int FileIo::Unlink(const std::string& path) { return ::unlink(path.c_str()); }
int FileIo::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

FileIo& PosixFileIo() {
  static FileIo io;
  return io;
}

int ErrorNumberFromErrno(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT: return kErrDiskFull;
    case ENOENT: return kErrFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EAGAIN: return kErrPermissionDenied;
    case ENAMETOOLONG:
    case EINVAL: return kErrBadFileName;
    case EBADF: return kErrBadFileNumber;
    case ENOTDIR: return 76;
    default: return kErrDeviceIo;
  }
}

RecordFiles::~RecordFiles() {
  for (int f = 1; f <= kMaxFiles; ++f) {
    if (slots_[f].fd >= 0) io_.Close(slots_[f].fd);
  }
}

RecordFiles::Slot& RecordFiles::slot(int file) {
  if (file < 1 || file > kMaxFiles) throw RunError(kErrBadFileNumber, "", "bad file number");
  return slots_[file];
}
const RecordFiles::Slot& RecordFiles::slotc(int file) const {
  if (file < 1 || file > kMaxFiles) throw RunError(kErrBadFileNumber, "", "bad file number");
  return slots_[file];
}

std::string RecordFiles::ResolveName(std::string_view name) {
  kv_.ResolvePath(1, nextDrive + "^" + std::string(name));
  if (kv_.number() == 0) return {};
  return kv_.text();
}

long RecordFiles::CountFromLength(const Slot& s) {
  long long size = io_.Size(s.fd);
  if (size < 0 || s.recordLength <= 0) return 0;
  return static_cast<long>(size / s.recordLength);
}

void RecordFiles::FindEndMarker(int file) {
  Slot& s = slots_[file];
  if (s.recordLength >= 128 || s.count == 0) return;
  long from = std::max(1L, s.count - 128 / s.recordLength);
  std::uint8_t head[2];
  for (long r = from; r <= s.count; ++r) {
    ssize_t got = io_.ReadAt(s.fd, head, 2, static_cast<long long>(r - 1) * s.recordLength);
    if (got == 2 && head[0] == kEndMarkerByte && head[1] == kEndMarkerByte) {
      s.count = r - 1;
      return;
    }
  }
}

void RecordFiles::Raise(int number, const std::string& fileName) {
  // Retry and continue alike go on to repeat the failing call; "menu"
  // leaves by the handler's own exception.
  errors_.Handle(number, fileName);
}

void RecordFiles::Open(std::string_view name, int file, int recordLength, int accessMode) {
  Close(file);
  Slot& s = slot(file);
  const std::string fileName(name);
  lastFileName_ = fileName;
  try {
    for (;;) {
      s.state = -3;
      kv_.LocateFile(fileName, -accessMode, file);
      if (const int err = kv_.LocateFileCheck(); err > 0) {
        Raise(err, fileName);
        continue;
      }
      const std::string path = ResolveName(fileName);
      if (path.empty()) {
        Raise(kErrBadFileName, fileName);
        continue;
      }
      const int fd = io_.Open(path, false);
      if (fd < 0) {
        Raise(ErrorNumberFromErrno(errno), fileName);
        continue;
      }
      s.fd = fd;
      s.path = path;
      s.name = fileName;
      break;
    }
  } catch (...) {
    s.state = 0;
    throw;
  }
  s.state = 0;
  s.recordLength = recordLength;
  s.accessMode = accessMode;
  s.buffer.assign(static_cast<std::size_t>(recordLength), 0);
  s.lastRecord = 0;
  s.lastAppended = 0;
  s.count = CountFromLength(s);
  FindEndMarker(file);
  if (multiUser) kv_.SharedRecordCount(file, static_cast<int>(std::min(s.count, 32767L)));
}

RecordFiles::Slot& RecordFiles::OpenSlot(int file) {
  Slot& s = slot(file);
  if (s.fd < 0) {
    throw RunError(kErrBadFileNumber, s.name,
                   "file number " + std::to_string(file) + " is not open" +
                       (s.name.empty() ? std::string() : " (last: " + s.name + ")"));
  }
  return s;
}

bool RecordFiles::Read(int file, long record) {
  Slot& s = OpenSlot(file);
  s.lastRecord = record;
  std::fill(s.buffer.begin(), s.buffer.end(), 0);
  if (record < 1) return false;
  if (multiUser && currentUpdateFile != -1 && s.accessMode < 5 && file != currentUpdateFile) {
    // Another user may have appended: the file length is the truth.
    kv_.SharedRecordCount(file, -1);
    s.count = CountFromLength(s);
    FindEndMarker(file);
  }
  for (;;) {
    ssize_t got = io_.ReadAt(s.fd, s.buffer.data(), s.buffer.size(),
                             static_cast<long long>(record - 1) * s.recordLength);
    if (got >= 0) return static_cast<std::size_t>(got) == s.buffer.size();
    int number = ErrorNumberFromErrno(errno);
    if (errors_.Handle(number, s.name) != ErrorChoice::kRetry) return false;
  }
}

bool RecordFiles::WriteAt(int file, long record, const std::uint8_t* data) {
  Slot& s = slots_[file];
  for (;;) {
    ssize_t put = io_.WriteAt(s.fd, data, static_cast<std::size_t>(s.recordLength),
                              static_cast<long long>(record - 1) * s.recordLength);
    if (put == s.recordLength) return true;
    int number = put < 0 ? ErrorNumberFromErrno(errno) : kErrDiskFull;
    if (errors_.Handle(number, s.name) != ErrorChoice::kRetry) return false;
  }
}

void RecordFiles::Write(int file, long record) {
  Slot& s = OpenSlot(file);
  if (record < 1) throw RunError(kErrBadRecordNumber, s.name, "record number " + std::to_string(record));
  const bool shortRecords = s.recordLength < 128;
  // Any record, not only an append: one that begins with the marker bytes
  // would end the count there at the next open, hiding every record after it.
  if (shortRecords && s.buffer.size() >= 2 && s.buffer[0] == kEndMarkerByte && s.buffer[1] == kEndMarkerByte) {
    errors_.Handle(kErrEndMarkerRecord, s.name);  // nothing is written, whatever the choice
    return;
  }
  if (!WriteAt(file, record, s.buffer.data())) return;
  s.lastRecord = record;
  if (record <= s.count) return;
  s.count = record;
  s.lastAppended = record;
  if (multiUser) kv_.SharedRecordCount(file, static_cast<int>(std::min(s.count, 32767L)));
  if (shortRecords) {
    std::vector<std::uint8_t> marker = s.buffer;
    marker[0] = kEndMarkerByte;
    marker[1] = kEndMarkerByte;
    WriteAt(file, record + 1, marker.data());
  }
}

void RecordFiles::CloseOne(int file) {
  Slot& s = slots_[file];
  if (s.fd >= 0) io_.Close(s.fd);  // closing drops this process's fcntl locks on it
  s.fd = -1;
  s.accessMode = 0;
  s.count = 0;
  s.fileLocked = false;
  s.lockedRecord = 0;
}

void RecordFiles::Close(int file) {
  if (file == currentUpdateFile) currentUpdateFile = 0;
  kv_.ReleaseLocks(file);
  if (file > 0) {
    slot(file);
    CloseOne(file);
  } else {
    for (int f = 1; f <= kMaxFiles; ++f) CloseOne(f);
    currentUpdateFile = 0;
  }
  kv_.ReleaseLocks(255);
}

void RecordFiles::LockFile(int file) {
  if (!multiUser) return;
  Slot& s = OpenSlot(file);
  for (;;) {
    int err = kv_.LockFile(file);
    if (err == 0 && io_.Lock(s.fd, 0, 0, true) != 0) err = kErrPermissionDenied;  // held by another user
    if (err == 0) break;
    Raise(err, s.name);
  }
  s.fileLocked = true;
  s.count = CountFromLength(s);
  FindEndMarker(file);
}

void RecordFiles::LockRecord(int file, long record) {
  if (!multiUser) return;
  Slot& s = OpenSlot(file);
  for (;;) {
    int err = kv_.LockRecord(file, static_cast<int>(std::min(record, 32767L)));
    if (err == 0 &&
        io_.Lock(s.fd, static_cast<long long>(record - 1) * s.recordLength, s.recordLength, true) != 0) {
      err = kErrPermissionDenied;  // held by another user
    }
    if (err == 0) break;
    Raise(err, s.name);
  }
  s.lockedRecord = record;
  Read(file, record);
}

void RecordFiles::UnlockRecord(int file) {
  if (!multiUser) return;
  Slot& s = slot(file);
  if (s.accessMode == 0) return;
  for (;;) {
    int err = kv_.UnlockRecord(file, s.accessMode);
    if (err == 0) break;
    Raise(err, s.name);
  }
  if (s.fd >= 0 && s.lockedRecord > 0) {
    io_.Lock(s.fd, static_cast<long long>(s.lockedRecord - 1) * s.recordLength, s.recordLength, false);
  }
  s.lockedRecord = 0;
}

void RecordFiles::Delete(int file) {
  Slot& s = slot(file);
  std::string path = s.path;
  Close(file);
  if (!path.empty()) io_.Unlink(path);
}

void RecordFiles::Rename(std::string_view oldName, std::string_view newName) {
  const std::string from(oldName);
  for (;;) {
    kv_.ResolvePath(2, from + "^" + std::string(newName));
    if (kv_.number() == 0) {
      if (errors_.Handle(kErrFileNotFound, from) == ErrorChoice::kRetry) continue;
      return;
    }
    std::string a = ResolveName(from);
    std::string b = ResolveName(newName);
    if (a.empty() || b.empty()) {
      if (errors_.Handle(kErrBadFileName, from) == ErrorChoice::kRetry) continue;
      return;
    }
    if (io_.Rename(a, b) == 0) return;
    if (errors_.Handle(ErrorNumberFromErrno(errno), from) != ErrorChoice::kRetry) return;
  }
}

}  // namespace kp
