/*
 * Treats an employee as three records under one record number, one in each file, and keeps the
 * files in step. Write and Insert turn their work into a list of changes for Commit, which
 * journals the old bytes, applies the list and undoes it on an error. Recover feeds a leftover
 * journal to the same Undo, from Open, Commit and multi-user Read. The methods share the
 * descriptors in fd_, so Open must succeed before records are used. Locks lie on the master file
 * and are taken only in multi-user mode.
 */
#include "payroll/employee_files.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "core/errors.h"
#include "core/file_layer.h"
#include "core/record_file.h"

namespace kp::payroll {
namespace {

// Indexed by file number: 0 master, 1 employee data, 2 history. fd_, PathOf and the journal use
// the same numbering, so this order cannot change alone.
constexpr int kLengths[3] = {kMasterLength, kEmployeeDataLength, kHistoryLength};
// The lock every commit holds: one byte far behind any record.
constexpr long long kCommitLockOffset = 1LL << 40;
constexpr char kMagic[8] = {'K', 'P', 'P', 'R', 'J', 'N', 'L', '1'};

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// Least significant byte first on any machine: 258 becomes 2, 1 and six zeros. GetU64 must mirror
// this.
void PutU64(std::vector<std::uint8_t>& out, unsigned long long v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
unsigned long long GetU64(const std::uint8_t* p) {
  unsigned long long v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The product wraps at 64 bits. JournalBytes and ParseJournal must agree on this sum: with other
// constants, a journal already on disk fails the check and Recover removes it without putting its
// records back.
unsigned long long Fnv(const std::uint8_t* p, std::size_t n) {
  unsigned long long h = 1469598103934665603ULL;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ULL;
  }
  return h;
}

}  // namespace

Employee Employee::New(int number) {
  return {EmployeeRecord::New(number), EmployeeData::New(), EarningsHistory::New()};
}

// Only a dot after the last slash starts an extension: "d/CO.DAT" gives "d/CO.PRJ", while "d.x/CO"
// gives "d.x/CO.PRJ".
std::string EmployeePaths::Journal() const {
  const std::size_t slash = master.find_last_of('/');
  const std::size_t dot = master.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return master + ".PRJ";
  return master.substr(0, dot) + ".PRJ";
}

// After the magic come three 8-byte lengths and an 8-byte count, then for each entry 1 byte of
// file number, 8 of record number and the record, whose length follows from the file number. The
// checksum covers everything before it.
std::vector<std::uint8_t> JournalBytes(const Journal& j) {
  std::vector<std::uint8_t> out(kMagic, kMagic + 8);
  for (long long s : j.sizes) PutU64(out, static_cast<unsigned long long>(s));
  PutU64(out, j.entries.size());
  for (const JournalEntry& e : j.entries) {
    out.push_back(static_cast<std::uint8_t>(e.file));
    PutU64(out, static_cast<unsigned long long>(e.record));
    out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  }
  PutU64(out, Fnv(out.data(), out.size()));
  return out;
}

// `out` is filled while parsing, so after a false return it may hold part of a journal and must
// not be used.
bool ParseJournal(const std::vector<std::uint8_t>& bytes, const int lengths[3], Journal& out) {
  // 48 bytes is a journal without entries; the fixed reads below need that many.
  if (bytes.size() < 8 + 32 + 8 || std::memcmp(bytes.data(), kMagic, 8) != 0) return false;
  const std::size_t body = bytes.size() - 8;
  if (GetU64(bytes.data() + body) != Fnv(bytes.data(), body)) return false;
  std::size_t at = 8;
  for (long long& s : out.sizes) {
    s = static_cast<long long>(GetU64(bytes.data() + at));
    at += 8;
  }
  const unsigned long long count = GetU64(bytes.data() + at);
  at += 8;
  out.entries.clear();
  for (unsigned long long i = 0; i < count; ++i) {
    // The 9 bytes are file and record number. `body` stops before the checksum, so an entry cannot
    // reach into it, and a count too large for the data ends here.
    if (at + 9 > body) return false;
    const int file = bytes[at];
    if (file < 0 || file > 2) return false;
    const long record = static_cast<long>(GetU64(bytes.data() + at + 1));
    at += 9;
    const std::size_t len = static_cast<std::size_t>(lengths[file]);
    if (record < 1 || at + len > body) return false;
    out.entries.push_back({file, record,
                           std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(at),
                                                     bytes.begin() + static_cast<long>(at + len))});
    at += len;
  }
  return at == body;
}

EmployeeFiles::EmployeeFiles(PayrollIo& io, EmployeePaths paths, bool multiUser)
    : io_(io), paths_(std::move(paths)), multiUser_(multiUser) {}

EmployeeFiles::~EmployeeFiles() { Close(); }

// The employee lock goes first because unlocking needs fd_[0]. Resetting to -1 makes a second
// Close harmless.
void EmployeeFiles::Close() {
  UnlockEmployee();
  for (int& fd : fd_) {
    if (fd >= 0) io_.Close(fd);  // closing drops this process's locks
    fd = -1;
  }
}

int EmployeeFiles::Length(int file) const { return kLengths[file]; }

const std::string& EmployeeFiles::PathOf(int file) const {
  return file == 0 ? paths_.master : (file == 1 ? paths_.data : paths_.history);
}

// A negative `file` means the journal. errno is copied first because building the strings may
// change it.
FileStatus EmployeeFiles::Failed(int file, const std::string& what) {
  const int err = errno;
  FileStatus s;
  s.error = ErrorNumberFromErrno(err);
  s.file = BaseName(file < 0 ? paths_.Journal() : PathOf(file));
  s.message = what + " " + s.file + ": " + std::strerror(err);
  return s;
}

FileStatus EmployeeFiles::Open() {
  Close();
  for (int f = 0; f < 3; ++f) {
    fd_[f] = io_.OpenExisting(PathOf(f));
    if (fd_[f] < 0) {
      FileStatus s = Failed(f, "Cannot open");
      Close();
      return s;
    }
  }
  if (!LockCommit(true)) {
    FileStatus s = Failed(0, "Cannot lock");
    Close();
    return s;
  }
  // Recovery comes before the length checks: a killed insert may have lengthened only some files
  // or left part of a record at the end, which Undo cuts off.
  FileStatus s = Recover();
  UnlockCommit();
  if (!s) {
    Close();
    return s;
  }
  for (int f = 0; f < 3; ++f) {
    const long long size = io_.Size(fd_[f]);
    // The master file must hold at least record 1; the other two may be empty.
    const bool tooShort = f == 0 ? size < Length(0) : size < 0;
    if (tooShort || size % Length(f) != 0) {
      FileStatus d;
      d.error = kErrDamagedFile;
      d.file = BaseName(PathOf(f));
      d.message = d.file +
                  (size < Length(f) && f == 0 ? " is shorter than one record"
                                              : " does not hold whole records") +
                  ": the file is damaged and is left as it is.";
      Close();
      return d;
    }
  }
  if (!Master().Plausible()) {
    FileStatus d;
    d.error = kErrDamagedFile;
    d.file = BaseName(paths_.master);
    d.message =
        "Record 1 of " + d.file + " is not a payroll master record: the file is left as it is.";
    Close();
    return d;
  }
  return {};
}

// Read takes this lock shared, Commit and Open exclusively. In single-user mode it reports success
// without locking.
bool EmployeeFiles::LockCommit(bool exclusive) {
  if (!multiUser_) return true;
  return io_.Lock(fd_[0], kCommitLockOffset, 1, exclusive, true) == 0;
}

void EmployeeFiles::UnlockCommit() {
  if (multiUser_ && fd_[0] >= 0) io_.Unlock(fd_[0], kCommitLockOffset, 1);
}

// A length or a record that cannot be read is never taken for an empty file
// or a blank record (an insert would write it back over an employee): the
// error handler in force is asked, whose retry reads again; given up, the
// operation stops (with no handler in force the FileError is thrown).
void EmployeeFiles::ReadFailed(int file, const char* operation) {
  const int err = errno != 0 ? errno : EIO;
  if (!RetryAfter(FileError(err, PathOf(file), operation))) throw BackToMenu{};
}

long EmployeeFiles::Count() {
  if (fd_[0] < 0) return 0;
  for (;;) {
    const long long size = io_.Size(fd_[0]);
    if (size >= 0) return static_cast<long>(size / kMasterLength);
    ReadFailed(0, "read the length of");
  }
}

// The buffer starts as zeros, which is the result for a closed file or a record below 1; bytes a
// short read leaves unfilled stay zero too. Only a negative return reaches ReadFailed, which
// returns for another try or throws.
std::vector<std::uint8_t> EmployeeFiles::ReadRaw(int file, long record) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Length(file)), 0);
  if (fd_[file] < 0 || record < 1) return bytes;
  while (io_.ReadAt(fd_[file], bytes.data(), bytes.size(),
                    static_cast<long long>(record - 1) * Length(file)) < 0) {
    ReadFailed(file, "read");
  }
  return bytes;
}

