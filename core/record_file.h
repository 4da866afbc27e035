// Fixed-length record files by file number (1 to 14): record counts, the end
// marker of short-record files, appends, locks, delete and rename. Every open
// goes through the service's LocateFile and ResolvePath; the data itself is
// read and written at its offset through the file layer, so no record is
// ever served from a stale buffer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/file_layer.h"
#include "core/service.h"

namespace kp {

inline constexpr std::uint8_t kEndMarkerByte = 0xFD;

class RecordFiles {
 public:
  static constexpr int kMaxFiles = 14;

  RecordFiles(ServiceClient& kv, ErrorHandler& errors) : kv_(kv), errors_(errors) {}
  ~RecordFiles();
  RecordFiles(const RecordFiles&) = delete;
  RecordFiles& operator=(const RecordFiles&) = delete;

  // Drive text for the next open ("B:", or empty for the data drive).
  std::string nextDrive;
  // The current update file; -1 switches the shared record-count refresh off.
  int currentUpdateFile = 0;
  bool multiUser = false;

  // Opens (creating an empty file when none exists). Access mode 1 is the
  // normal read/write mode; modes 5 and above are exclusive update modes.
  void Open(std::string_view name, int file, int recordLength, int accessMode = 1);
  // Fills the record buffer. Returns false when the record lies wholly or
  // partly past the end of the file; the missing bytes read as zero.
  bool Read(int file, long record);
  // Stores the record buffer; appending moves the end marker of short-record
  // files. A record beginning with FD FD in such a file is error 201.
  void Write(int file, long record);
  void Close(int file = 0);
  void LockFile(int file);
  void LockRecord(int file, long record);
  void UnlockRecord(int file);
  // Closes the file number and deletes the file it had open.
  void Delete(int file);
  // Renames a file of the drive for the next open; error 53 when the old
  // file is missing. An existing file of the new name is replaced.
  void Rename(std::string_view oldName, std::string_view newName);

  std::vector<std::uint8_t>& Buffer(int file) { return slot(file).buffer; }
  long Count(int file) const { return slotc(file).count; }
  int RecordLength(int file) const { return slotc(file).recordLength; }
  bool IsOpen(int file) const { return slotc(file).file.is_open(); }
  const std::string& Path(int file) const { return slotc(file).path; }
  const std::string& lastFileName() const { return lastFileName_; }
  long LastRecord(int file) const { return slotc(file).lastRecord; }

 private:
  struct Slot {
    File file;
    int recordLength = 0;
    long count = 0;
    long lastRecord = 0;
    long lastAppended = 0;
    int accessMode = 0;
    int state = 0;
    std::string name;
    std::string path;
    std::vector<std::uint8_t> buffer;
    bool fileLocked = false;
    long lockedRecord = 0;
  };
  Slot& slot(int file);
  const Slot& slotc(int file) const;
  void CloseOne(int file);
  long CountFromLength(Slot& s);
  void FindEndMarker(int file);
  bool WriteAt(int file, long record, const std::uint8_t* data);
  std::string ResolveName(std::string_view name);

  ServiceClient& kv_;
  ErrorHandler& errors_;
  std::array<Slot, kMaxFiles + 1> slots_{};
  std::string lastFileName_;
};

}  // namespace kp
