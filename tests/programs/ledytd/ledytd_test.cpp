#include "programs/ledytd/ledytd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <sys/wait.h>
#include <unistd.h>

#include "core/basic_forms.h"
#include "ledger/chart.h"
#include "ledger/transactions.h"
#include "ledger/ytd.h"
#include "core/file_layer.h"
#include "tests/support/faulty_files.h"
#include "tests/support/scripted_service.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {
using test::FaultyFiles;

using test::ReadBytes;
using test::ScriptedService;
using test::TempDir;
using test::WriteBytes;

constexpr std::string_view kMask = "$$##,###,###.##-";

ChartAccount Account(const char* number, const char* name, double change, double balance) {
  ChartAccount a;
  a.number = AccountNumber::From(number);
  a.name = FixedText<30>::From(name);
  a.lineField = FixedText<2>::From("10");
  a.periodChange = change;
  a.balance = balance;
  return a;
}

PostedEntry Entry(int code, const char* description, const std::vector<std::pair<const char*, double>>& lines,
                  float reference = 0, const char* date = "031588") {
  PostedEntry e;
  e.code = code;
  e.reference = ReferenceIsNumber(code, description) ? ReferenceFromNumber(reference) : ReferenceFromText("JE12");
  e.description = FixedText<20>::From(description);
  e.date = FixedText<6>::From(date);
  for (const auto& [account, amount] : lines) e.lines.push_back({AccountNumber::From(account), amount});
  return e;
}

class LedytdTest : public testing::Test {
 protected:
  void WriteChart(const std::string& period, int yearEnd, std::vector<ChartAccount> accounts) {
    Chart chart;
    chart.header = ChartHeader::Make("Test Company", yearEnd);
    chart.accounts = std::move(accounts);
    SaveChart(dir / ("CAB" + period + ".GL1"), chart);
  }
  void WriteMonth(const std::string& period, const std::vector<PostedEntry>& entries) {
    WriteBytes(dir / ("CAB" + period + ".GL2"), WriteTransactionFile(entries));
  }
  // The current period's chart of the usual fixture (year end December).
  void StandardChart() {
    WriteChart("0388", 12, {Account("1010", "Cash", 300, 700), Account("2000", "Payables", -500, -900),
                            Account("3000", "New Account", 200, 200)});
  }

  // Option 2 with a "Y" to the backup question, then leave.
  int Build() {
    service.Reply("2").Reply("AB").Reply("Y").Reply("").Reply("4");
    Ledytd program(service);
    return program.Run();
  }
  YtdFiles Files() const { return YtdFiles::Load(dir / "CAB.AA1", dir / "CAB.AA2"); }
  std::vector<std::string> ChainDescriptions(const YtdFiles& ytd, long record) const {
    std::vector<std::string> out;
    for (std::uint32_t n : ytd.WalkChain(record).records) out.push_back(TrimRight(ytd.Line(n).description.str()));
    return out;
  }
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      if (IsTemporaryName(name) || name.ends_with(".SET")) out.push_back(name);
    }
    return out;
  }

  TempDir dir;
  ScriptedService service{dir.path()};
};

// --- gathering the year ------------------------------------------------------------

std::string ShiftMonths(const std::string& code, int by) {
  int m = std::stoi(code.substr(0, 2)) - 1 + by;
  int y = std::stoi(code.substr(2, 2));
  while (m < 0) {
    m += 12;
    y = (y + 99) % 100;
  }
  while (m > 11) {
    m -= 12;
    y = (y + 1) % 100;
  }
  char text[8];
  std::snprintf(text, sizeof text, "%02d%02d", m + 1, y);
  return text;
}

