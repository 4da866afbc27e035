#include "programs/payemp/payemp.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "core/mbf.h"
#include "programs/payset/payset.h"
#include "tests/programs/payset/screen_grid.h"
#include "tests/support/scripted_service.h"
#include "tests/support/test_files.h"

namespace kp::payroll {
namespace {

using kp::test::ReadBytes;
using kp::test::ScriptedService;
using kp::test::TempDir;
using Page = std::vector<std::string>;

// Fails the Nth record write with a full disk.
class FullDisk : public PayrollIo {
 public:
  explicit FullDisk(int at) : at_(at) {}
  ssize_t WriteAt(int fd, const void* b, std::size_t n, long long o) override {
    if (++writes_ == at_) {
      errno = ENOSPC;
      return -1;
    }
    return PayrollIo::WriteAt(fd, b, n, o);
  }

 private:
  int at_;
  int writes_ = 0;
};

// The scripted service with a look at the files after each call, while the
// program waits for the answer.
class ProbedService : public ScriptedService {
 public:
  using ScriptedService::ScriptedService;
  std::function<void(const kp::test::RecordedCall&)> afterCall;
  void Call(ServiceBlock& block, std::string& text) override {
    ScriptedService::Call(block, text);
    if (afterCall) afterCall(calls.back());
  }
};

class PayempTest : public testing::Test {
 protected:
  TempDir data;
  ProbedService service{data.path()};

