// LEDYTD builds the year-to-date files: the months of the fiscal year, the
// index from the current chart, and every amount as its MBF bytes.
#include "tests/programs/ledytd/ledytd_fixture.h"

#include <array>
#include <cstdio>

namespace kp::test {
namespace {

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
      {"0688",
       6,
       {"0787", "0887", "0987", "1087", "1187", "1287", "0188", "0288", "0388", "0488", "0588",
        "0688"}},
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
      WriteBytes(d / ("CAB" + code + ".GL2"),
                 WriteTransactionFile(std::vector{Entry(5, code.c_str(), {{"1010", 1}})}));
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
  const Expect expect[] = {
      {"1010", 400, 700}, {"2000", -400, -900}, {"3000", 0, 200}, {"ZZZZZZZZZZ", 0, 0}};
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

// A month's transaction file that ends inside a block is named to the user
// when the files are made: the whole blocks go in, the torn end cannot.
TEST_F(LedytdTest, AMonthThatEndsInsideABlockIsNamed) {
  StandardChart();
  WriteMonth("0188", {Entry(5, "January", {{"1010", 1}})});
  std::vector<std::uint8_t> torn =
      WriteTransactionFile(std::vector{Entry(5, "February", {{"1010", 2}})});
  torn.resize(torn.size() + 100, 0x20);
  WriteBytes(dir / "CAB0288.GL2", torn);
  service.Reply("2").Reply("AB").Reply("Y").Reply("").Reply("").Reply("4");
  Ledytd program(service);
  program.Run();
  EXPECT_NE(service.Shown().find("CAB0288.GL2 is damaged"), std::string::npos);
  EXPECT_EQ(service.Shown().find("CAB0188.GL2 is damaged"), std::string::npos);
  EXPECT_NE(service.Shown().find("The YTD General Ledger file has been created."),
            std::string::npos);
  EXPECT_EQ(ChainDescriptions(Files(), 1), (std::vector<std::string>{"January", "February"}));
}

// The date changed at the menu (F2) to a period without a chart: option 2
// does not build the year from no chart over the files there are; the chart
// is loaded again, which offers the client and date dialog.
TEST_F(LedytdTest, ADateWithoutAChartDoesNotReplaceTheFiles) {
  StandardChart();
  WriteMonth("0188", {Entry(5, "Old", {{"1010", 1}})});
  Build();
  const std::vector<std::uint8_t> index = ReadBytes(dir / "CAB.AA1");
  const std::vector<std::uint8_t> lines = ReadBytes(dir / "CAB.AA2");

  // Before the second menu choice the session's date moves to May 1989.
  class DateMoves : public ScriptedService {
   public:
    using ScriptedService::ScriptedService;
    void Call(ServiceBlock& block, std::string& text) override {
      if (block.Code() == kReadMenuChoice && ++choices_ == 2) {
        SetValue(kValStatementDate, "05/31/89");
        SetValue(kValPeriodSettings, "0589");
      }
      ScriptedService::Call(block, text);
    }

   private:
    int choices_ = 0;
  } s(dir.path());
  s.Reply("3").Reply("AB").Escape();  // the chart loaded, nothing printed
  s.Reply("", 2);                     // F2: the new date
  s.Reply("2").Reply("AB").CtrlC();   // at the dialog the missing chart offers
  Ledytd program(s);
  program.Run();
  EXPECT_EQ(s.CallsOf(kClientDateDialog).size(), 1U);
  EXPECT_EQ(ReadBytes(dir / "CAB.AA1"), index);
  EXPECT_EQ(ReadBytes(dir / "CAB.AA2"), lines);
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

// --- exact to the byte -------------------------------------------------------------

// Full MBF mantissas whose three lowest bits no double holds.
constexpr std::array<std::uint8_t, 8> kFull1234_56{0x52, 0xb8, 0x1e, 0x85, 0xeb, 0x51, 0x1a, 0x8b};
constexpr std::array<std::uint8_t, 8> kFullTenth{0xcd, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0x4c, 0x7d};

void Patch(std::vector<std::uint8_t>& bytes, std::size_t at,
           const std::array<std::uint8_t, 8>& with) {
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
  std::vector<std::uint8_t> month =
      WriteTransactionFile(std::vector{Entry(5, "Tenth", {{"1010", 1}})});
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
  EXPECT_TRUE(
      std::equal(kFull1234_56.begin(), kFull1234_56.end(), index.begin() + 40));  // beginning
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
  for (std::size_t r = 0; r < lines.size() / 64; ++r)
    std::fill_n(lines.begin() + static_cast<long>(r * 64 + 41), 23, ' ');
  for (std::size_t r = 0; r < index.size() / 64; ++r)
    std::fill_n(index.begin() + static_cast<long>(r * 64 + 60), 4, ' ');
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
    return c.sub == 4 &&
           c.text.starts_with(
               "The Y-T-D General Ledger file is damaged.|Lines of 1 account cannot be read");
  });
  EXPECT_TRUE(warned);
}

}  // namespace
}  // namespace kp::test
