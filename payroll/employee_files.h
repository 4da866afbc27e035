// An employee's three records (master file, employee data file, earnings
// history file, the same record number in each) read and written as one.
//
// A change is one change: before any record is touched, the original bytes
// of every record about to change and the three file lengths go into a
// journal beside the master file ("<master name>.PRJ"), which is synced; then
// the records are written and synced, and the journal removed. An error puts
// the originals back at once; a kill leaves the journal, and the next open
// puts them back. A journal cut short was written before any record was
// touched and is simply removed.
//
// In multi-user mode every station commits under one lock of the master
// file, an employee being changed is held by a record lock (a second station
// is refused, not made to wait), and an insert, which moves records, holds
// the whole employee part of the master file. The record count is the file
// length, read again for every question, so an insert by one station is
// seen by the other.
//
// A record or a length that cannot be read follows the file layer's error
// convention (the handler in force is asked; retry reads again) rather than
// being taken for a blank record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payroll/employee_data.h"
#include "payroll/employee_search.h"
#include "payroll/file_io.h"
#include "payroll/master_file.h"

namespace kp::payroll {

struct Employee {
  EmployeeRecord master;
  EmployeeData data;
  EarningsHistory history;

  // A new employee: the records an add starts from.
  static Employee New(int number);
};

struct EmployeePaths {
  std::string master, data, history;
  // The journal: the master file's name with the extension "PRJ".
  std::string Journal() const;
};

// 0, or the suite's error number, the name of the file and one sentence for
// the user.
struct FileStatus {
  int error = 0;
  std::string file;
  std::string message;
  explicit operator bool() const { return error == 0; }
};

// Error numbers of the employee files beside the BASIC ones.
inline constexpr int kErrRecordInUse = 70;  // permission denied: locked by another station
inline constexpr int kErrDamagedFile = 57;  // device I/O error: the file's bytes cannot be used

struct Journal;

class EmployeeFiles {
 public:
  EmployeeFiles(PayrollIo& io, EmployeePaths paths, bool multiUser);
  ~EmployeeFiles();
  EmployeeFiles(const EmployeeFiles&) = delete;
  EmployeeFiles& operator=(const EmployeeFiles&) = delete;

  // Opens the three files, puts back a change a killed run left half done,
  // and checks the master record and the lengths.
  FileStatus Open();
  void Close();

  // Records in the master file (the master record included).
  long Count();
  MasterRecord Master();
  int NumberAt(long record);
  Employee Read(long record);

  EmployeeSearch Find(int number);
  int NextFree();
  NearMatches Near(const EmployeeSearch& s) { return NearMatchesOf(s, Count()); }

  // Holds one employee against other stations (multi-user mode only).
  FileStatus LockEmployee(long record);
  void UnlockEmployee();

  // The employee's three records at `record` replaced.
  FileStatus Write(long record, const Employee& e);
  // A new employee at its place in number order: the records from there on
  // move one further in all three files, then the new one is written.
  // Returns the record it took in `record`.
  FileStatus Insert(const Employee& e, long& record);

  const EmployeePaths& paths() const { return paths_; }

 private:
  struct Change {
    int file;  // 0 master, 1 employee data, 2 history
    long record;
    std::vector<std::uint8_t> bytes;
  };
  FileStatus Commit(const std::vector<Change>& changes);
  FileStatus WriteJournal(const Journal& journal);
  FileStatus Apply(const std::vector<Change>& changes);
  FileStatus Recover();
  FileStatus Undo(const std::vector<Change>& originals, const long long sizes[3]);
  FileStatus Failed(int file, const std::string& what);
  void ReadFailed(int file, const char* operation);
  std::vector<std::uint8_t> ReadRaw(int file, long record);
  int Length(int file) const;
  const std::string& PathOf(int file) const;
  bool LockCommit(bool exclusive);
  void UnlockCommit();

  PayrollIo& io_;
  EmployeePaths paths_;
  bool multiUser_;
  int fd_[3] = {-1, -1, -1};
  long lockedRecord_ = 0;
  bool allLocked_ = false;
};

// The journal's bytes: magic, the three file lengths, the original records
// and a checksum; ParseJournal refuses anything cut short or altered.
struct JournalEntry {
  int file;
  long record;
  std::vector<std::uint8_t> bytes;
};
struct Journal {
  long long sizes[3] = {0, 0, 0};
  std::vector<JournalEntry> entries;
};
std::vector<std::uint8_t> JournalBytes(const Journal& j);
bool ParseJournal(const std::vector<std::uint8_t>& bytes, const int lengths[3], Journal& out);

}  // namespace kp::payroll
