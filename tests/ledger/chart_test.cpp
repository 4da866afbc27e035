/*
 * Checks that a chart survives being encoded to fixed-length records and read back, and that
 * damaged bytes are reported while the remaining accounts stay usable. SmallChart posts a short
 * journal, and the round-trip, damage, save and balance tests each change or store their own copy
 * of the result. Record 1 is the header and the accounts follow from record 2, so account index i
 * is record i + 2; the damage cases and the search bounds depend on this. The later tests hold
 * AccountIndex to the answers of the plain search and fix the balance and fiscal-year rules with
 * tables of cases.
 */
#include "ledger/chart.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/basic_forms.h"
#include "core/errors.h"
#include "ledger/journal.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A chart as glpost posts it: four accounts, one month.
Chart SmallChart() {
  // A posting line without an amount takes what balances its transaction: Sales gets -250.10 and
  // cash gets -75.05 for the rent. The tests depend on these figures and on the order of the
  // accounts, so a change here means changing the expected values too.
  const JournalParse parsed = ParseJournal(
      "; company: Harbor Marine Supply\n"
      "; fiscal-year-end: 6\n"
      "; layout: 1\n"
      "; second-date: yes\n"
      "; cash-account: 1010\n"
      "; income-line: 50\n"
      "account 1010 Cash in bank  ; line: 1\n"
      "account 2010 Accounts payable  ; line: 30\n"
      "account 4010 Sales  ; line: 50, side: D\n"
      "account 6200 Rent  ; line: 64\n"
      "\n"
      "2025-06-30 (OB) Opening  ; code: JE\n"
      "    1010 Cash in bank  1000.00\n"
      "    2010 Accounts payable  -1000.00\n"
      "\n"
      "2025-07-03 (S1) Sales  ; code: SA\n"
      "    1010 Cash in bank  250.10\n"
      "    4010 Sales\n"
      "\n"
      "2025-07-09 (1001) Rent July  ; code: CK\n"
      "    6200 Rent  75.05\n"
      "    1010 Cash in bank\n");
  // EXPECT is used because ASSERT cannot be used in a function that returns a value. The message
  // looks at the first error only when there is one.
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : FormatJournalError(parsed.errors[0]));
  return PostJournal(parsed.journal, {2025, 7}).months.at(0).chart;
}

TEST(Chart, RoundTripKeepsEveryField) {
  Chart chart = SmallChart();
  // Fields the statement programs read past survive too.
  chart.header.value45 = 12.5;
  chart.header.bytes95 = FixedText<10>::From("ABCDEFGHIJ");
  chart.accounts[1].value45 = -3.25;
  chart.accounts[1].values69 = {1.5, -2.75, 1e9};
  chart.accounts[1].bytes93 = FixedText<36>::From("tail bytes");

  const Bytes bytes = EncodeChart(chart);
  // Five records: the header and four accounts.
  ASSERT_EQ(bytes.size(), 5u * kChartRecordLength);
  const ChartRead read = ReadChart(bytes);
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.recordCount, 5);
  // Encoding the result again and comparing all bytes also covers the fields that are not checked
  // one by one below.
  EXPECT_EQ(EncodeChart(read.chart), bytes);

  const ChartHeader& h = read.chart.header;
  EXPECT_EQ(h.CompanyName(), "Harbor Marine Supply");
  EXPECT_EQ(h.YearEndMonth(), 6);
  EXPECT_EQ(h.LayoutVariant(), 1);
  EXPECT_TRUE(h.SecondDate());
  EXPECT_EQ(h.FirstIncomeLine(), 50);
  // Text fields keep their full width, so the four-digit number comes back with six spaces behind
  // it.
  EXPECT_EQ(h.cashAccount.view(), "1010      ");

  ASSERT_EQ(read.chart.accounts.size(), 4u);
  const ChartAccount& cash = read.chart.accounts[0];
  EXPECT_EQ(cash.number.view(), "1010      ");
  EXPECT_EQ(cash.name.view(), "Cash in bank                  ");
  EXPECT_EQ(cash.Line(), 1);
  EXPECT_EQ(cash.lineField.view(), "01");
  EXPECT_EQ(cash.Side(), 1);
  // The month's change is 250.10 - 75.05 = 175.05. The opening entry of 1000.00 counts in the
  // balance only, which gives 1175.05.
  EXPECT_DOUBLE_EQ(cash.periodChange, 175.05);
  EXPECT_DOUBLE_EQ(cash.balance, 1175.05);
  // Sales was declared with "side: D" and reads as 2, while cash, declared without a side, reads
  // as 1.
  EXPECT_EQ(read.chart.accounts[2].Side(), 2);
  EXPECT_DOUBLE_EQ(read.chart.accounts[2].balance, -250.10);
  EXPECT_DOUBLE_EQ(read.chart.accounts[1].values69[2], 1e9);
  EXPECT_FALSE(CheckBalance(read.chart).warn());
}