TEST_F(LedytdTest, GathersExactlyTheMonthsOfTheFiscalYearSoFar) {
  struct Case {
    const char* period;
    int yearEnd;
    std::vector<std::string> months;
  };
  const Case cases[] = {
      {"0388", 12, {"0188", "0288", "0388"}},
      {"0688", 6, {"0787", "0887", "0987", "1087", "1187", "1287", "0188", "0288", "0388", "0488", "0588", "0688"}},
      {"0100", 6, {"0799", "0899", "0999", "1099", "1199", "1299", "0100"}},
      {"0788", 6, {"0788"}},
      {"1288", 11, {"1288"}},
      {"0101", 0, {"0101"}},  // an unknown year-end code counts as December
  };
  for (const Case& c : cases) {
    TempDir d;
    ScriptedService s(d.path());
    s.SetValue(kValPeriodSettings, c.period);
    Chart chart;
    chart.header = ChartHeader::Make("Co", 12);
    chart.header.yearEndMonthCode = static_cast<std::uint8_t>(c.yearEnd);
    chart.accounts = {Account("1010", "Cash", 0, 0)};
    SaveChart(d / ("CAB" + std::string(c.period) + ".GL1"), chart);
    // A file for every month of two years around the period, each line
    // naming its month.
    for (int by = -25; by <= 1; ++by) {
      const std::string code = ShiftMonths(c.period, by);
      WriteBytes(d / ("CAB" + code + ".GL2"), WriteTransactionFile(std::vector{Entry(5, code.c_str(), {{"1010", 1}})}));
    }
    s.Reply("2").Reply("AB").Reply("Y").Reply("").Reply("4");
    Ledytd program(s);
    program.Run();
    const YtdFiles ytd = YtdFiles::Load(d / "CAB.AA1", d / "CAB.AA2");
    EXPECT_EQ(ChainDescriptions(ytd, 1), c.months) << c.period << " year end " << c.yearEnd;
  }
}

TEST_F(LedytdTest, IndexFromTheCurrentChartWithBeginningBalancesFromTheFirstMonth) {
  StandardChart();
  // Month 1 (January): an empty slot does not end the accounts read, and an
  // account the index lacks is passed over.
  std::vector<std::uint8_t> first = EncodeChart([] {
    Chart c;
    c.header = ChartHeader::Make("Test Company", 12);
    c.accounts = {Account("1010", "Cash", 100, 500), Account("1500", "Gone", 10, 20)};
    return c;
  }());
  std::vector<std::uint8_t> slot(128, ' ');
  slot[0] = 0;
  first.insert(first.end(), slot.begin(), slot.end());
  std::vector<std::uint8_t> behind(128, ' ');
  EncodeChartAccount(Account("2000", "Payables", -100, -500), behind.data());
  first.insert(first.end(), behind.begin(), behind.end());
  WriteBytes(dir / "CAB0188.GL1", first);
  WriteMonth("0288", {Entry(5, "Anything", {{"7777", 5}})});

  Build();
  const YtdFiles ytd = Files();
  ASSERT_EQ(ytd.accountCount(), 4);
  struct Expect {
    const char* account;
    double begin;
    double current;
  };
  const Expect expect[] = {{"1010", 400, 700}, {"2000", -400, -900}, {"3000", 0, 200}, {"ZZZZZZZZZZ", 0, 0}};
  for (long r = 1; r <= 4; ++r) {
    const YtdAccountRecord& a = ytd.account(r);
    EXPECT_EQ(TrimRight(a.account.str()), expect[r - 1].account);
    EXPECT_DOUBLE_EQ(a.beginBalance, expect[r - 1].begin) << r;
    EXPECT_DOUBLE_EQ(a.currentBalance, expect[r - 1].current) << r;
  }
  EXPECT_EQ(TrimRight(ytd.account(4).name.str()), "ACCOUNTS NOT FOUND");
  // The index's end marker repeats the catch-all as it was appended: no
  // line numbers, though a line has been chained to it since.
  const std::vector<std::uint8_t> index = ReadBytes(dir / "CAB.AA1");
  ASSERT_EQ(index.size(), 5u * 64);
  EXPECT_EQ(ytd.account(4).firstLine, 1u);
  std::vector<std::uint8_t> marker(index.end() - 64, index.end());
  const YtdRecordBytes appended = EncodeYtdAccount(CatchAllRecord());
  EXPECT_EQ(marker[0], 0xFD);
  EXPECT_EQ(marker[1], 0xFD);
  EXPECT_TRUE(std::equal(marker.begin() + 2, marker.end(), appended.begin() + 2));
  // The empty transaction files of months without postings are not made.
  EXPECT_FALSE(std::filesystem::exists(dir / "CAB0188.GL2"));
  EXPECT_FALSE(std::filesystem::exists(dir / "CAB0388.GL2"));
}

