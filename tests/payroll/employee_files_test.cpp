#include "payroll/employee_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

#include "core/file_layer.h"
#include "tests/payroll/payroll_fixture.h"
#include "tests/support/faulty_files.h"
#include "tests/support/test_files.h"

namespace kp::payroll {
namespace {

using kp::test::TempDir;
using test::FileSet;
using test::PathsIn;
using test::ReadFileSet;
using test::SampleEmployee;
using test::WriteEmployeeFiles;

// Stands for the process being killed at that call.
struct Killed {};

// Fails (with a full disk) or stops the Nth call that changes a file.
class FaultIo : public PayrollIo {
 public:
  enum Mode { kFail, kKill };
  FaultIo(int at, Mode mode) : at_(at), mode_(mode) {}
  int calls = 0;

  int CreateNew(const std::string& p) override { return Hit() ? -1 : PayrollIo::CreateNew(p); }
  ssize_t WriteAt(int fd, const void* b, std::size_t n, long long o) override {
    if (mode_ == kKill && calls + 1 == at_ && n > 1) {
      // Killed half way through the write: a torn record.
      PayrollIo::WriteAt(fd, b, n / 2, o);
    }
    return Hit() ? -1 : PayrollIo::WriteAt(fd, b, n, o);
  }
  int Truncate(int fd, long long s) override { return Hit() ? -1 : PayrollIo::Truncate(fd, s); }
  int Sync(int fd) override { return Hit() ? -1 : PayrollIo::Sync(fd); }
  int Unlink(const std::string& p) override { return Hit() ? -1 : PayrollIo::Unlink(p); }
  int SyncDirectory(const std::string& d) override {
    return Hit() ? -1 : PayrollIo::SyncDirectory(d);
  }