TEST(Chart, HeaderFieldRules) {
  ChartHeader h;
  // Without a star the whole 30-character field is the name, trailing spaces included. With one,
  // the name ends just before it.
  h.nameField = FixedText<30>::From("NO STAR IN THIS NAME");
  EXPECT_EQ(h.CompanyName(), "NO STAR IN THIS NAME          ");
  h.nameField = FixedText<30>::From("ACME*junk after the star");
  EXPECT_EQ(h.CompanyName(), "ACME");
  // Codes outside 1 to 12 count as a December year end and are not an error.
  for (int code : {0, 13, 255}) {
    h.yearEndMonthCode = static_cast<std::uint8_t>(code);
    EXPECT_EQ(h.YearEndMonth(), 12) << code;
  }
  // A blank digit reads as 0, as does a blank line number below, so a header with unfilled fields
  // still gives usable values.
  h.layoutDigit = ' ';
  EXPECT_EQ(h.LayoutVariant(), 0);
  h.secondDateDigit = '0';
  EXPECT_FALSE(h.SecondDate());
  h.firstIncomeLineField = FixedText<2>::From("  ");
  EXPECT_EQ(h.FirstIncomeLine(), 0);
}

// One kind of damage and what the reader must make of it. The kinds are compared as a whole list,
// so an additional or missing problem fails the case as well as a wrong one.
struct DamageCase {
  const char* name;
  std::function<void(Bytes&)> damage;
  std::size_t accounts;  // accounts read
  std::vector<ChartProblemKind> kinds;
  bool lostData;
  long problemRecord;  // record of the first problem (0: none)
};

// Records are counted from 1, as in the problem reports. At(b, 3) therefore points to the second
// account, two record lengths into the bytes.
std::uint8_t* At(Bytes& b, long record) { return b.data() + (record - 1) * kChartRecordLength; }

class ChartDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ChartDamage, IsReportedAndNeverCrashes) {
  const DamageCase& c = GetParam();
  // Each case starts from a freshly encoded chart, so the damage of one cannot reach another.
  Bytes bytes = EncodeChart(SmallChart());
  c.damage(bytes);
  const ChartRead read = ReadChart(bytes);
  EXPECT_EQ(read.chart.accounts.size(), c.accounts);
  std::vector<ChartProblemKind> kinds;
  for (const ChartProblem& p : read.problems) {
    kinds.push_back(p.kind);
    EXPECT_FALSE(p.message.empty());
  }
  EXPECT_EQ(kinds, c.kinds);
  EXPECT_EQ(read.lostData(), c.lostData);
  if (c.problemRecord != 0) {
    // Must be an ASSERT, since the next line reads the first problem.
    ASSERT_FALSE(read.problems.empty());
    EXPECT_EQ(read.problems[0].record, c.problemRecord);
  }
  // Whatever was read is a chart the writer accepts again.
  EXPECT_NO_THROW(EncodeChart(read.chart));
}