TEST_F(LedytdTest, WithoutABackupNothingChanges) {
  StandardChart();
  WriteMonth("0188", {Entry(5, "Old", {{"1010", 1}})});
  Build();
  const std::vector<std::uint8_t> before = ReadBytes(dir / "CAB.AA2");
  WriteMonth("0288", {Entry(5, "New", {{"1010", 2}})});
  ScriptedService s(dir.path());
  s.Reply("2").Reply("AB").Reply("n").Reply("").Reply("4");
  Ledytd program(s);
  program.Run();
  EXPECT_NE(s.Shown().find("Returning to the Menu ..."), std::string::npos);
  EXPECT_EQ(ReadBytes(dir / "CAB.AA2"), before);
}

// --- replacing the files safely ---------------------------------------------------

class LedytdReplaceTest : public LedytdTest {
 protected:
  // An old pair on disk, the month that makes the new one, and the new
  // pair's bytes (built once, then the old pair put back).
  void SetUp() override {
    StandardChart();
    WriteMonth("0188", {Entry(5, "Old", {{"1010", 1}})});
    Build();
    oldIndex_ = ReadBytes(dir / "CAB.AA1");
    oldLines_ = ReadBytes(dir / "CAB.AA2");
    WriteMonth("0288", {Entry(5, "New", {{"1010", 2}, {"2000", -2}})});
    FaultyFiles counter;
    {
      const UseFileSystem use(counter);
      Rebuild(0);
    }
    calls_ = counter.calls();
    newIndex_ = ReadBytes(dir / "CAB.AA1");
    newLines_ = ReadBytes(dir / "CAB.AA2");
    ASSERT_NE(newLines_, oldLines_);
    PutOld();
  }
  void PutOld() {
    WriteBytes(dir / "CAB.AA1", oldIndex_);
    WriteBytes(dir / "CAB.AA2", oldLines_);
  }
  // Option 2; every error box answered with `choice` (0: none expected).
  std::string Rebuild(int choice) {
    ScriptedService s(dir.path());
    s.errorChoice = choice;
    s.Reply("2").Reply("AB").Reply("Y").Reply("").Reply("4");
    Ledytd program(s);
    program.Run();
    return s.Shown();
  }
  // What the next print finds: the old pair or the new, and nothing else.
  bool NextReaderFindsOldPair(long n) {
    ScriptedService next(dir.path());
    next.Reply("3").Reply("AB").Reply("1").Reply("").Escape().Reply("4");
    Ledytd reader(next);
    reader.Run();
    EXPECT_TRUE(Leftovers().empty()) << n;
    const bool old = ReadBytes(dir / "CAB.AA1") == oldIndex_ && ReadBytes(dir / "CAB.AA2") == oldLines_;
    const bool fresh = ReadBytes(dir / "CAB.AA1") == newIndex_ && ReadBytes(dir / "CAB.AA2") == newLines_;
    EXPECT_TRUE(old || fresh) << n;
    return old;
  }

  std::vector<std::uint8_t> oldIndex_, oldLines_, newIndex_, newLines_;
  long calls_ = 0;
};

TEST_F(LedytdReplaceTest, AFailureAtAnyCallLeavesTheOldPairOrTheNew) {
  ASSERT_GT(calls_, 10);
  long keptOld = 0;
  for (long n = 1; n <= calls_; ++n) {
    PutOld();
    FaultyFiles faults;
    faults.FailAt(n, ENOSPC, true);  // a disk that stays full
    std::string shown;
    {
      const UseFileSystem use(faults);
      shown = Rebuild(3);  // back to the menu at the error
    }
    const bool old = NextReaderFindsOldPair(n);
    if (old) {
      ++keptOld;
      EXPECT_EQ(shown.find("The YTD General Ledger file has been created."), std::string::npos) << n;
    }
  }
  EXPECT_GT(keptOld, 0);
}

