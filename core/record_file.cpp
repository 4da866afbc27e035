#include "core/record_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kp {

RecordFiles::~RecordFiles() = default;

namespace {
// The error number of a failed file operation, its reason kept for the
// error screen.
int Failed(int err, const std::string& path, const char* operation) {
  const FileError error(err, path, operation);
  RememberFileFailure(error);
  return error.number();
}
}  // namespace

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

long RecordFiles::CountFromLength(Slot& s) {
  // A length that cannot be read is no empty file: taken for one, the next
  // append would write record 1 over the file's first record. Raised and
  // read again, as an open is; only "menu" leaves.
  for (;;) {
    long long size = 0;
    const int err = s.file.TrySize(size);
    if (err == 0) return s.recordLength > 0 ? static_cast<long>(size / s.recordLength) : 0;
    Raise(Failed(err, s.path, "read the length of"), s.name);
  }
}

void RecordFiles::FindEndMarker(int file) {
  Slot& s = slots_[file];
  if (s.recordLength >= 128 || s.count == 0) return;
  long from = std::max(1L, s.count - 128 / s.recordLength);
  std::uint8_t head[2];
  for (long r = from; r <= s.count; ++r) {
    // A record that cannot be read may be the marker: missed, the records
    // behind it would count and the next append would go behind them.
    // Raised and read again, as the length is.
    std::size_t got = 0;
    for (;;) {
      const int err =
          s.file.TryReadAt(head, 2, static_cast<long long>(r - 1) * s.recordLength, got);
      if (err == 0) break;
      Raise(Failed(err, s.path, "read"), s.name);
    }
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
      // A drive that cannot be written still opens for reading.
      int opened = s.file.TryOpen(path, OpenMode::kReadWriteCreate);
      if (opened == EACCES || opened == EROFS) opened = s.file.TryOpen(path, OpenMode::kRead);
      if (opened != 0) {
        Raise(Failed(opened, path, "open"), fileName);
        continue;
      }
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
  try {
    s.count = CountFromLength(s);
    FindEndMarker(file);
  } catch (...) {
    CloseOne(file);  // left for the menu: the number is not open
    throw;
  }
  if (multiUser) kv_.SharedRecordCount(file, static_cast<int>(std::min(s.count, 32767L)));
}

RecordFiles::Slot& RecordFiles::OpenSlot(int file) {
  Slot& s = slot(file);
  if (!s.file.is_open()) {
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
    std::size_t got = 0;
    const int err = s.file.TryReadAt(s.buffer.data(), s.buffer.size(),
                                     static_cast<long long>(record - 1) * s.recordLength, got);
    if (err == 0) return got == s.buffer.size();
    int number = Failed(err, s.path, "read");
    if (errors_.Handle(number, s.name) != ErrorChoice::kRetry) return false;
  }
}

bool RecordFiles::WriteAt(int file, long record, const std::uint8_t* data) {
  Slot& s = slots_[file];
  for (;;) {
    const int err = s.file.TryWriteAt(data, static_cast<std::size_t>(s.recordLength),
                                      static_cast<long long>(record - 1) * s.recordLength);
    if (err == 0) return true;
    int number = Failed(err, s.path, "write");
    if (errors_.Handle(number, s.name) != ErrorChoice::kRetry) return false;
  }
}

void RecordFiles::Write(int file, long record) {
  Slot& s = OpenSlot(file);
  if (record < 1)
    throw RunError(kErrBadRecordNumber, s.name, "record number " + std::to_string(record));
  const bool shortRecords = s.recordLength < 128;
  // Any record, not only an append: one that begins with the marker bytes
  // would end the count there at the next open, hiding every record after it.
  if (shortRecords && s.buffer.size() >= 2 && s.buffer[0] == kEndMarkerByte &&
      s.buffer[1] == kEndMarkerByte) {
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
  s.file.Close();  // closing drops the locks taken through it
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
    if (err == 0 && s.file.TryLock(LockMode::kExclusive, 0, 0, false) != 0) {
      err = kErrPermissionDenied;  // held by another user
    }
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
        s.file.TryLock(LockMode::kExclusive, static_cast<long long>(record - 1) * s.recordLength,
                       s.recordLength, false) != 0) {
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
  if (s.file.is_open() && s.lockedRecord > 0) {
    s.file.Unlock(static_cast<long long>(s.lockedRecord - 1) * s.recordLength, s.recordLength);
  }
  s.lockedRecord = 0;
}

void RecordFiles::Delete(int file) {
  Slot& s = slot(file);
  std::string path = s.path;
  Close(file);
  if (!path.empty()) CurrentFileSystem().Remove(path);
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
    const int err = CurrentFileSystem().Rename(a, b);
    if (err == 0) return;
    if (errors_.Handle(Failed(err, a, "rename"), from) != ErrorChoice::kRetry) return;
  }
}

}  // namespace kp