// The intact chart has its header in record 1 and accounts in records 2 to 5. Losing 50 bytes
// spoils record 5 and leaves three accounts; 20 zero bytes after the end make a partial record 6
// but lose no data. A zero first byte in record 3 ends the chart there, so only one account is
// read and the ones behind it are reported as lost. Whole empty records at the end are no problem
// at all. Copying the first 11 bytes of record 2 over record 3 repeats the account number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChartDamage,
    ::testing::Values(DamageCase{"Intact", [](Bytes&) {}, 4, {}, false, 0},
                      DamageCase{"TruncatedLastRecord",
                                 [](Bytes& b) { b.erase(b.end() - 50, b.end()); },
                                 3,
                                 {ChartProblemKind::kPartialRecord},
                                 true,
                                 5},
                      DamageCase{"TrailingZeroBytes",
                                 [](Bytes& b) { b.insert(b.end(), 20, 0); },
                                 4,
                                 {ChartProblemKind::kPartialRecord},
                                 false,
                                 6},
                      DamageCase{"EmptySlotInTheMiddle",
                                 [](Bytes& b) { At(b, 3)[0] = 0; },
                                 1,
                                 {ChartProblemKind::kAccountsAfterEnd},
                                 true,
                                 3},
                      DamageCase{"EmptySlotsBehindTheChart",
                                 [](Bytes& b) { b.insert(b.end(), 3 * kChartRecordLength, 0); },
                                 4,
                                 {},
                                 false,
                                 0},
                      DamageCase{"LineNumberOfLetters",
                                 [](Bytes& b) {
                                   // Offsets 41 and 42, counted from 0, hold the two characters of
                                   // the line number. Letters there are reported, but the account
                                   // is kept.
                                   At(b, 3)[41] = 'A';
                                   At(b, 3)[42] = 'B';
                                 },
                                 4,
                                 {ChartProblemKind::kBadLineNumber},
                                 false,
                                 3},
                      DamageCase{"AccountsOutOfOrder",
                                 [](Bytes& b) {
                                   // Swaps records 3 and 4, so 4010 comes before 2010. The problem
                                   // is reported at record 4, the first whose number is lower than
                                   // the one before it.
                                   Bytes r3(At(b, 3), At(b, 3) + kChartRecordLength);
                                   std::copy(At(b, 4), At(b, 4) + kChartRecordLength, At(b, 3));
                                   std::copy(r3.begin(), r3.end(), At(b, 4));
                                 },
                                 4,
                                 {ChartProblemKind::kOutOfOrder},
                                 false,
                                 4},
                      DamageCase{"RepeatedAccount",
                                 [](Bytes& b) { std::copy(At(b, 2), At(b, 2) + 11, At(b, 3)); },
                                 4,
                                 {ChartProblemKind::kOutOfOrder},
                                 false,
                                 3},
                      DamageCase{"HalfAHeader",
                                 [](Bytes& b) { b.erase(b.begin() + 60, b.end()); },
                                 0,
                                 {ChartProblemKind::kPartialRecord},
                                 true,
                                 1}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// The line number is taken from the leading digits, with spaces ignored: "1A" gives 1, and a field
// that starts with a letter gives 0.
TEST(Chart, LineNumberReadsLikeVal) {
  ChartAccount a;
  const std::pair<const char*, int> cases[] = {{"05", 5}, {" 7", 7}, {"7 ", 7},
                                               {"  ", 0}, {"AB", 0}, {"1A", 1}};
  for (const auto& [field, line] : cases) {
    a.lineField = FixedText<2>::From(field);
    EXPECT_EQ(a.Line(), line) << field;
  }
}

TEST(Chart, EmptyFileIsEmptyButAHalfHeaderIsDamaged) {
  // No bytes at all is an empty file, while 60 bytes are too few for a header and must not pass
  // for one.
  EXPECT_TRUE(ReadChart(Bytes()).empty());
  EXPECT_FALSE(ReadChart(Bytes(60, ' ')).empty());
}

TEST(Chart, ManyAccountsAreReadAndFound) {
  Chart chart;
  chart.header = ChartHeader::Make("BIG CLIENT", 12);
  double total = 0;
  for (int i = 0; i < 2500; ++i) {
    ChartAccount a;
    // The numbers run from 100000 to 107497 in steps of 3. All have six digits, so their order as
    // text is their order as numbers, which the search needs.
    a.number = AccountNumber::From(std::to_string(100000 + i * 3));
    a.name = FixedText<30>::From("Account " + std::to_string(i));
    a.lineField = ChartAccount::LineText(i % 99 + 1);
    // Signs alternate and each amount ends in .25, which a double holds exactly, so the total is
    // not blurred by rounding.
    a.balance = (i % 2 == 0 ? 1 : -1) * (i + 0.25);
    total += a.balance;
    chart.accounts.push_back(a);
  }
  const ChartRead read = ReadChart(EncodeChart(chart));
  ASSERT_EQ(read.chart.accounts.size(), 2500u);
  EXPECT_TRUE(read.problems.empty());
  EXPECT_DOUBLE_EQ(read.chart.BalanceTotal(), total);
  for (int i = 0; i < 2500; i += 7) {
    const ChartAccount* found = read.chart.Find(std::to_string(100000 + i * 3));
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(found->name.view().substr(0, 8), "Account ");
  }
  // 100001 falls in the gap between 100000 and 100003. The other two lie before the first account
  // and after the last, so a miss is tried at both ends as well.
  EXPECT_EQ(read.chart.Find("100001"), nullptr);
  EXPECT_EQ(read.chart.Find("0"), nullptr);
  EXPECT_EQ(read.chart.Find("999999"), nullptr);
}

// The index finds what the chart's binary search finds, in order or not.
TEST(AccountIndex, FindsWhatTheSearchFinds) {
  const auto accountsOf = [](const std::vector<std::string>& numbers) {
    std::vector<ChartAccount> accounts(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i)
      accounts[i].number = AccountNumber::From(numbers[i]);
    return accounts;
  };
  std::vector<std::string> many;
  many.reserve(3000);
  for (int i = 0; i < 3000; ++i) many.push_back(std::to_string(100000 + i * 3));
  // The two strings with high bytes are split because a hexadecimal escape would otherwise take
  // the letters "ACC" or the like that follow as further digits.
  const std::vector<std::vector<std::string>> charts = {
      {},
      {"1000"},
      many,
      {"1000",
       "\x80"
       "ACCT",
       "\xFF"
       "X"},                                             // bytes above 0x7F sort last
      {"1000", "3000", "2000", "4000", "5000", "0100"},  // out of order: some are missed
      {"1000", "1000", "2000"},                          // a repeated number
  };
  const std::vector<std::string> absent = {"0", "1001", "999999", "ZZZZ", "100001"};
  for (const std::vector<std::string>& numbers : charts) {
    const std::vector<ChartAccount> accounts = accountsOf(numbers);
    const AccountIndex index(accounts);
    // The header takes record 1, so n accounts end at record n + 1. For no accounts that is 1, and
    // the search from 2 to 1 has nothing to look at.
    EXPECT_EQ(index.LastRecord(), static_cast<long>(numbers.size()) + 1);
    std::vector<std::string> wanted = numbers;
    wanted.insert(wanted.end(), absent.begin(), absent.end());
    for (const std::string& w : wanted) {
      const AccountNumber number = AccountNumber::From(w);
      // The plain search asks for numbers by record, and the first account is record 2, hence the
      // index r - 2.
      const AccountSearch plain = SearchAccounts(2, index.LastRecord(), number.view(), [&](long r) {
        return accounts[static_cast<std::size_t>(r - 2)].number.view();
      });
      const AccountSearch search = index.Search(number);
      EXPECT_EQ(search.found, plain.found) << w;
      // The end position is compared on a miss too, so the index must stop at the same place as
      // the search and not merely agree that nothing was found.
      EXPECT_EQ(search.low, plain.low) << w;
      EXPECT_EQ(index.Find(number), plain.found) << w;
    }
  }
  // In order, every account is found at its record.
  const AccountIndex index(accountsOf(many));
  EXPECT_TRUE(index.ascending());
  for (std::size_t i = 0; i < many.size(); ++i) {
    EXPECT_EQ(index.Find(AccountNumber::From(many[i])), Chart::RecordOf(i)) << many[i];
  }
  EXPECT_FALSE(AccountIndex(accountsOf(charts[4])).ascending());
  // "0100" stands last, in record 7, behind larger numbers. The search meets a larger number in
  // the middle and goes on to the left, away from it. The index has to give the same 0, though the
  // account is there.
  EXPECT_EQ(AccountIndex(accountsOf(charts[4])).Find(AccountNumber::From("0100")),
            0);  // the search misses it
}

TEST(Chart, WriterRefusesAnEmptySlotAccount) {
  Chart chart = SmallChart();
  // Status 0 marks an empty slot, which the reader takes as the end of the chart. Writing it would
  // hide this account and those behind it, so the writer throws.
  chart.accounts[1].status = 0;
  EXPECT_THROW(EncodeChart(chart), LedgerFormatError);
}

TEST(Chart, SaveAndLoad) {
  test::TempDir dir;
  const Chart chart = SmallChart();
  SaveChart(dir / "CXX0725.GL1", chart);
  EXPECT_EQ(test::ReadBytes(dir / "CXX0725.GL1"), EncodeChart(chart));
  EXPECT_EQ(LoadChart(dir / "CXX0725.GL1").chart.accounts.size(), 4u);
  // No temporary file may stay beside the saved chart.
  EXPECT_FALSE(std::filesystem::exists(dir / "CXX0725.GL1.tmp"));
  // A chart file that does not exist is an error, not an empty chart. Saving likewise fails when
  // the folder is missing instead of creating it.
  EXPECT_THROW(LoadChart(dir / "NONE.GL1"), RunError);
  EXPECT_THROW(SaveChart(dir / "missing" / "C.GL1", chart), RunError);
}

// --- balance check ----------------------------------------------------------------

TEST(BalanceCheck, ThresholdAndMasks) {
  struct Case {
    double total;
    bool warn;
    std::string_view mask;
  };
  // The warning starts at half a cent in either direction: 0.004 passes and 0.005 warns. The short
  // mask serves up to 4000.00 inclusive, and one cent more in either direction takes the long one.
  const Case cases[] = {
      {0.0, false, kBalanceShortMask},    {0.004, false, kBalanceShortMask},
      {-0.004, false, kBalanceShortMask}, {0.005, true, kBalanceShortMask},
      {-0.005, true, kBalanceShortMask},  {-4000.00, true, kBalanceShortMask},
      {-4000.01, true, kBalanceLongMask}, {4000.01, true, kBalanceLongMask},
  };
  for (const Case& c : cases) {
    const BalanceCheck check = CheckBalance(c.total);
    EXPECT_EQ(check.warn(), c.warn) << c.total;
    EXPECT_EQ(check.mask(), c.mask) << c.total;
  }
}

TEST(BalanceCheck, UnbalancedChartTotal) {
  Chart chart = SmallChart();
  // The small chart adds up to zero, so this amount alone becomes the total. It is compared with a
  // tolerance because sums of decimal cents in doubles are not exact.
  chart.accounts[0].balance += 12.34;
  const BalanceCheck check = CheckBalance(ReadChart(EncodeChart(chart)).chart);
  EXPECT_TRUE(check.warn());
  EXPECT_NEAR(check.total, 12.34, 1e-9);
  EXPECT_EQ(check.FormattedTotal(), FormatUsing(kBalanceShortMask, check.total));
}

// --- fiscal year -----------------------------------------------------------------

TEST(FiscalYear, StartDate) {
  struct Case {
    int yearEnd;
    const char* statementDate;
    const char* start;
  };
  // The year starts in the month after the year-end month. With a June year end, 03/31/88 belongs
  // to the year from 07/01/87, but 07/31/88 already to the one from 07/01/88. Going back from year
  // 00 gives 99, and a year-end month of 0 counts as December.
  const Case cases[] = {
      {6, "03/31/88", "07/01/87"},  {12, "03/31/88", "01/01/88"}, {6, "07/31/88", "07/01/88"},
      {6, "06/30/88", "07/01/87"},  {6, "03/31/00", "07/01/99"},  {0, "03/31/88", "01/01/88"},
      {11, "12/31/88", "12/01/88"}, {11, "11/30/88", "12/01/87"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FiscalYearStartDate(c.yearEnd, c.statementDate), c.start)
        << c.yearEnd << " " << c.statementDate;
  }
}

TEST(FiscalYear, MonthsThroughAPeriod) {
  const auto codes = [](int yearEnd, YearMonth period) {
    std::string out;
    for (YearMonth ym : FiscalMonthsThrough(yearEnd, period)) out += PeriodCode(ym) + " ";
    return out;
  };
  EXPECT_EQ(codes(12, {1988, 3}), "0188 0288 0388 ");
  // In the year-end month itself all twelve months are listed. One month later, in the case of
  // July 2024 below, the list starts again with a single month.
  EXPECT_EQ(codes(6, {2024, 6}), "0723 0823 0923 1023 1123 1223 0124 0224 0324 0424 0524 0624 ");
  EXPECT_EQ(codes(6, {2000, 1}), "0799 0899 0999 1099 1199 1299 0100 ");
  EXPECT_EQ(codes(6, {2024, 7}), "0724 ");
  // Twelve codes of four digits, each followed by a space.
  EXPECT_EQ(codes(12, {2024, 12}).size(), 12u * 5);
  // A year-end month of 99 counts as December, so the list starts in January.
  EXPECT_EQ(codes(99, {2024, 2}), "0124 0224 ");
}

}  // namespace
}  // namespace kp