TEST_F(LedytdReplaceTest, AKillAtAnyCallLeavesTheOldPairOrTheNewForTheNextReader) {
  long keptOld = 0;
  for (long n = 1; n <= calls_; ++n) {
    PutOld();
    const int status = test::RunInChild([&] {
      FaultyFiles faults;
      faults.KillAt(n);
      const UseFileSystem use(faults);
      Rebuild(3);
    });
    EXPECT_EQ(status, FaultyFiles::kKilled) << n;
    if (NextReaderFindsOldPair(n)) ++keptOld;
  }
  EXPECT_GT(keptOld, 0);
  EXPECT_LT(keptOld, calls_);
}

TEST_F(LedytdReplaceTest, ARetriedFailureBuildsTheNewPair) {
  for (const int err : {ENOSPC, EIO}) {
    PutOld();
    FaultyFiles faults;
    faults.CountOnly({"write"});
    faults.FailAt(2, err);  // inside the streamed line file
    {
      const UseFileSystem use(faults);
      EXPECT_NE(Rebuild(2).find("The YTD General Ledger file has been created."), std::string::npos);
    }
    EXPECT_EQ(faults.failures(), 1);
    EXPECT_EQ(ReadBytes(dir / "CAB.AA1"), newIndex_);
    EXPECT_EQ(ReadBytes(dir / "CAB.AA2"), newLines_);
    EXPECT_TRUE(Leftovers().empty());
  }
}

TEST_F(LedytdReplaceTest, AReadOnlyDriveStillPrints) {
  FaultyFiles faults;
  faults.ReadOnly();
  const UseFileSystem use(faults);
  ScriptedService s(dir.path());
  s.Reply("3").Reply("AB").Reply("1").Reply("").Escape().Reply("4");
  Ledytd reader(s);
  reader.Run();
  EXPECT_TRUE(s.CallsOf(kShowRunError).empty());
  EXPECT_NE((s.printed + s.Shown()).find("Old"), std::string::npos);
}

TEST_F(LedytdTest, ASecondRebuildIsRefusedWhileOneRuns) {
  StandardChart();
  WriteMonth("0188", {Entry(5, "Old", {{"1010", 1}})});
  service.SetValue(kValMultiUser, "", 1);
  // Another user's rebuild holds the pair's lock.
  File other;
  ASSERT_TRUE(other.Open(dir / "CAB.AA.LCK", OpenMode::kReadWriteCreate));
  ASSERT_TRUE(other.Lock(LockMode::kExclusive, 0, 0, false));

  service.Reply("2").Reply("AB").Reply("Y").Reply("", 3).Reply("4");
  Ledytd program(service);
  program.Run();
  const auto errors = service.CallsOf(kShowRunError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].n, kErrPermissionDenied);
  EXPECT_FALSE(std::filesystem::exists(dir / "CAB.AA1"));

  other.Close();
  ScriptedService again(dir.path());
  again.SetValue(kValMultiUser, "", 1);
  again.Reply("2").Reply("AB").Reply("Y").Reply("").Reply("4");
  Ledytd second(again);
  second.Run();
  EXPECT_TRUE(again.CallsOf(kShowRunError).empty());
  EXPECT_EQ(Files().lineCount(), 1);
}

