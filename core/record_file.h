// Fixed-length record files by file number (1 to 14): record counts, the end
// marker of short-record files, appends, locks, delete and rename. Every open
// goes through the service's LocateFile and ResolvePath; the data itself is
// read and written at its offset through the file layer, so no record is
// ever served from a stale buffer.
//
// Errors reach the error handler where they happen. Open, the locks and
// the reading of a file's length (for its record count, never taken as 0
// when it fails) repeat the failing call after the handler, whether the
// user chose retry or continue; only "menu" (the handler's BackToMenu)
// leaves them. So an open returns with the file open and its true count,
// and a file number that is not open is a fault of the program: reading or
// writing it raises RunError 52 rather than giving zeros. Read and write
// errors of an open file repeat on retry and are passed over on continue
// (the read returns false).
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
  // A failing locate, a refused name or a failing open is raised and tried
  // again until it succeeds or the user goes back to the menu.
  void Open(std::string_view name, int file, int recordLength, int accessMode = 1);
  // Fills the record buffer. Returns false when the record lies wholly or
  // partly past the end of the file; the missing bytes read as zero.
  bool Read(int file, long record);
  // Stores the record buffer; appending moves the end marker of short-record
  // files. A record beginning with FD FD in such a file, appended or
  // rewritten, is error 201 and is not written.
  void Write(int file, long record);
  void Close(int file = 0);
  // Multi-user mode only: a lock another user holds is error 70, raised and
  // tried again (retry or continue) until it is free or the user leaves.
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
  // The slot of an open file; RunError 52 when the number is not open.
  Slot& OpenSlot(int file);
  // Shows a failing call's error; the caller then repeats the call.
  void Raise(int number, const std::string& fileName);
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