MasterRecord EmployeeFiles::Master() {
  return MasterRecord(MasterBytes::From(ReadRaw(0, 1).data()));
}

int EmployeeFiles::NumberAt(long record) { return GetInt16(ReadRaw(0, record).data()); }

// The shared commit lock is meant to keep another station's commit from landing between the three
// reads, which would mix old and new records of one employee.
Employee EmployeeFiles::Read(long record) {
  if (multiUser_) {
    LockCommit(false);
    if (io_.Exists(paths_.Journal())) {
      // A station died half way through a change: put it back first.
      LockCommit(true);
      Recover();
    }
  }
  Employee e;
  e.master = EmployeeRecord(MasterBytes::From(ReadRaw(0, record).data()));
  e.data = EmployeeData{EmployeeData::From(
      ReadRaw(1, record).data())};  // braces: clang has no parenthesised aggregates yet
  e.history = EarningsHistory{EarningsHistory::From(ReadRaw(2, record).data())};
  UnlockCommit();
  return e;
}

EmployeeSearch EmployeeFiles::Find(int number) {
  return FindEmployee(Count(), number, [this](long r) { return NumberAt(r); });
}

int EmployeeFiles::NextFree() {
  return NextFreeNumber(Count(), [this](long r) { return NumberAt(r); });
}