// Two stations as separate processes, multi-user: one rebuilds again and
// again from a month that changes between rebuilds, the other prints the
// entire ledger meanwhile. Every print is the whole ledger of one rebuild;
// a station that finds the other at work is told and retries.
TEST_F(LedytdTest, TwoStationsRebuildAndPrintAtOnceWithoutATornRead) {
  StandardChart();
  WriteMonth("0188", {Entry(5, "Old", {{"1010", 1}})});
  const std::vector<PostedEntry> one = {Entry(5, "One", {{"1010", 2}, {"2000", -2}})};
  const std::vector<PostedEntry> two = {Entry(5, "One", {{"1010", 2}, {"2000", -2}}),
                                        Entry(1, "Two", {{"1010", 3}, {"7777", -3}}, 5)};
  const auto rebuild = [&](const std::vector<PostedEntry>& month) {
    WriteMonth("0288", month);
    ScriptedService s(dir.path());
    s.SetValue(kValMultiUser, "", 1);
    s.errorChoice = 2;  // told the other station is at work: try again
    s.Reply("2").Reply("AB").Reply("Y").Reply("").Reply("4");
    Ledytd program(s);
    program.Run();
    return s.Shown().find("The YTD General Ledger file has been created.") != std::string::npos;
  };
  const auto print = [&] {
    ScriptedService s(dir.path());
    s.SetValue(kValMultiUser, "", 1);
    s.errorChoice = 2;
    s.Reply("3").Reply("AB").Reply("1").Reply("").Escape().Reply("4");
    Ledytd program(s);
    program.Run();
    return s.PrintedLines();
  };
  ASSERT_TRUE(rebuild(one));
  const std::vector<std::string> printedOne = print();
  ASSERT_TRUE(rebuild(two));
  const std::vector<std::string> printedTwo = print();
  ASSERT_NE(printedOne, printedTwo);

  const std::filesystem::path done = dir.path().parent_path() / (dir.path().filename().string() + "-built");
  const std::filesystem::path seenBoth = dir.path().parent_path() / (dir.path().filename().string() + "-seen");
  const pid_t builder = ::fork();
  if (builder == 0) {
    // A slow disk: the two files take their names well apart.
    test::FaultyFiles slow;
    slow.Slow("rename", 10);
    const UseFileSystem use(slow);
    // Rebuilds go on until the printer has seen both (or a generous cap),
    // so the overlap does not depend on how fast this machine is.
    int failed = 0;
    for (int i = 0; i < 400 && (i < 4 || !std::filesystem::exists(seenBoth)); ++i) {
      failed += !rebuild(i % 2 == 0 ? one : two);
    }
    test::WriteText(done, "");
    ::_exit(failed);
  }
  const pid_t printer = ::fork();
  if (printer == 0) {
    // Prints until the rebuilds are over; exits with 1 for a torn read, 2
    // when it never saw both rebuilds (no overlap to speak of).
    int torn = 0, sawOne = 0, sawTwo = 0;
    for (int i = 0; i < 20000 && !std::filesystem::exists(done); ++i) {
      const std::vector<std::string> lines = print();
      sawOne += lines == printedOne;
      sawTwo += lines == printedTwo;
      torn += lines != printedOne && lines != printedTwo;
      if (sawOne > 0 && sawTwo > 0 && !std::filesystem::exists(seenBoth)) test::WriteText(seenBoth, "");
    }
    ::_exit(torn > 0 ? 1 : sawOne == 0 || sawTwo == 0 ? 2 : 0);
  }
  int builderStatus = 0, printerStatus = 0;
  ::waitpid(builder, &builderStatus, 0);
  ::waitpid(printer, &printerStatus, 0);
  std::filesystem::remove(done);
  std::filesystem::remove(seenBoth);
  ASSERT_TRUE(WIFEXITED(builderStatus) && WIFEXITED(printerStatus));
  EXPECT_EQ(WEXITSTATUS(builderStatus), 0) << "rebuilds that did not complete";
  EXPECT_EQ(WEXITSTATUS(printerStatus), 0) << "1: a print of neither rebuild; 2: the prints saw one rebuild only";
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// --- printing ----------------------------------------------------------------------

class LedytdPrintTest : public LedytdTest {
 protected:
  void SetUp() override {
    service.SetValue(kValReportMargin, "2");
    StandardChart();
    WriteChart("0188", 12, {Account("1010", "Cash", 100, 500), Account("2000", "Payables", -100, -500)});
    WriteMonth("0188", {Entry(5, "Opening entry", {{"1010", 100}, {"2000", -100}}, 0, "011588")});
    WriteMonth("0288", {Entry(1, "Rent check", {{"1010", 200}}, 123, "020288"),
                        Entry(7, "Voucher", {{"2000", -400}}, 77, "021088"),
                        Entry(4, "Deposit of stuff", {{"7777", 50}}, 0, "021588")});
  }
  // "at column n" of the report: margin 2, n characters before the text.
  static std::string At(std::string line, int column, const std::string& text) {
    line.resize(static_cast<std::size_t>(2 + column), ' ');
    return line + text;
  }
  // A line starts at the margin.
  static std::string Start(const std::string& text) { return "  " + text; }
  static std::string Amount(double v) { return FormatUsing(kMask, v); }
  static std::string Totals(double entries, double ending, bool reconciled) {
    return At(At(Start("********** Tot.Entries/Ending Bal."), 42, Amount(entries)), 58, Amount(ending)) +
           (reconciled ? " **" : " XX");
  }
  static std::string Begin(double begin) {
    return At(Start("********** Beginning Balance"), 58, Amount(begin)) + " **";
  }
  static std::string Star() { return At("", 74, " *"); }
  static std::string Head(const char* account, const char* name) {
    return Start("A/C #" + Field(account, 10) + " - " + Field(name, 30));
  }
  // Date, code in plain number form, the code's part, the amount.
  static std::string Line(const char* date, int code, const std::string& middle, double amount) {
    return At(Start(std::string(date) + Str(code) + " " + middle), 42, Amount(amount)) + " ";
  }
  std::vector<std::string> Printed() const { return service.PrintedLines(); }
};

TEST_F(LedytdPrintTest, EntireLedgerWithTheCatchAllAndTheGrandTotal) {
  service.Reply("2").Reply("AB").Reply("Y").Reply("");
  service.Reply("3").Reply("1").Reply("").Escape().Reply("4");
  Ledytd program(service);
  program.Run();

  // 1010: 400 + 100 + 200 = 700. 2000: -400 - 100 - 400 = -900.
  // 3000, opened after January: no beginning balance, so out of balance.
  // The catch-all: 50 of account 7777, its own ending balance.
  const double grand = 700 - 900 + 200 + 50;
  const std::vector<std::string> expected = {
      Head("1010", "Cash"),
      Begin(400),
      Line("01/15/88", 5, "JE12Opening entry       ", 100),
      Line("02/02/88", 1, "Ck.#   123:Rent check          ", 200),
      Star(),
      Totals(300, 700, true),
      " ",
      Head("2000", "Payables"),
      Begin(-400),
      Line("01/15/88", 5, "JE12Opening entry       ", -100),
      Line("02/10/88", 7, "Vr.#    77:Voucher             ", -400),
      Star(),
      Totals(-500, -900, true),
      " ",
      Head("3000", "New Account"),
      Begin(0),
      Star(),
      Totals(0, 200, false),
      " ",
      Head("ZZZZZZZZZZ", "ACCOUNTS NOT FOUND"),
      Begin(0),
      Line("02/15/88", 4, "JE12Deposit of stu-7777 ", 50),
      Star(),
      Totals(50, 50, false),
      " ",
      " ",
      " ",
      At(At("", 44, "Grand Total :"), 58, Amount(grand)),
  };
  EXPECT_EQ(Printed(), expected);
  const auto headings = service.CallsOf(kSetReportHeading);
  ASSERT_FALSE(headings.empty());
  EXPECT_EQ(headings[0].text, "Y-T-D General Ledger");
  EXPECT_EQ(headings[1].text, "  Date   Cd.  Trans. Description                 Amount       Ending Bal.\r" +
                                  std::string(76, '-'));
  EXPECT_EQ(service.CallsOf(kRestoreAfterReport).size(), 1u);
}

TEST_F(LedytdPrintTest, ABalancedLedgerPrintsNoGrandTotalLine) {
  WriteMonth("0288", {Entry(1, "Rent check", {{"1010", 200}, {"2000", -200}}, 123, "020288")});
  WriteChart("0388", 12, {Account("1010", "Cash", 300, 700), Account("2000", "Payables", -300, -700)});
  service.Reply("2").Reply("AB").Reply("Y").Reply("");
  service.Reply("3").Reply("").Reply("").Escape().Reply("4");
  Ledytd program(service);
  program.Run();
  const std::vector<std::string> printed = Printed();
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), " ");
  for (const std::string& line : printed) EXPECT_EQ(line.find("Grand Total"), std::string::npos);
  // The report is still ended.
  EXPECT_EQ(service.CallsOf(kRestoreAfterReport).size(), 1u);
}