  void SetUp() override {
    service.Reply("7").Reply("NW").Reply("").Reply("").Reply("").Reply("8");
    Payset payset(service);
    payset.Run();
    Restart();
  }
  void Restart() {
    service.calls.clear();
    service.screen.clear();
    service.printed.clear();
  }
  void Run(PayrollIo& io = PosixPayrollIo()) {
    Payemp payemp(service, io);
    payemp.Run();
  }
  // The replies of one employee added: the number (empty: the one offered)
  // and the entries of the four pages, a field left empty keeps its value.
  void AddReplies(const std::string& number, Page personal, Page rates = {}, Page codes = {},
                  Page leave = {}) {
    service.Reply(number);
    const std::size_t sizes[] = {16, 14, 20, 7};
    Page* pages[] = {&personal, &rates, &codes, &leave};
    for (int p = 0; p < 4; ++p) {
      if (pages[p]->size() < sizes[p]) pages[p]->resize(sizes[p]);
      for (const std::string& entry : *pages[p]) service.Reply(entry);
      service.Reply("");  // no field to change
    }
    service.Reply("");  // validated
  }
  std::vector<std::uint8_t> Master() { return ReadBytes(data / "CNW88.PR1"); }
  EmployeeRecord EmployeeAt(long record) {
    if (Master().size() < static_cast<std::size_t>(record * kMasterLength)) return EmployeeRecord{};
    return EmployeeRecord(MasterBytes::From(Master().data() + (record - 1) * kMasterLength));
  }
  int InvalidSignals() const {
    return static_cast<int>(service.CallsOf(kSignalInvalidEntry).size());
  }
};

TEST_F(PayempTest, EmployeesAreAddedInNumberOrderWithTheirThreeRecords) {
  service.Reply("2").Reply("NW");
  AddReplies("20", {"Baker, Ann", "123-45-6789", "", "", "M", "", "S", "12"}, {"2500"},
             {"B", "", "", "", "", "", "", "", "", "", "150"});
  AddReplies("10", {"Adams, Bob", "", "", "", "", "", "H", "52"}, {"15.75"});
  AddReplies("", {"Cole, Cy"});  // the number offered: 21
  service.Escape().Reply("7");
  Run();
  ASSERT_EQ(Master().size(), 4u * kMasterLength);
  EXPECT_EQ(EmployeeAt(2).number(), 10);
  EXPECT_EQ(EmployeeAt(3).number(), 20);
  EXPECT_EQ(EmployeeAt(4).number(), 21);
  EXPECT_EQ(EmployeeAt(2).regularHours(), 40);   // 52 pay periods
  EXPECT_EQ(EmployeeAt(3).regularHours(), 176);  // 12
  EXPECT_EQ(EmployeeAt(4).regularHours(), 80);   // 26, as a new employee has
  EXPECT_EQ(EmployeeAt(3).rate(1), 2500.0);
  EXPECT_EQ(EmployeeAt(2).rate(1), 15.75);
  EXPECT_EQ(EmployeeAt(3).payType(), 'S');
  EXPECT_EQ(EmployeeAt(3).statusChanged(), '0');
  // Employee data and history moved with their employee.
  const std::vector<std::uint8_t> data2 = ReadBytes(data / "CNW88.PR2");
  ASSERT_EQ(data2.size(), 4u * kEmployeeDataLength);
  EXPECT_EQ(data2[2 * kEmployeeDataLength + 72], 'B');
  EXPECT_EQ(FromMbfSingle(data2.data() + 2 * kEmployeeDataLength + 74), 150.0f);
  const std::vector<std::uint8_t> history = ReadBytes(data / "CNW88.PR5");
  ASSERT_EQ(history.size(), 4u * kHistoryLength);
  EXPECT_EQ(history[kHistoryLength + 416], 1);
  EXPECT_EQ(InvalidSignals(), 0);
}

TEST_F(PayempTest, PayPeriodsGiveTheirRegularHoursWhenTheHoursAreZero) {
  struct Case {
    const char* hours;
    const char* periods;
    int expected;
  };
  const Case cases[] = {
      {"0", "52", 40}, {"0", "26", 80}, {"0", "24", 88}, {"0", "12", 176}, {"37", "52", 37}};
  int number = 1;
  service.Reply("2").Reply("NW");
  for (const Case& c : cases) {
    // Walk the first page as it stands, then set the hours and the periods.
    service.Reply(std::to_string(number++));
    for (int f = 0; f < 16; ++f) service.Reply("");
    service.Reply("9").Reply(c.hours).Reply("8").Reply(c.periods).Reply("");
    for (int f = 0; f < 14 + 20 + 7; ++f) service.Reply("");
    service.Reply("").Reply("").Reply("").Reply("");
  }
  service.Escape().Reply("7");
  Run();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(EmployeeAt(static_cast<long>(i) + 2).regularHours(), cases[i].expected) << i;
  }
}

TEST_F(PayempTest, BadEntriesAreRefusedAndAskedAgain) {
  service.Reply("2").Reply("NW");
  for (const char* bad : {"0", "32001", "1.5", "abc", "-3"}) service.Reply(bad);
  // Thirteen fields, then the refused entries' second tries, then the last
  // three fields.
  Page personal = {"Dee", "", "", "", "X",        "M",        "",         "", "25", "26",
                   "",    "", "", "", "02/30/26", "13/01/26", "02/29/24", "", "",   ""};
  // Rates: "abc" then 12.5 for rate 1, nine rates more, the exemption, table
  // 9 then 3, filing and local table.
  AddReplies("7", personal,
             {"abc", "12.5", "", "", "", "", "", "", "", "", "", "", "9", "3", "", ""},
             {"Q", "B", "", "", "", "", "", "", "", "", "",
              "",  "",  "", "", "", "", "", "", "", ""});  // Q is no code in use
  service.Escape().Reply("7");
  Run();
  // Five numbers, marital X, periods 25, two dates, one rate, table 9, code Q.
  EXPECT_EQ(InvalidSignals(), 12);
  const EmployeeRecord e = EmployeeAt(2);
  EXPECT_EQ(e.number(), 7);
  EXPECT_EQ(e.marital(), 'M');
  EXPECT_EQ(e.payPeriods(), 26);
  EXPECT_EQ(e.dateHired(), "02/29/24");
  EXPECT_EQ(e.rate(1), 12.5);
  EXPECT_EQ(e.sitTable(), 3);
}

TEST_F(PayempTest, ChangeFindsByNumberShowsNearMatchesAndSetsALeaverInactive) {
  service.Reply("2").Reply("NW");
  AddReplies("10", {"Adams"});
  AddReplies("20", {"Baker"});
  AddReplies("30", {"Cole"});
  service.Escape();
  service.Reply("3").Reply("25");  // not on file
  service.Reply("20");
  service.Reply("6").Reply("I").Reply("");  // page 1: status
  service.Reply("").Reply("").Reply("");    // the other pages
  service.Reply("");                        // validated
  service.Escape().Reply("7");
  Run();
  const std::string shown = service.Shown();
  EXPECT_NE(shown.find("Employee 25 is not on file.  Near it are:"), std::string::npos);
  EXPECT_NE(shown.find("    10  Adams"), std::string::npos);
  EXPECT_NE(shown.find("    30  Cole"), std::string::npos);
  EXPECT_EQ(EmployeeAt(3).status(), 'I');
  EXPECT_EQ(EmployeeAt(3).name().substr(0, 5), "Baker");
  EXPECT_EQ(Master().size(), 4u * kMasterLength);  // never deleted
}

// A function key (F1 "@", F2 "*") at a field is a command, not data: it is
// refused and the field asked again, in a text field too.
TEST_F(PayempTest, ACommandKeyIsNoFieldEntry) {
  service.Reply("2").Reply("NW");
  Page personal = {"@", "Adams", "*", "111-22-3333"};
  personal.resize(16 + 2);  // two entries refused
  AddReplies("10", personal);
  service.Escape();
  service.Reply("3").Reply("10");
  service.Reply("3").Reply("@").Reply("1 Main St").Reply("");  // page 1: street
  service.Reply("").Reply("").Reply("");
  service.Reply("");
  service.Escape().Reply("7");
  Run();
  EXPECT_EQ(EmployeeAt(2).name().substr(0, 6), "Adams ");
  EXPECT_EQ(EmployeeAt(2).ssn(), "111-22-3333");
  EXPECT_EQ(EmployeeAt(2).street().substr(0, 10), "1 Main St ");
  EXPECT_EQ(InvalidSignals(), 3);
}

// Without a code file no code is taken, the user is told why, and no empty
// code file is left behind.
TEST_F(PayempTest, AMissingCodeFileIsToldAndNotMade) {
  std::filesystem::remove(data / "CNW.PR4");
  service.Reply("2").Reply("NW");
  Page codes = {"B", "", ""};  // refused: ENTER at the message, then no letter
  codes.resize(20 + 2);
  AddReplies("10", {"Adams"}, {}, codes);
  service.Escape().Reply("7");
  Run();
  EXPECT_EQ(EmployeeAt(2).number(), 10);
  EXPECT_NE(service.Shown().find("CNW.PR4 holds no codes"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(data / "CNW.PR4"));
  EXPECT_EQ(InvalidSignals(), 1);
}

TEST_F(PayempTest, InquiryShowsAnEmployeeAndItsPayToDateAndChangesNothing) {
  service.Reply("2").Reply("NW");
  AddReplies("10", {"Adams"}, {"15.75"});
  service.Escape().Reply("7");
  Run();
  // Pay to date as the posting would have left it.
  std::vector<std::uint8_t> data2 = ReadBytes(data / "CNW88.PR2");
  const auto ytd = ToMbfDouble(1234.56);
  std::copy(ytd.begin(), ytd.end(), data2.begin() + kEmployeeDataLength + 16);
  kp::test::WriteBytes(data / "CNW88.PR2", data2);
  const std::vector<std::uint8_t> before = Master();
  Restart();
  service.Reply("4").Reply("NW").Reply("10");
  for (int page = 0; page < 5; ++page) service.Reply("");
  service.Escape().Reply("7");
  Run();
  const std::string shown = service.Shown();
  EXPECT_NE(shown.find("Adams"), std::string::npos);
  EXPECT_NE(shown.find("15.750"), std::string::npos);
  EXPECT_NE(shown.find("Gross Pay"), std::string::npos);
  EXPECT_NE(shown.find("1,234.56"), std::string::npos);
  EXPECT_EQ(Master(), before);
  EXPECT_EQ(ReadBytes(data / "CNW88.PR2"), data2);

  // On the pay-to-date screen the headings end where the amounts under them
  // end.
  payroll::test::GridService grid(data.path(), {});
  grid.Reply("4").Reply("NW").Reply("10");
  for (int page = 0; page < 5; ++page) grid.Reply("");
  grid.Escape().Reply("7");
  Payemp payemp(grid);
  payemp.Run();
  std::string heading, gross;
  for (const auto& screen : grid.atEntry) {
    if (screen[2].find("Month to date") == std::string::npos) continue;
    heading = screen[2];
    gross = screen[3];
  }
  std::vector<std::size_t> ends;
  for (std::size_t i = 1; i < gross.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(gross[i - 1])) && gross[i] == ' ')
      ends.push_back(i);
  }
  ASSERT_EQ(ends.size(), 3u) << gross;
  EXPECT_EQ(heading.find("Month to date") + 13, ends[0]) << heading << "\n" << gross;
  EXPECT_EQ(heading.find("Quarter to date") + 15, ends[1]) << heading << "\n" << gross;
  EXPECT_EQ(heading.find("Year to date") + 12, ends[2]) << heading << "\n" << gross;
}