 private:
  bool Hit() {
    if (++calls != at_) return false;
    if (mode_ == kKill) throw Killed{};
    errno = ENOSPC;
    return true;
  }
  int at_;
  Mode mode_;
};

FileSet Apply(const std::filesystem::path& dir, PayrollIo& io, bool insert) {
  EmployeeFiles files(io, PathsIn(dir), false);
  EXPECT_TRUE(files.Open());
  if (insert) {
    long record = 0;
    files.Insert(SampleEmployee(15), record);
  } else {
    Employee e = files.Read(3);
    e.master.setName("Changed");
    e.data.setCode(0, {'B', 50});
    e.history.setLeave(EarningsHistory::kSickBalance, 99);
    files.Write(3, e);
  }
  return ReadFileSet(dir);
}

TEST(EmployeeFiles, ReadsWritesAndInsertsAllThreeRecordsTogether) {
  TempDir dir;
  WriteEmployeeFiles(dir.path(), {10, 20, 30});
  EmployeeFiles files(PosixPayrollIo(), PathsIn(dir.path()), false);
  ASSERT_TRUE(files.Open());
  EXPECT_EQ(files.Count(), 4);
  EXPECT_EQ(files.Find(20).found, 3);
  EXPECT_EQ(files.NextFree(), 31);

  for (int number : {5, 25, 35}) {
    long record = 0;
    ASSERT_TRUE(files.Insert(SampleEmployee(number), record)) << number;
  }
  std::vector<int> numbers;
  for (long r = 2; r <= files.Count(); ++r) {
    const Employee e = files.Read(r);
    numbers.push_back(e.master.number());
    // The employee's other two records moved with it.
    EXPECT_EQ(e.data, SampleEmployee(e.master.number()).data) << r;
    EXPECT_EQ(e.history, SampleEmployee(e.master.number()).history) << r;
  }
  EXPECT_EQ(numbers, (std::vector<int>{5, 10, 20, 25, 30, 35}));
  long record = 0;
  EXPECT_FALSE(files.Insert(SampleEmployee(25), record));  // on file already
  EXPECT_FALSE(std::filesystem::exists(PathsIn(dir.path()).Journal()));
}

// Every call that changes a file fails once, in turn: the three files are as
// they were, with no journal left; or the change is whole.
TEST(EmployeeFiles, AFailureAtAnyWriteLeavesThePreviousRecords) {
  for (bool insert : {false, true}) {
    TempDir reference;
    WriteEmployeeFiles(reference.path(), {10, 20, 30});
    const FileSet before = ReadFileSet(reference.path());
    FaultIo counter(0, FaultIo::kFail);
    const FileSet after = Apply(reference.path(), counter, insert);
    ASSERT_NE(before, after);
    ASSERT_GT(counter.calls, 5);
    for (int at = 1; at <= counter.calls; ++at) {
      TempDir dir;
      WriteEmployeeFiles(dir.path(), {10, 20, 30});
      FaultIo io(at, FaultIo::kFail);
      const FileSet got = Apply(dir.path(), io, insert);
      EXPECT_TRUE(got == before || got == after) << "insert " << insert << " call " << at;
      // Only the last call (the directory sync after the journal is gone)
      // comes after the change is whole.
      if (at < counter.calls) {
        EXPECT_EQ(got, before) << "insert " << insert << " call " << at;
      }
      EXPECT_FALSE(std::filesystem::exists(PathsIn(dir.path()).Journal())) << at;
    }
  }
}

// Killed at any call (a write torn half way): the next open puts the
// previous records back, or finds the change whole.
TEST(EmployeeFiles, AKillAtAnyWriteIsPutRightByTheNextOpen) {
  for (bool insert : {false, true}) {
    TempDir reference;
    WriteEmployeeFiles(reference.path(), {10, 20, 30});
    const FileSet before = ReadFileSet(reference.path());
    FaultIo counter(0, FaultIo::kKill);
    const FileSet after = Apply(reference.path(), counter, insert);
    for (int at = 1; at <= counter.calls; ++at) {
      TempDir dir;
      WriteEmployeeFiles(dir.path(), {10, 20, 30});
      FaultIo io(at, FaultIo::kKill);
      EXPECT_THROW(Apply(dir.path(), io, insert), Killed) << at;
      EmployeeFiles reopened(PosixPayrollIo(), PathsIn(dir.path()), false);
      ASSERT_TRUE(reopened.Open()) << at;
      reopened.Close();
      const FileSet got = ReadFileSet(dir.path());
      EXPECT_TRUE(got == before || got == after) << "insert " << insert << " call " << at;
      if (at < counter.calls - 1) {
        EXPECT_EQ(got, before) << "insert " << insert << " call " << at;
      }
      EXPECT_FALSE(std::filesystem::exists(PathsIn(dir.path()).Journal())) << at;
    }
  }
}

// The same change through the file layer's seam, which sees every call (the
// opens, reads and locks too), in multi-user mode: failed at each call once,
// failed from each call on (a disk that stays bad), or killed there for
// real. The next open finds the records as they were or the change whole,
// and the folder holds the three files and nothing else.
class EmployeeChangeSweep : public ::testing::TestWithParam<bool> {
 protected:
  static void Change(const std::filesystem::path& dir, bool insert) {
    try {
      ChangeOrThrow(dir, insert);
    } catch (const FileError&) {
      // A read that failed stopped it (no error handler is in force).
    }
  }
  static void ChangeOrThrow(const std::filesystem::path& dir, bool insert) {
    EmployeeFiles files(PosixPayrollIo(), PathsIn(dir), true);
    if (!files.Open()) return;
    if (insert) {
      long record = 0;
      files.Insert(SampleEmployee(15), record);
      return;
    }
    if (!files.LockEmployee(3)) return;
    Employee e = files.Read(3);
    e.master.setName("Changed");
    e.data.setCode(0, {'B', 50});
    e.history.setLeave(EarningsHistory::kSickBalance, 99);
    files.Write(3, e);
  }
  void SetUp() override {
    TempDir reference;
    WriteEmployeeFiles(reference.path(), {10, 20, 30});
    before_ = ReadFileSet(reference.path());
    names_ = Names(reference.path());
    kp::test::FaultyFiles counter;
    {
      const UseFileSystem use(counter);
      Change(reference.path(), GetParam());
    }
    calls_ = counter.calls();
    after_ = ReadFileSet(reference.path());
    ASSERT_NE(before_, after_);
    ASSERT_GT(calls_, 10);
  }
  static std::vector<std::string> Names(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  void ExpectNextOpenSound(const std::filesystem::path& dir, const std::string& what) {
    EmployeeFiles next(PosixPayrollIo(), PathsIn(dir), true);
    ASSERT_TRUE(next.Open()) << what;
    next.Close();
    const FileSet got = ReadFileSet(dir);
    EXPECT_TRUE(got == before_ || got == after_) << what;
    EXPECT_EQ(Names(dir), names_) << what;
  }

  FileSet before_, after_;
  std::vector<std::string> names_;
  long calls_ = 0;
};

TEST_P(EmployeeChangeSweep, AFailureOnceOrFromThereOnLeavesTheOldRecordsOrTheNew) {
  for (const bool sticky : {false, true}) {
    for (long n = 1; n <= calls_; ++n) {
      TempDir dir;
      WriteEmployeeFiles(dir.path(), {10, 20, 30});
      kp::test::FaultyFiles faults;
      faults.FailAt(n, n % 2 == 1 ? ENOSPC : EIO, sticky);
      {
        const UseFileSystem use(faults);
        Change(dir.path(), GetParam());
      }
      EXPECT_GT(faults.failures(), 0) << n;
      ExpectNextOpenSound(dir.path(),
                          "sticky " + std::to_string(sticky) + " call " + std::to_string(n));
    }
  }
}

TEST_P(EmployeeChangeSweep, AKillAtAnyCallIsPutRightByTheNextOpen) {
  for (long n = 1; n <= calls_; ++n) {
    TempDir dir;
    WriteEmployeeFiles(dir.path(), {10, 20, 30});
    const int status = kp::test::RunInChild([&] {
      kp::test::FaultyFiles faults;
      faults.KillAt(n);
      const UseFileSystem use(faults);
      Change(dir.path(), GetParam());
    });
    EXPECT_EQ(status, kp::test::FaultyFiles::kKilled) << n;
    ExpectNextOpenSound(dir.path(), "call " + std::to_string(n));
  }
}

INSTANTIATE_TEST_SUITE_P(WriteAndInsert, EmployeeChangeSweep, ::testing::Bool());

// A read that fails during an insert is not taken for a blank record: the
// insert stops with the error, and the hold on all the employees is let go.
TEST(EmployeeFiles, AReadFailingDuringAnInsertStopsItAndReleasesTheEmployees) {
  TempDir dir;
  WriteEmployeeFiles(dir.path(), {10, 20, 30});
  const FileSet before = ReadFileSet(dir.path());
  EmployeeFiles files(PosixPayrollIo(), PathsIn(dir.path()), true);
  ASSERT_TRUE(files.Open());
  kp::test::FaultyFiles faults;
  faults.CountOnly({"read"});
  faults.FailAt(1, EIO);
  {
    const UseFileSystem use(faults);
    long record = 0;
    EXPECT_THROW(files.Insert(SampleEmployee(15), record), FileError);
  }
  EXPECT_EQ(ReadFileSet(dir.path()), before);
  // Another station may take employee 10 (record 2) at once.
  File other;
  ASSERT_EQ(other.TryOpen(PathsIn(dir.path()).master, OpenMode::kReadWrite), 0);
  EXPECT_EQ(other.TryLock(LockMode::kExclusive, kMasterLength, kMasterLength, false), 0);
}

// Links planted at the three files or at the journal: the change is refused
// with a message, and nothing outside the folder is written.
TEST(EmployeeFiles, LinksPlantedAtTheFilesOrTheJournalAreNeverFollowed) {
  TempDir outsideDir;
  const std::filesystem::path outside = outsideDir / "outside";
  for (int which = 0; which < 4; ++which) {
    TempDir dir;
    WriteEmployeeFiles(dir.path(), {10, 20, 30});
    const EmployeePaths p = PathsIn(dir.path());
    const std::string target = which == 0   ? p.master
                               : which == 1 ? p.data
                               : which == 2 ? p.history
                                            : p.Journal();
    // The file moved outside, a link in its place (at the journal's name,
    // a link to bytes that begin like a journal).
    if (which < 3) {
      std::filesystem::rename(target, outside);
    } else {
      kp::test::WriteBytes(outside, {'K', 'P', 'P', 'R'});
    }
    const auto outsideBytes = kp::test::ReadBytes(outside);
    std::filesystem::create_symlink(outside, target);
    EmployeeFiles files(PosixPayrollIo(), p, false);
    const FileStatus opened = files.Open();
    EXPECT_FALSE(opened) << which;
    EXPECT_FALSE(opened.message.empty()) << which;
    if (opened) {
      long record = 0;
      files.Insert(SampleEmployee(15), record);
    }
    files.Close();
    EXPECT_EQ(kp::test::ReadBytes(outside), outsideBytes) << which;
    EXPECT_TRUE(std::filesystem::is_symlink(target)) << which;
    std::filesystem::remove(outside);
  }
}

// A link planted at the journal's name after the files were opened: the
// journal is created exclusively, so the change fails before any record is
// touched and the link's target is left alone.
TEST(EmployeeFiles, AJournalNameTakenByALinkStopsTheChangeBeforeAnyRecord) {
  TempDir outsideDir;
  const std::filesystem::path outside = outsideDir / "outside";
  kp::test::WriteText(outside, "outside");
  TempDir dir;
  WriteEmployeeFiles(dir.path(), {10, 20, 30});
  const FileSet before = ReadFileSet(dir.path());
  EmployeeFiles files(PosixPayrollIo(), PathsIn(dir.path()), false);
  ASSERT_TRUE(files.Open());
  std::filesystem::create_symlink(outside, PathsIn(dir.path()).Journal());
  long record = 0;
  EXPECT_FALSE(files.Insert(SampleEmployee(15), record));
  EXPECT_EQ(ReadFileSet(dir.path()), before);
  EXPECT_EQ(kp::test::ReadText(outside), "outside");
  EXPECT_TRUE(std::filesystem::is_symlink(PathsIn(dir.path()).Journal()));
}

TEST(EmployeeFiles, DamagedFilesAreReportedAndLeftAsTheyAre) {
  struct Case {
    const char* what;
    void (*damage)(const EmployeePaths&);
  };
  const Case cases[] = {
      {"master shorter than a record",
       [](const EmployeePaths& p) {
         kp::test::WriteBytes(p.master, std::vector<std::uint8_t>(100, 'x'));
       }},
      {"record 1 an employee",
       [](const EmployeePaths& p) {
         const Employee e = SampleEmployee(4);
         kp::test::WriteBytes(p.master, {e.master.bytes.begin(), e.master.bytes.end()});
       }},
      {"employee data not whole records",
       [](const EmployeePaths& p) {
         auto b = kp::test::ReadBytes(p.data);
         b.resize(b.size() + 10, 0);
         kp::test::WriteBytes(p.data, b);
       }},
      {"history missing", [](const EmployeePaths& p) { std::filesystem::remove(p.history); }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteEmployeeFiles(dir.path(), {10});
    c.damage(PathsIn(dir.path()));
    const auto master = kp::test::ReadBytes(PathsIn(dir.path()).master);
    EmployeeFiles files(PosixPayrollIo(), PathsIn(dir.path()), false);
    const FileStatus s = files.Open();
    EXPECT_FALSE(s) << c.what;
    EXPECT_FALSE(s.message.empty()) << c.what;
    EXPECT_EQ(kp::test::ReadBytes(PathsIn(dir.path()).master), master) << c.what;
  }
}

TEST(EmployeeFiles, AJournalCutShortIsRemovedAndTouchesNothing) {
  TempDir dir;
  WriteEmployeeFiles(dir.path(), {10, 20});
  const FileSet before = ReadFileSet(dir.path());
  kp::test::WriteBytes(PathsIn(dir.path()).Journal(), {'K', 'P', 'P', 'R'});
  EmployeeFiles files(PosixPayrollIo(), PathsIn(dir.path()), false);
  ASSERT_TRUE(files.Open());
  EXPECT_FALSE(std::filesystem::exists(PathsIn(dir.path()).Journal()));
  EXPECT_EQ(ReadFileSet(dir.path()), before);
}

// Two stations (two processes) on one client in multi-user mode.
TEST(EmployeeFiles, TwoStationsNeverOverwriteEachOthersEmployees) {
  TempDir dir;
  WriteEmployeeFiles(dir.path(), {10, 20, 30});
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Station 2: holds employee 20, then inserts employee 25.
    char c = 0;
    EmployeeFiles files(PosixPayrollIo(), PathsIn(dir.path()), true);
    bool ok = bool(files.Open()) && bool(files.LockEmployee(3));
    if (write(toParent[1], ok ? "L" : "E", 1) != 1) _exit(2);
    if (read(toChild[0], &c, 1) != 1) _exit(2);
    files.UnlockEmployee();
    long record = 0;
    ok = ok && bool(files.Insert(SampleEmployee(25), record)) && record == 4;
    if (write(toParent[1], ok ? "I" : "E", 1) != 1) _exit(2);
    if (read(toChild[0], &c, 1) != 1) _exit(2);
    _exit(ok ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  ASSERT_EQ(c, 'L');
  EmployeeFiles files(PosixPayrollIo(), PathsIn(dir.path()), true);
  ASSERT_TRUE(files.Open());
  // The held employee is refused, and so is an insert (it would move it);
  // another employee may be changed.
  const FileStatus held = files.LockEmployee(3);
  EXPECT_FALSE(held);
  EXPECT_EQ(held.error, kErrRecordInUse);
  long record = 0;
  EXPECT_FALSE(files.Insert(SampleEmployee(5), record));
  ASSERT_TRUE(files.LockEmployee(4));
  Employee e = files.Read(4);
  e.master.setName("Changed by station 1");
  ASSERT_TRUE(files.Write(4, e));
  files.UnlockEmployee();

  ASSERT_EQ(write(toChild[1], "g", 1), 1);
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  EXPECT_EQ(c, 'I');
  // Station 2's insert is seen here at once, with station 1's change moved
  // along with its record.
  EXPECT_EQ(files.Count(), 5);
  EXPECT_EQ(files.Find(25).found, 4);
  const Employee moved = files.Read(files.Find(30).found);
  EXPECT_EQ(moved.master.name().substr(0, 20), "Changed by station 1");
  ASSERT_EQ(write(toChild[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace kp::payroll