TEST_F(LedytdPrintTest, OneAccountAfterAnUnknownNumberShowsTheLookupList) {
  service.Reply("2").Reply("AB").Reply("Y").Reply("");
  service.Reply("3").Reply("2").Reply("1999").Reply("", kKeyEsc).Reply("2000").Reply("").Escape().Reply("4");
  Ledytd program(service);
  program.Run();
  const std::vector<std::string> expected = {
      Head("2000", "Payables"),
      Begin(-400),
      Line("01/15/88", 5, "JE12Opening entry       ", -100),
      Line("02/10/88", 7, "Vr.#    77:Voucher             ", -400),
      Star(),
      Totals(-500, -900, true),
      " ",
  };
  EXPECT_EQ(Printed(), expected);
  EXPECT_NE(service.Shown().find("The account number entered *1999      *   "), std::string::npos);
  const auto prompts = service.CallsOf(kMessageBox);
  EXPECT_EQ(std::count_if(prompts.begin(), prompts.end(),
                          [](const test::RecordedCall& c) { return c.text == "{13}Acct. Number : "; }),
            2);
}

TEST_F(LedytdPrintTest, AKeySetCharacterIsNoAccountNumber) {
  service.Reply("2").Reply("AB").Reply("Y").Reply("");
  service.Reply("3").Reply("2").Reply("*").Reply("2000").Reply("").Escape().Reply("4");
  Ledytd program(service);
  program.Run();
  EXPECT_EQ(service.CallsOf(kSignalInvalidEntry).size(), 1u);
  EXPECT_EQ(service.Shown().find("The account number entered"), std::string::npos) << "no lookup for a key";
  ASSERT_FALSE(Printed().empty());
  EXPECT_EQ(Printed().front(), Head("2000", "Payables"));
}

