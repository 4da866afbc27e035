/*
 * Checks the FINCUS report computation, both as single passes over a report in memory and as the
 * whole program driven by scripted replies. Amounts flow from the chart into the source lines, on
 * into totals and pointers, and then into percentages. Replies are queued before Run in the order
 * the program asks for them, and the report is read back from disk afterwards. The later tests
 * turn to the file itself: the lock that keeps other stations out, and a write-back that is made
 * to fail or die at one file call after another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include "core/frame.h"
#include "programs/fincus/computation.h"
#include "programs/fincus/fincus.h"
#include "programs/fincus/write_back.h"
#include "tests/programs/fincus/fincus_fixture.h"
#include "tests/support/faulty_files.h"

namespace kp::test {
namespace {

// An amount for the current period beside the one for the year to date. Both default to zero,
// which is also what a range matching no account must give.
struct Pair {
  double current = 0;
  double ytd = 0;
};
Pair operator+(Pair a, Pair b) { return {a.current + b.current, a.ytd + b.ytd}; }

class ComputeTest : public FincusTest {
 protected:
  ComputeTest() {
    WriteChart({{"1010", 1, 500, 12000, "Cash in bank"},
                {"1200", 3, 250, 4000},
                {"1500", 23, 0, 8000},
                {"4010", 50, -3000, -36000, "Sales"},
                {"4020", 51, -1000, -9000},
                {"5010", 55, 1800, 20000},
                {"6100", 64, 600, 7200, "Rent"},
                {"6200", 65, 200, 2400},
                {"6300", 66, 0.004, 0.004}});
    WriteFielding({Format(0, 40, "$$#####,###.##", 56, "###.#", 0, "", 0, "")});
  }

  // Adds up the expected figures from the chart rows, apart from the code under test, so they
  // follow any change to the chart table. A row's change is the current amount and its balance the
  // year to date.
  Pair Sum(const std::function<bool(const Account&)>& take) const {
    Pair p;
    for (const Account& a : accounts) {
      if (take(a)) p = p + Pair{a.change, a.balance};
    }
    return p;
  }
  Pair Of(const std::string& number) const {
    return Sum([&](const Account& a) { return a.number == number; });
  }

  // The comparison allows for the last few bits, by which sums of the same amounts may differ when
  // they are added in another order.
  static void ExpectAmounts(const CustomRecord& r, Pair want, const std::string& what) {
    EXPECT_DOUBLE_EQ(r.currentAmount(), want.current) << what;
    EXPECT_DOUBLE_EQ(r.ytdAmount(), want.ytd) << what;
  }
  // The expected percentage drops the sign and is 0 when either side is below 0.005, which also
  // keeps a zero base out of the division. It is narrowed to float because the tests compare it
  // exactly with the record's figure.
  static float Percent(double amount, double base) {
    if (std::fabs(amount) < 0.005 || std::fabs(base) < 0.005) return 0.0f;
    return static_cast<float>(std::fabs(amount / base * 100));
  }

  // The report of the tests: two pages, every kind of amount line.
  std::vector<CustomRecord> TwoPages() {
    CustomRecord stored = Line(1, 11, kLineStored, "Stored*kept", "", 1);
    stored.SetAmounts(100, 200);
    // Four marker bytes at offset 150, behind the computed figures, which the computation has to
    // carry through unchanged.
    std::copy_n("WXYZ", 4, stored.bytes.begin() + 150);
    CustomRecord input = Line(1, 12, kLineInput, "Input line*", "", 1);
    input.SetAmounts(7, 8);
    return {Line(1, 0, kLineHeading, "Test*", "", 80),
            Line(1, 2, kLineStatementRange, "Sales*", "50-54", 1, 100),
            Line(1, 3, kLineAccountRange, "Cost of sales*", "5000-5999", 1, 2),
            Line(1, 4, kLineTotal1, "Gross profit", "", 1, 2),
            Line(1, 5, kLineStatementRange, "Expenses*", "60-69,64", 1),
            Line(1, 6, kLineAccountRange, "Rent twice*", "6000-6999,6100", 1),
            Line(1, 7, kLineAccount, "", "4010", 1),
            Line(1, 8, kLineAccount, "whatever", "9999", 1, 2),
            Line(1, 9, kLineTotal2, "Level two", "", 1),
            Line(1, 10, kLinePointer, "Cash (page 2)*", "2,3", 1),
            stored,
            input,
            Line(1, 13, kLineTotal3, "Level three", "", 1),
            Line(1, 14, kLineAccount, "", "6300", 1, 2),
            Line(2, 0, kLineHeading, "Page two*", "", 80),
            Line(2, 3, kLineAccount, "", "1010", 1),
            Line(2, 4, kLinePointer, "Level two of page 1*", "1,9", 1),
            Line(2, 5, kLineTotal1, "Page two total", "", 1)};
  }
};

TEST_F(ComputeTest, EveryPassAgainstTheChart) {
  const std::vector<CustomRecord> written = TwoPages();
  WriteReport(written);
  ComputeReplies();
  EndReplies();
  Run();
  const CustomReport r = ReadReport();
  ASSERT_EQ(r.RecordCount(), 18);
  const auto rec = [&](long n) -> const CustomRecord& { return r.Record(n); };

  const Pair sales = Sum([](const Account& a) { return a.line >= 50 && a.line <= 54; });
  const Pair cost = Sum([](const Account& a) { return a.number >= "5000" && a.number <= "5999"; });
  const Pair expenses =
      Sum([](const Account& a) { return a.line >= 60 && a.line <= 69; });  // 64 once
  const Pair rentTwice =
      Sum([](const Account& a) { return a.number >= "6000" && a.number <= "6999"; }) + Of("6100");
  // For the current period gross is -4000 + 1800 = -2200. A total line is not added again into a
  // higher total: level 2 is -2200 + 800.004 + 1400.004 - 3000 = -2999.992, and level 3 goes on
  // from there with 500, 100 and 7 to -2392.992.
  const Pair gross = sales + cost;
  const Pair level2 = gross + expenses + rentTwice + Of("4010");
  const Pair level3 = level2 + Of("1010") + Pair{100, 200} + Pair{7, 8};
  // Level 1 starts again after the level 3 total in record 13 and passes the page heading without
  // a reset: 0.004 + 500 - 2999.992 = -2499.988.
  const Pair pageTwo = Of("6300") + Of("1010") + level2;

  ExpectAmounts(rec(2), sales, "statement-line range");
  ExpectAmounts(rec(3), cost, "account range");
  ExpectAmounts(rec(4), gross, "level 1");
  ExpectAmounts(rec(5), expenses, "statement line in two ranges counts once");
  ExpectAmounts(rec(6), rentTwice, "account in two ranges counts twice");
  ExpectAmounts(rec(7), Of("4010"), "account line");
  // An account line takes its description from the chart, with " *" after the name. An account the
  // chart lacks loses even the text it had and keeps the asterisk alone.
  EXPECT_EQ(rec(7).description(), Field("Sales *", 40));
  ExpectAmounts(rec(8), {}, "missing account");
  EXPECT_EQ(rec(8).description(), Field("*", 40));
  ExpectAmounts(rec(9), level2, "level 2");
  ExpectAmounts(rec(10), Of("1010"), "pointer to page 2");
  ExpectAmounts(rec(13), level3, "level 3 takes the pointer after the second totals pass");
  ExpectAmounts(rec(17), level2, "pointer to a total");
  ExpectAmounts(rec(18), pageTwo, "level 1 runs on across pages");
  EXPECT_EQ(rec(4).description(), Field("Gross profit *", 40));

  EXPECT_EQ(rec(2).currentPercent(), 100.0f);
  EXPECT_EQ(rec(2).ytdPercent(), 100.0f);
  // Cost of 1800 against sales of -4000 is 45 percent for the current period.
  EXPECT_EQ(rec(3).currentPercent(), Percent(cost.current, sales.current));
  EXPECT_EQ(rec(3).ytdPercent(), Percent(cost.ytd, sales.ytd));
  EXPECT_EQ(rec(4).currentPercent(), Percent(gross.current, sales.current));
  EXPECT_EQ(rec(8).currentPercent(), 0.0f);
  EXPECT_EQ(rec(14).currentPercent(), 0.0f);  // 0.004 is below 0.005
  EXPECT_EQ(rec(14).ytdPercent(), 0.0f);

  // What the computation does not set is as it was written.
  EXPECT_EQ(rec(11).bytes, written[10].bytes);
  EXPECT_EQ(rec(12).bytes, written[11].bytes);
  EXPECT_EQ(rec(1).bytes, written[0].bytes);
  // The bytes left out, 3 to 42 and 126 to 149, hold the description and the computed figures. A
  // record may change nowhere else.
  for (long i = 1; i <= 18; ++i) {
    EXPECT_TRUE(
        std::equal(rec(i).bytes.begin(), rec(i).bytes.begin() + 3, written[i - 1].bytes.begin()));
    EXPECT_TRUE(std::equal(rec(i).bytes.begin() + 43, rec(i).bytes.begin() + 126,
                           written[i - 1].bytes.begin() + 43))
        << "record " << i;
    EXPECT_TRUE(std::equal(rec(i).bytes.begin() + 150, rec(i).bytes.end(),
                           written[i - 1].bytes.begin() + 150));
  }
}

TEST_F(ComputeTest, TotalsOnLevelsAndPointersInOrder) {
  // Type 3 (100), type 3 (50), type 6, type 3 (30), type 7: 150 and 180.
  // The first pointer names the second, which holds 5 before the pass.
  WriteChart({{"1000", 1, 100, 100}, {"2000", 2, 50, 50}, {"3000", 3, 30, 30}});
  CustomRecord later = Line(1, 7, kLinePointer, "", "1,1", 1);
  later.SetAmounts(5, 5);
  WriteReport({Line(1, 0, kLineHeading), Line(1, 1, kLineAccount, "", "1000"),
               Line(1, 2, kLineAccount, "", "2000"), Line(1, 3, kLineTotal1),
               Line(1, 4, kLineAccount, "", "3000"), Line(1, 5, kLineTotal2),
               Line(1, 6, kLinePointer, "", "1,7"), later, Line(1, 8, kLinePointer, "", "0,5")});
  ComputeReplies();
  EndReplies();
  Run();
  const CustomReport r = ReadReport();
  EXPECT_EQ(r.Record(4).currentAmount(), 150);
  EXPECT_EQ(r.Record(6).currentAmount(), 180);
  EXPECT_EQ(r.Record(7).currentAmount(), 5);  // what line 7 held before the pointer pass
  EXPECT_EQ(r.Record(8).currentAmount(), 100);
  EXPECT_EQ(r.Record(9).currentAmount(), 0);  // page 0: left as it is
}

TEST_F(ComputeTest, PercentageOfANegativeAmountIsPositive) {
  CustomReport report;
  CustomRecord base = Line(1, 1, kLineStored);
  // -40 against 200 gives 20, not -20. For the year, 300 against 0.004 gives 0 rather than a huge
  // figure. The last line is given no amounts, yet as its own base it shows 100.
  base.SetAmounts(200, 0.004);
  CustomRecord part = Line(1, 2, kLineStored, "", "", 0, 1);
  part.SetAmounts(-40, 300);
  CustomRecord self = Line(1, 3, kLineStored, "", "", 0, 100);
  report.records = {Line(1, 0, kLineHeading), base, part, self};
  // The tables are built after the last record is in place and before a pass runs, an order each
  // of the in-memory tests keeps.
  report.BuildTables();
  PercentagePass(report);
  EXPECT_EQ(report.Record(3).currentPercent(), 20.0f);
  EXPECT_EQ(report.Record(3).ytdPercent(), 0.0f);  // the base is below 0.005
  EXPECT_EQ(report.Record(4).currentPercent(), 100.0f);
  EXPECT_EQ(report.Record(4).ytdPercent(), 100.0f);
}

TEST_F(ComputeTest, MalformedRangesComputeByTheRules) {
  Chart chart = ReadChart(ReadBytes(data / "CAB0388.GL1")).chart;
  const AccountTables tables = AccountTables::FromChart(EncodeChart(chart));
  std::string sixteen;
  for (int i = 1; i <= 16; ++i) sixteen += "5" + std::to_string(i) + ",";
  sixteen += "51";  // the 16th and 17th ranges are ignored
  struct Case {
    int type;
    std::string parameter;
    Pair want;
  };
  // An empty Pair stands for a range that gives zero and no error. In the last case the asterisk
  // ends the parameter: 4010 counts three times, for -9000, and the 4020 behind it not at all.
  const std::vector<Case> cases = {
      {kLineAccountRange, "6999-6000", {}},  // reversed: nothing
      {kLineStatementRange, "59-50", {}},
      {kLineAccountRange, "9000-9999", {}},  // beyond the chart
      {kLineAccountRange, "0000-ZZZZ", Sum([](const Account&) { return true; })},
      {kLineStatementRange, "0-99,50", Sum([](const Account&) { return true; })},
      {kLineStatementRange, sixteen,
       Sum([](const Account& a) { return a.line >= 51 && a.line <= 59; })},
      {kLineAccountRange, "4010,4010,4010*4020", Pair{Of("4010").current * 3, Of("4010").ytd * 3}},
  };
  for (const Case& c : cases) {
    CustomReport report;
    report.records = {Line(1, 0, kLineHeading), Line(1, 1, c.type, "", c.parameter)};
    report.BuildTables();
    SourcePass(report, tables);
    ExpectAmounts(report.Record(2), c.want, c.parameter);
  }
}

TEST_F(ComputeTest, PointersInALoopAndReportsBeyondAThousandLines) {
  CustomReport report;
  CustomRecord a = Line(1, 1, kLinePointer, "", "1,2");
  a.SetAmounts(1, 1);
  CustomRecord b = Line(1, 2, kLinePointer, "", "1,1");
  b.SetAmounts(2, 2);
  report.records = {Line(1, 0, kLineHeading), a, b};
  for (int i = 0; i < 1500; ++i) {
    CustomRecord s = Line(2, 1, kLineStored);
    s.SetAmounts(1, 2);
    report.records.push_back(s);
  }
  report.records.push_back(Line(2, 2, kLineTotal1));
  report.BuildTables();
  ComputeAll(report, AccountTables::FromChart(ReadBytes(data / "CAB0388.GL1")));
  // One pointer round: the first takes what the second held, the second
  // what the first holds then.
  EXPECT_EQ(report.Record(2).currentAmount(), 2);
  EXPECT_EQ(report.Record(3).currentAmount(), 2);
  EXPECT_EQ(report.lineCount, 1504);
  EXPECT_EQ(report.Record(1504).currentAmount(), 2 + 2 + 1500);
  EXPECT_EQ(report.Record(1504).ytdAmount(), 2 + 2 + 3000);
}

TEST_F(ComputeTest, InputLinesAskedVerifiedAndRedone) {
  WriteReport(TwoPages());
  // Every input line asked (cents typed), then verified.
  ComputeReplies("Y", "Y");
  // The amounts are typed in cents, so 150000 is shown as $1,500.00 and -2500 as $25.00-. The
  // blank reply accepts them.
  kv.Reply("150000").Reply("-2500").Reply("");
  // Verified only, redone with F1: FINCUS reads the leading number alone.
  kv.Reply("2").Reply("").Reply("Y").Reply("N");
  // F1 arrives as "@" and has the amounts asked for again. "2500-" is read up to its minus and
  // gives 25.00, while "1E2" is a whole number in itself, 100 cents or 1.00.
  kv.Reply("@").Reply("2500-").Reply("1E2").Reply("");
  EndReplies();
  Run();
  const CustomReport r = ReadReport();
  EXPECT_DOUBLE_EQ(r.Record(12).currentAmount(), 25.00);
  EXPECT_DOUBLE_EQ(r.Record(12).ytdAmount(), 1.00);
  const std::string shown = kv.Shown();
  // The description keeps its full width of 40 on the screen, here 11 characters and 29 blanks.
  EXPECT_NE(shown.find("Input line*" + std::string(29, ' ') + " ?"), std::string::npos);
  EXPECT_NE(shown.find("Please Verify The Following Input Data :"), std::string::npos);
  EXPECT_NE(shown.find("     $1,500.00         $25.00-"), std::string::npos);
  // A minus in front is part of the leading number, unlike the one behind it in "2500-".
  EXPECT_EQ(Fincus::ReplyValue("-2500"), -2500);
}

TEST_F(ComputeTest, EscDuringInputLeavesTheFileAsItWas) {
  WriteReport(TwoPages());
  const auto before = ReportBytes();
  ComputeReplies("Y", "Y");
  // One amount is already taken when Esc comes at the second, so an unchanged file shows that
  // input is not written piece by piece.
  kv.Reply("150000");
  kv.Escape();
  EndReplies();
  Run();
  EXPECT_EQ(ReportBytes(), before);
}

TEST_F(ComputeTest, BypassWritesNothingAndPrintsAtOnce) {
  WriteReport(TwoPages());
  const auto before = ReportBytes();
  // The bypass (F2 comes as "*"), then printing with no computation asked.
  kv.Reply("2").Reply("AB").Reply("*");
  kv.Reply("3").Reply("Y").Reply("1");
  EndReplies();
  Run();
  EXPECT_EQ(ReportBytes(), before);
  // An unchanged file would also fit a run that did nothing, so printed lines are asked for as
  // well.
  EXPECT_FALSE(kv.PrintedLines().empty());
}

TEST_F(ComputeTest, TooLargeATotalStopsWithTheRecordAndWritesNothing) {
  CustomRecord big = Line(1, 1, kLineStored);
  // One such amount can be stored, but the total of two, 2e38, is refused. The heading and the two
  // stored lines are records 1 to 3, so the message names record 4.
  big.SetAmounts(1e38, 0);
  WriteReport({Line(1, 0, kLineHeading), big, big, Line(1, 3, kLineTotal1, "Total")});
  const auto before = ReportBytes();
  ComputeReplies();
  kv.Reply("");  // the message's prompt
  EndReplies();
  Run();
  EXPECT_EQ(ReportBytes(), before);
  EXPECT_NE(kv.Shown().find("record 4 (page 1, line 3): an amount is too large"),
            std::string::npos);
}

TEST_F(ComputeTest, ASecondStationIsToldAndWaitsItsTurn) {
  WriteReport(TwoPages());
  const auto before = ReportBytes();
  // Plays the other station. The lock lasts as long as this object, so it is held through the
  // whole run.
  FileLock other;
  ASSERT_EQ(other.TryLock(data / "CAB.GL5"), FileLock::Result::kLocked);
  ComputeReplies();
  kv.Reply("");
  EndReplies();
  Run();
  EXPECT_EQ(ReportBytes(), before);
  EXPECT_NE(kv.Shown().find("is being computed at another station"), std::string::npos);
}

// The report file replaced by another station between the open and the lock:
// the lock taken is on the file the name holds now, not on the old one.
TEST(ReportLock, AFileReplacedWhileTheLockIsTakenIsLockedAnew) {
  TempDir dir;
  const std::filesystem::path path = dir / "CAB.GL5";
  WriteBytes(path, std::vector<std::uint8_t>(154, 'o'));
  // The child replaces the file after 100 ms, while the parent's slowed lock call takes 400 ms. By
  // then the parent has the old file open but not yet locked.
  const pid_t replacer = fork();
  ASSERT_GE(replacer, 0);
  if (replacer == 0) {
    usleep(100 * 1000);
    ReplaceFile(path, std::vector<std::uint8_t>(154, 'n'));
    // Ends the child at once, without running the exit handlers or flushing the buffered output it
    // inherited from the test process.
    _exit(0);
  }
  FaultyFiles slow;        // outlives the lock, whose file was opened on it
  slow.Slow("lock", 400);  // the replacement lands between the open and the lock
  FileLock lock;
  {
    const UseFileSystem use(slow);
    ASSERT_EQ(lock.TryLock(path), FileLock::Result::kLocked);
  }
  int status = 0;
  // Waiting for the child makes sure the replacement is complete before the bytes are compared.
  ASSERT_EQ(waitpid(replacer, &status, 0), replacer);
  ASSERT_EQ(ReadBytes(path), std::vector<std::uint8_t>(154, 'n'));
  FileLock other;
  // This attempt opens the name afresh and so meets the new file. A first lock still sitting on
  // the old file would not hold it off.
  EXPECT_EQ(other.TryLock(path), FileLock::Result::kBusy);
}

TEST_F(ComputeTest, MissingReportFileIsReportedAndTheEmptyFileRemoved) {
  kv.Reply("2").Reply("AB").Reply("").Reply("");
  EndReplies();
  Run();
  // An empty file left under this name would make a missing report look like one that exists.
  EXPECT_FALSE(std::filesystem::exists(data / "CAB.GL5"));
  const std::string shown = kv.Shown();
  EXPECT_NE(shown.find(">>> The report file with designation 'AB' is not in the Data path A:"),
            std::string::npos);
  EXPECT_NE(shown.find("There are no reports on file to print for client :"), std::string::npos);
}

TEST_F(ComputeTest, MissingFieldingFileIsReported) {
  // The constructor wrote this file. With a report in place, the fielding is the one thing the run
  // lacks.
  std::filesystem::remove(data / "FIELDING.GL5");
  WriteReport(TwoPages());
  kv.Reply("1").Reply("AB").Reply("");
  EndReplies();
  Run();
  EXPECT_FALSE(std::filesystem::exists(data / "FIELDING.GL5"));
  EXPECT_NE(kv.Shown().find(">>> The FIELDING.GL5 file is not in the data path A:"),
            std::string::npos);
}

// The write-back through the file layer: a failure or a kill at any call of
// a whole computation leaves the report file as it was or wholly computed,
// and nothing beside it once the next computation has run.
class WriteBackSweep : public ComputeTest {
 protected:
  // One undisturbed computation sets the measure for the sweeps: the report before and after it,
  // and its number of file calls. The sweeps count on later runs making the same calls in the same
  // order, so that call n is the same step each time.
  WriteBackSweep() {
    WriteReport(TwoPages());
    old_ = ReportBytes();
    FaultyFiles counter;
    {
      const UseFileSystem use(counter);
      const auto s = Station();
      Compute(*s);
    }
    calls_ = counter.calls();
    new_ = ReportBytes();
    const auto& log = counter.log();
    // Calls count from 1 and the log from 0, hence the + 1. With no lock in the log the result
    // would lie past the last call, which the first assertion of the retry test catches.
    lockCall_ = std::find(log.begin(), log.end(), "lock ") - log.begin() + 1;
  }
  // Each run gets a service of its own, so no replies or error choice carry over. What the runs
  // share is the data directory.
  std::unique_ptr<PagingService> Station() {
    auto s = std::make_unique<PagingService>(data, root.path() / "program");
    s->SetValue(kValCustomLineLimit, "99", 99);
    return s;
  }
  static void Compute(PagingService& s) {
    s.Reply("2").Reply("AB").Reply("").Reply("N").Reply("4");
    Fincus program(s);
    try {
      program.Run();
    } catch (const ScriptExhausted&) {
      // A failure sent it back to the menu before it asked all it would.
    }
  }
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(data)) {
      const std::string name = e.path().filename().string();
      if (IsTemporaryName(name) || name.ends_with(".new")) out.push_back(name);
    }
    return out;
  }
  // The next computation, on a sound disk, finds one whole file and leaves
  // only it.
  void ExpectNextRunSound(long n) {
    const auto now = ReportBytes();
    EXPECT_TRUE(now == old_ || now == new_) << "call " << n;
    // The old bytes go back so that the next run has work to do; a file already computed would
    // match new_ even if that run wrote nothing. Leftovers of the broken run stay where they are,
    // for the next run to clear.
    WriteBytes(data / "CAB.GL5", old_);
    const auto next = Station();
    Compute(*next);
    EXPECT_EQ(ReportBytes(), new_) << "call " << n;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << "call " << n;
  }

  std::vector<std::uint8_t> old_, new_;
  long calls_ = 0;
  long lockCall_ = 0;  // the call that locks the report for the computation
};

TEST_F(WriteBackSweep, AFailureAtAnyCallAnsweredWithTheMenuLeavesTheOldFileOrTheNew) {
  // If the two were equal, finding the old file or the new would prove nothing.
  ASSERT_NE(old_, new_);
  ASSERT_GT(calls_, 5);
  for (long n = 1; n <= calls_; ++n) {
    WriteBytes(data / "CAB.GL5", old_);
    FaultyFiles faults;
    // Odd calls meet a full disk, even ones an input/output error.
    faults.FailAt(n, n % 2 == 1 ? ENOSPC : EIO, true);
    const auto s = Station();
    // Choice 3 answers the error by going back to the menu; the retry test uses 2.
    s->errorChoice = 3;
    {
      const UseFileSystem use(faults);
      Compute(*s);
    }
    // A run that never reached call n would pass without having tested anything.
    EXPECT_GT(faults.failures(), 0) << "call " << n;
    ExpectNextRunSound(n);
  }
}

// From the report's lock on: what comes before is the loading of the files,
// whose reads follow the record files' own rules.
TEST_F(WriteBackSweep, RetryAtAFailureRunsTheFailingCallAgainAndTheFileIsComputed) {
  ASSERT_LT(lockCall_, calls_);
  for (long n = lockCall_; n <= calls_; ++n) {
    WriteBytes(data / "CAB.GL5", old_);
    FaultyFiles faults;
    // A retry can succeed only if the failure does not last, so the third argument used in the
    // menu test is left out here.
    faults.FailAt(n, ENOSPC);
    const auto s = Station();
    s->errorChoice = 2;
    {
      const UseFileSystem use(faults);
      Compute(*s);
    }
    // After a retry the old file is not good enough: the report must be computed, with nothing
    // beside it, and no further run is there to tidy up.
    EXPECT_EQ(ReportBytes(), new_) << "call " << n;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << "call " << n;
  }
}

TEST_F(WriteBackSweep, AKillAtAnyCallLeavesTheOldFileOrTheNew) {
  for (long n = 1; n <= calls_; ++n) {
    WriteBytes(data / "CAB.GL5", old_);
    // The kill takes down a whole process, so the run goes into a child and the parent examines
    // what is left on disk. A killed run cannot tidy up, which is why leftovers are looked for
    // after the next one.
    const int status = RunInChild([&] {
      FaultyFiles faults;
      faults.KillAt(n);
      const UseFileSystem use(faults);
      const auto s = Station();
      Compute(*s);
    });
    // This status shows that the child died at the chosen call and did not run to its end.
    EXPECT_EQ(status, FaultyFiles::kKilled) << "call " << n;
    ExpectNextRunSound(n);
  }
}

TEST_F(WriteBackSweep, LinksPlantedAtTheReportOrItsTemporariesAreNeverFollowed) {
  const std::filesystem::path outside = root.path() / "outside";
  WriteText(outside, "outside");
  WriteBytes(data / "CAB.GL5", old_);
  // The links occupy names of the kind the write-back uses for its own files. Writing through one
  // of them would change the outside file, whose text is compared below.
  for (const char* name : {"CAB.GL5.~AAAAAA", "CAB.GL5.~000000", ".CAB.GL5.new"}) {
    std::filesystem::create_symlink(outside, data / name);
  }
  const auto s = Station();
  Compute(*s);
  EXPECT_TRUE(s->CallsOf(kShowRunError).empty());
  EXPECT_EQ(ReportBytes(), new_);
  // symlink_status examines the name itself; status would follow a link and report a regular file
  // for its target.
  EXPECT_EQ(std::filesystem::symlink_status(data / "CAB.GL5").type(),
            std::filesystem::file_type::regular);
  EXPECT_EQ(ReadText(outside), "outside");

  // A link at the report file itself, which is also what the computation
  // locks, is refused.
  std::filesystem::remove(data / "CAB.GL5");
  std::filesystem::create_symlink(outside, data / "CAB.GL5");
  const auto linked = Station();
  linked->errorChoice = 3;
  Compute(*linked);
  EXPECT_EQ(ReadText(outside), "outside");
  // The link is still a link, so the run did not put a file of its own in its place.
  EXPECT_EQ(std::filesystem::symlink_status(data / "CAB.GL5").type(),
            std::filesystem::file_type::symlink);
}

}  // namespace
}  // namespace kp::test