// Covers the bytes of one master record: record 3 starts at 2 * kMasterLength. The employee held
// before is released first, so at most one is held at a time.
FileStatus EmployeeFiles::LockEmployee(long record) {
  UnlockEmployee();
  if (!multiUser_) return {};
  if (io_.Lock(fd_[0], static_cast<long long>(record - 1) * kMasterLength, kMasterLength, true,
               false) != 0) {
    FileStatus s;
    s.error = kErrRecordInUse;
    s.file = BaseName(paths_.master);
    s.message = "This employee is being changed at another station.  Try again later.";
    return s;
  }
  lockedRecord_ = record;
  return {};
}

void EmployeeFiles::UnlockEmployee() {
  if (lockedRecord_ > 0 && fd_[0] >= 0) {
    io_.Unlock(fd_[0], static_cast<long long>(lockedRecord_ - 1) * kMasterLength, kMasterLength);
  }
  lockedRecord_ = 0;
}

// Record 1 is refused because it is the master record, not an employee. The employee lock is
// neither taken nor checked here; in multi-user mode the caller gets it from LockEmployee first.
FileStatus EmployeeFiles::Write(long record, const Employee& e) {
  if (record < kFirstEmployeeRecord || record > Count()) {
    FileStatus s;
    s.error = kErrBadRecordNumber;
    s.file = BaseName(paths_.master);
    s.message = "There is no employee record " + std::to_string(record) + " in " + s.file + ".";
    return s;
  }
  std::vector<Change> changes = {
      {0, record, {e.master.bytes.begin(), e.master.bytes.end()}},
      {1, record, {e.data.bytes.begin(), e.data.bytes.end()}},
      {2, record, {e.history.bytes.begin(), e.history.bytes.end()}},
  };
  return Commit(changes);
}