TEST_F(LedytdPrintTest, WithoutFilesPrintingLeadsToCreatingThem) {
  service.Reply("3").Reply("AB").Reply("").Reply("N").Reply("").Reply("4");
  Ledytd program(service);
  program.Run();
  const std::string shown = service.Shown();
  EXPECT_NE(shown.find("The YTD account analysis files have NOT been created."), std::string::npos);
  EXPECT_NE(shown.find("Do you have a backup ? "), std::string::npos);
  EXPECT_TRUE(service.printed.empty());
}

// --- exact to the byte -------------------------------------------------------------

// Full MBF mantissas whose three lowest bits no double holds.
constexpr std::array<std::uint8_t, 8> kFull1234_56{0x52, 0xb8, 0x1e, 0x85, 0xeb, 0x51, 0x1a, 0x8b};
constexpr std::array<std::uint8_t, 8> kFullTenth{0xcd, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0x4c, 0x7d};

void Patch(std::vector<std::uint8_t>& bytes, std::size_t at, const std::array<std::uint8_t, 8>& with) {
  std::copy(with.begin(), with.end(), bytes.begin() + static_cast<long>(at));
}

TEST_F(LedytdTest, ARebuildCarriesAmountsAsTheirMbfBytes) {
  StandardChart();
  // Account 1010 (chart record 2): the current balance, and in January's
  // chart a balance with no change, so its beginning balance is carried too.
  std::vector<std::uint8_t> current = ReadBytes(dir / "CAB0388.GL1");
  Patch(current, 128 + 60, kFull1234_56);
  WriteBytes(dir / "CAB0388.GL1", current);
  WriteChart("0188", 12, {Account("1010", "Cash", 0, 1)});
  std::vector<std::uint8_t> first = ReadBytes(dir / "CAB0188.GL1");
  Patch(first, 128 + 60, kFull1234_56);
  WriteBytes(dir / "CAB0188.GL1", first);
  // February's one line: block 1, entry at 4, its line at 40, amount at 50.
  std::vector<std::uint8_t> month = WriteTransactionFile(std::vector{Entry(5, "Tenth", {{"1010", 1}})});
  Patch(month, 50, kFullTenth);
  WriteBytes(dir / "CAB0288.GL2", month);

  // The chart is out of balance now: ENTER at the warning.
  service.Reply("2").Reply("AB").Reply("").Reply("Y").Reply("").Reply("4");
  Ledytd program(service);
  program.Run();
  const std::vector<std::uint8_t> index = ReadBytes(dir / "CAB.AA1");
  const std::vector<std::uint8_t> lines = ReadBytes(dir / "CAB.AA2");
  ASSERT_GE(index.size(), 64u);
  ASSERT_GE(lines.size(), 64u);
  EXPECT_TRUE(std::equal(kFull1234_56.begin(), kFull1234_56.end(), index.begin() + 40));  // beginning
  EXPECT_TRUE(std::equal(kFull1234_56.begin(), kFull1234_56.end(), index.begin() + 48));  // current
  EXPECT_TRUE(std::equal(kFullTenth.begin(), kFullTenth.end(), lines.begin() + 8));
  // The end marker repeats the line as stored.
  EXPECT_TRUE(std::equal(kFullTenth.begin(), kFullTenth.end(), lines.begin() + 64 + 8));
}