// Multi-user mode: an employee another station holds is refused with a
// message and the error choice, and nothing is written.
TEST_F(PayempTest, AnEmployeeHeldByAnotherStationIsRefused) {
  service.Reply("2").Reply("NW");
  AddReplies("10", {"Adams"});
  service.Escape().Reply("7");
  Run();
  const std::vector<std::uint8_t> before = Master();
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    EmployeeFiles other(PosixPayrollIo(),
                        {(data / "CNW88.PR1").string(), (data / "CNW88.PR2").string(),
                         (data / "CNW88.PR5").string()},
                        true);
    const bool ok = bool(other.Open()) && bool(other.LockEmployee(2));
    char c = 0;
    if (write(toParent[1], ok ? "L" : "E", 1) != 1 || read(toChild[0], &c, 1) != 1) _exit(2);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  ASSERT_EQ(c, 'L');
  Restart();
  service.SetValue(kValMultiUser, "", 1);
  service.Reply("3").Reply("NW").Reply("10");
  service.Reply("");     // the message
  service.Reply("", 3);  // the error: back to the menu
  service.Reply("7");
  Run();
  ASSERT_EQ(write(toChild[1], "g", 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_NE(service.Shown().find("This employee is being changed at another station."),
            std::string::npos);
  ASSERT_FALSE(service.CallsOf(kShowRunError).empty());
  EXPECT_EQ(service.CallsOf(kShowRunError)[0].n, kErrRecordInUse);
  EXPECT_EQ(Master(), before);
}

// Whether another station could take employee record `record` now: a child
// process tries, as a second station's PAYEMP would.
bool FreeAtAnotherStation(const TempDir& data, long record) {
  const pid_t child = fork();
  if (child == 0) {
    EmployeeFiles other(PosixPayrollIo(),
                        {(data / "CNW88.PR1").string(), (data / "CNW88.PR2").string(),
                         (data / "CNW88.PR5").string()},
                        true);
    if (!other.Open()) _exit(2);
    _exit(other.LockEmployee(record) ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Multi-user mode: however a change of an employee ends (Esc, a save the
// disk refused that the user left or continued past, a save retried), the
// employee is free for the other stations as soon as the menu is back, not
// only when PAYEMP ends.
TEST_F(PayempTest, AChangeLetsGoOfTheEmployeeHoweverItEnds) {
  service.Reply("2").Reply("NW");
  AddReplies("10", {"Adams"});
  service.Escape().Reply("7");
  Run();
  struct Case {
    const char* way;
    int saveError;  // 0: Esc at the first field prompt; else the choice at the failed save
  };
  const Case cases[] = {{"Esc", 0},
                        {"refused save, menu", 3},
                        {"refused save, continue", 1},
                        {"refused save, retried", 2}};
  for (const Case& c : cases) {
    Restart();
    service.SetValue(kValMultiUser, "", 1);
    service.Reply("3").Reply("NW").Reply("10");
    if (c.saveError == 0) {
      service.Escape();
    } else {
      service.Reply("1").Reply("Adamson").Reply("");  // page 1: the name
      service.Reply("").Reply("").Reply("");          // the other pages
      service.Reply("");                              // validated
      service.Reply("");                              // the message
      service.Reply("", c.saveError);
      if (c.saveError == 2) service.Reply("");  // saved: no further employee
    }
    bool heldWhileChanged = false;
    std::vector<bool> freeAtMenu;
    service.afterCall = [&](const kp::test::RecordedCall& call) {
      if (call.code == kShowMenu) freeAtMenu.push_back(FreeAtAnotherStation(data, 2));
      if (call.code == kAskValidate || (c.saveError == 0 && call.code == kReadField))
        heldWhileChanged = heldWhileChanged || !FreeAtAnotherStation(data, 2);
    };
    service.Reply("7");
    FullDisk io(2);  // the journal is written; the first record write fails
    Run(io);
    service.afterCall = nullptr;
    EXPECT_TRUE(heldWhileChanged) << c.way;
    ASSERT_EQ(freeAtMenu.size(), 2u) << c.way;
    EXPECT_TRUE(freeAtMenu[1]) << c.way << ": still held at the menu";
    EXPECT_EQ(service.RepliesLeft(), 0u) << c.way;
  }
}

TEST_F(PayempTest, ListingAndTimeCardLabels) {
  service.Reply("2").Reply("NW");
  AddReplies("10",
             {"Adams, Bob", "111-22-3333", "1 Main St", "Austin, TX 78701", "", "", "", "", "", "",
              "", "", "03/01/25"},
             {"15.75"});
  AddReplies("20", {"Baker, Ann", "", "", "", "", "I"});
  service.Escape();
  service.Reply("5").Reply("1").Reply("6").Reply("1").Reply("7");  // each to the screen
  Run();
  const std::vector<std::string> lines = service.PrintedLines();
  auto has = [&lines](const std::string& text) {
    for (const std::string& l : lines) {
      if (l == text) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("   10 Adams, Bob                111-22-3333 A S Hourly  26   80    15.750"));
  EXPECT_TRUE(has("      1 Main St                 Austin, TX 78701          03/01/25"));
  EXPECT_TRUE(has("2 employees"));
  EXPECT_TRUE(has("Emp. No. 10       SSN 111-22-3333"));
  EXPECT_TRUE(has("Period ending ________"));
  // Labels are for active employees only.
  int labels = 0;
  for (const std::string& l : lines) labels += l.rfind("Emp. No. ", 0) == 0;
  EXPECT_EQ(labels, 1);
}

TEST_F(PayempTest, AFullDiskLeavesTheFilesAsTheyWereAndSaysSo) {
  service.Reply("2").Reply("NW");
  AddReplies("10", {"Adams"});
  service.Escape().Reply("7");
  Run();
  const std::vector<std::uint8_t> before = Master();
  Restart();
  service.Reply("2").Reply("NW");
  AddReplies("5", {"Early"});
  service.Reply("");     // the message
  service.Reply("", 3);  // the error: back to the menu
  service.Reply("7");
  FullDisk io(2);  // the journal is written; the first record write fails
  Run(io);
  EXPECT_EQ(Master(), before);
  EXPECT_NE(service.Shown().find("Nothing was changed."), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(data / "CNW88.PRJ"));
}

}  // namespace
}  // namespace kp::payroll