// The range from record 2 on is locked because record numbers shift: an employee held at another
// station would end up under a different number. `record` is set before Commit runs, so it counts
// only when the returned status is good.
FileStatus EmployeeFiles::Insert(const Employee& e, long& record) {
  const long long allFrom = kMasterLength;
  if (multiUser_ && io_.Lock(fd_[0], allFrom, 0, true, false) != 0) {
    FileStatus s;
    s.error = kErrRecordInUse;
    s.file = BaseName(paths_.master);
    s.message = "Another station is changing the employees of this client.  Try again later.";
    return s;
  }
  // Released however the insert ends (a read given up unwinds it).
  struct Releaser {
    EmployeeFiles* self;
    long long from;
    ~Releaser() {
      if (!self->multiUser_) return;
      self->io_.Unlock(self->fd_[0], from, 0);
      // Unlocking the whole range dropped the employee's own lock as well.
      if (self->lockedRecord_ > 0) {
        const long held = self->lockedRecord_;
        // Cleared so that LockEmployee, which starts by unlocking, finds nothing to release.
        self->lockedRecord_ = 0;
        self->LockEmployee(held);
      }
    }
  } releaser{this, allFrom};
  FileStatus s;
  if (Find(e.master.number())) {
    s.error = kErrRecordInUse;
    s.file = BaseName(paths_.master);
    s.message = "Employee number " + std::to_string(e.master.number()) + " is already on file.";
  } else {
    const long count = Count();
    record = InsertionRecord(count, e.master.number(), [this](long r) { return NumberAt(r); });
    std::vector<Change> changes;
    // Reads each record to be moved into memory under its new number. With 5 records and the new
    // one at 4, record 5 goes to 6 and 4 to 5. No file is written yet, so giving up a read here
    // changes nothing.
    for (long r = count; r >= record; --r) {
      for (int f = 0; f < 3; ++f) changes.push_back({f, r + 1, ReadRaw(f, r)});
    }
    changes.push_back({0, record, {e.master.bytes.begin(), e.master.bytes.end()}});
    changes.push_back({1, record, {e.data.bytes.begin(), e.data.bytes.end()}});
    changes.push_back({2, record, {e.history.bytes.begin(), e.history.bytes.end()}});
    s = Commit(changes);
  }
  return s;
}

FileStatus EmployeeFiles::Commit(const std::vector<Change>& changes) {
  if (!LockCommit(true)) return Failed(0, "Cannot lock");
  struct Unlocker {
    EmployeeFiles* self;
    ~Unlocker() { self->UnlockCommit(); }
  } unlocker{this};
  // A journal left by a dead station is dealt with first, or half-written records would be saved
  // below as originals.
  if (FileStatus r = Recover(); !r) return r;

  // The original bytes of every record about to change that exists now,
  // and the three lengths.
  Journal journal;
  for (int f = 0; f < 3; ++f) {
    journal.sizes[f] = io_.Size(fd_[f]);
    if (journal.sizes[f] < 0) return Failed(f, "Cannot read the length of");
  }
  std::vector<Change> originals;
  std::set<std::pair<int, long>> seen;
  for (const Change& c : changes) {
    // A record ending beyond the file's length has no old bytes to save. With 5 records, record 6
    // is skipped here, and Undo removes it by cutting the file back.
    if (static_cast<long long>(c.record) * Length(c.file) > journal.sizes[c.file]) continue;
    if (seen.insert({c.file, c.record}).second)
      originals.push_back({c.file, c.record, ReadRaw(c.file, c.record)});
  }
  for (const Change& o : originals) journal.entries.push_back({o.file, o.record, o.bytes});

  // 1. The journal, whole and synced, before any record is touched.
  if (FileStatus s = WriteJournal(journal); !s) return s;
  // 2. The records, then every file synced.
  FileStatus status = Apply(changes);
  // 3. The journal removed: the change is done.
  const std::string journalPath = paths_.Journal();
  // A journal left behind would make the next Recover put the old records over the new ones, so
  // failing to remove it counts as a failed change.
  if (status && io_.Unlink(journalPath) != 0) status = Failed(-1, "Cannot remove the journal");
  if (status) {
    io_.SyncDirectory(DirectoryOf(journalPath));
    return {};
  }
  // The journal goes only after Undo has synced the old bytes; if Undo fails, it stays for Recover
  // to try again.
  if (FileStatus undo = Undo(originals, journal.sizes); undo) {
    io_.Unlink(journalPath);
  } else {
    status.message +=
        "  The previous records could not be put back yet; they will be when the files "
        "are opened again.";
  }
  status.message += "  Nothing was changed.";
  return status;
}