TEST_F(LedytdPrintTest, AnOldLayoutFileWithBlanksInItsUnusedBytesPrintsExactly) {
  service.Reply("2").Reply("AB").Reply("Y").Reply("");
  service.Reply("3").Reply("1").Reply("").Escape().Reply("4");
  Ledytd program(service);
  program.Run();
  const std::vector<std::string> clean = Printed();

  // As another writer leaves them: blanks after the code, and in the
  // index's last four bytes.
  std::vector<std::uint8_t> lines = ReadBytes(dir / "CAB.AA2");
  std::vector<std::uint8_t> index = ReadBytes(dir / "CAB.AA1");
  for (std::size_t r = 0; r < lines.size() / 64; ++r) std::fill_n(lines.begin() + static_cast<long>(r * 64 + 41), 23, ' ');
  for (std::size_t r = 0; r < index.size() / 64; ++r) std::fill_n(index.begin() + static_cast<long>(r * 64 + 60), 4, ' ');
  WriteBytes(dir / "CAB.AA2", lines);
  WriteBytes(dir / "CAB.AA1", index);
  ScriptedService again(dir.path());
  again.SetValue(kValReportMargin, "2");
  again.Reply("3").Reply("AB").Reply("1").Reply("").Escape().Reply("4");
  Ledytd reader(again);
  reader.Run();
  EXPECT_EQ(again.PrintedLines(), clean);
  EXPECT_NE(std::find(clean.begin(), clean.end(), Totals(300, 700, true)), clean.end());
}

TEST_F(LedytdPrintTest, ACutChainIsReportedOnTheScreenAndInTheReport) {
  service.Reply("2").Reply("AB").Reply("Y").Reply("");
  service.Reply("4");
  {
    Ledytd program(service);
    program.Run();
  }
  // Cash's first line (record 1) now points past the end of the file.
  std::vector<std::uint8_t> lines = ReadBytes(dir / "CAB.AA2");
  const YtdFiles before = Files();
  ASSERT_EQ(before.WalkChain(1).records.front(), 1u);
  lines[0] = 99;
  lines[1] = 0;
  WriteBytes(dir / "CAB.AA2", lines);

  ScriptedService s(dir.path());
  s.SetValue(kValReportMargin, "2");
  // The warning follows the report.
  s.Reply("3").Reply("AB").Reply("1").Reply("").Reply("").Escape().Reply("4");
  Ledytd reader(s);
  reader.Run();
  const std::vector<std::string> printed = s.PrintedLines();
  ASSERT_GE(printed.size(), 5u);
  EXPECT_EQ(printed[2], Line("01/15/88", 5, "JE12Opening entry       ", 100));
  EXPECT_EQ(printed[3], Start("*** Lines lost: line 1 points to 99, past the end"));
  EXPECT_EQ(printed[4], Star());
  EXPECT_EQ(printed[5], Totals(100, 700, false));
  const auto boxes = s.CallsOf(kMessageBox);
  const bool warned = std::any_of(boxes.begin(), boxes.end(), [](const test::RecordedCall& c) {
    return c.sub == 4 && c.text.starts_with("The Y-T-D General Ledger file is damaged.|Lines of 1 account cannot be read");
  });
  EXPECT_TRUE(warned);
}

}  // namespace
}  // namespace kp