// The file is synced, then its directory, so that both bytes and name are on disk before Commit
// calls Apply. A journal that fails is removed, as no record has been touched.
FileStatus EmployeeFiles::WriteJournal(const Journal& journal) {
  const std::string journalPath = paths_.Journal();
  const std::vector<std::uint8_t> bytes = JournalBytes(journal);
  const int jfd = io_.CreateNew(journalPath);
  if (jfd < 0) return Failed(-1, "Cannot create the journal");
  FileStatus status;
  if (io_.WriteAt(jfd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
      io_.Sync(jfd) != 0) {
    status = Failed(-1, "Cannot write the journal");
  }
  io_.Close(jfd);
  if (status && io_.SyncDirectory(DirectoryOf(journalPath)) != 0)
    status = Failed(-1, "Cannot save the journal");
  if (!status) io_.Unlink(journalPath);
  return status;
}

// Stops at the first failure and leaves the mixture for Commit to undo. The syncs must precede the
// journal's removal, or a crash could lose the new records with no originals left.
FileStatus EmployeeFiles::Apply(const std::vector<Change>& changes) {
  for (const Change& c : changes) {
    if (io_.WriteAt(fd_[c.file], c.bytes.data(), c.bytes.size(),
                    static_cast<long long>(c.record - 1) * Length(c.file)) !=
        static_cast<ssize_t>(c.bytes.size())) {
      // A short write can leave errno at 0; Failed needs an error to report.
      if (errno == 0) errno = ENOSPC;
      return Failed(c.file, "Cannot write");
    }
  }
  for (int f = 0; f < 3; ++f) {
    if (io_.Sync(fd_[f]) != 0) return Failed(f, "Cannot save");
  }
  return {};
}

// Restores the old bytes, then cuts off what an insert appended. Repeating it writes the same
// bytes to the same places, so an interrupted attempt can simply start again.
FileStatus EmployeeFiles::Undo(const std::vector<Change>& originals, const long long sizes[3]) {
  for (const Change& o : originals) {
    if (io_.WriteAt(fd_[o.file], o.bytes.data(), o.bytes.size(),
                    static_cast<long long>(o.record - 1) * Length(o.file)) !=
        static_cast<ssize_t>(o.bytes.size())) {
      return Failed(o.file, "Cannot restore");
    }
  }
  for (int f = 0; f < 3; ++f) {
    if (io_.Size(fd_[f]) > sizes[f] && io_.Truncate(fd_[f], sizes[f]) != 0)
      return Failed(f, "Cannot restore");
    if (io_.Sync(fd_[f]) != 0) return Failed(f, "Cannot restore");
  }
  return {};
}

// Expects the exclusive commit lock in multi-user mode. Having no journal counts as success.
FileStatus EmployeeFiles::Recover() {
  const std::string journalPath = paths_.Journal();
  if (!io_.Exists(journalPath)) return {};
  const int jfd = io_.OpenExisting(journalPath);
  if (jfd < 0) return Failed(-1, "Cannot open the journal");
  const long long size = io_.Size(jfd);
  std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
  const bool read = size >= 0 && io_.ReadAt(jfd, bytes.data(), bytes.size(), 0) ==
                                     static_cast<ssize_t>(bytes.size());
  io_.Close(jfd);
  if (!read) return Failed(-1, "Cannot read the journal");
  Journal journal;
  if (ParseJournal(bytes, kLengths, journal)) {
    std::vector<Change> originals;
    for (const JournalEntry& e : journal.entries) originals.push_back({e.file, e.record, e.bytes});
    if (FileStatus s = Undo(originals, journal.sizes); !s) return s;
  }
  // A journal cut short was being written when the run stopped: no record
  // had been touched yet.
  if (io_.Unlink(journalPath) != 0) return Failed(-1, "Cannot remove the journal");
  io_.SyncDirectory(DirectoryOf(journalPath));
  return {};
}

}  // namespace kp::payroll
