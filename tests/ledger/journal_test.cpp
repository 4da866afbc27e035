/*
 * Runs journal text through the whole ledger path and checks each stage: parsing into a header,
 * accounts and transactions, posting those month by month, and encoding every month as a chart
 * file and a transaction file. Most tests put a short body behind one shared header, so the line
 * numbers they expect depend on that header's length. Later tests run the glpost program through
 * the shell and inspect its exit status, messages and output folder. The last ones use the demo
 * journal, first checking its coverage and then comparing the posted charts with hledger's own
 * reading of it.
 */
#include "ledger/journal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "ledger/statement_lines.h"
#include "ledger/transactions.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

const std::filesystem::path kDemo =
    std::filesystem::path(KP_SOURCE_DIR) / "data" / "demo" / "demo.journal";

constexpr const char* kHeader =
    "; client: TS\n"
    "; company: Test Supply\n"
    "; fiscal-year-end: 6\n"
    "; cash-account: 1010\n"
    "account 1010 Cash  ; line: 1\n"
    "account 2010 Payable  ; number: 2010, line: 30\n"
    "account 4010 Sales  ; line: 50, side: D\n"
    "account 6200 Rent  ; line: 64, side: S\n"
    "\n";

JournalParse Parse(const std::string& body) { return ParseJournal(std::string(kHeader) + body); }

// Joins the formatted errors, one to a line, so that a failed assertion shows what the parser
// objected to and not just a wrong count.
std::string Errors(const JournalParse& p) {
  std::string out;
  for (const JournalError& e : p.errors) out += FormatJournalError(e) + "\n";
  return out;
}

TEST(Journal, ParsesHeaderAccountsAndTransactions) {
  const JournalParse p = Parse(
      "2025-07-02 * (1001) Rent July  ; code: CK, memo: anything\n"
      "    ; a comment line inside the transaction\n"
      "    6200 Rent  $1,000.00\n"
      "    1010 Cash\n");
  // "$1,000.00" has a thousands separator: not in the subset.
  ASSERT_EQ(p.errors.size(), 1u) << Errors(p);
  // The body's first line is 10 and its comment line is 11, which puts the rejected amount on 12.
  EXPECT_EQ(p.errors[0].line, 12);

  // The four transactions vary what the parser must accept: dates with dashes, slashes or dots, a
  // code on the first line or in a comment line below it, a lower-case code, a numeric code, and
  // references that are text, numeric or absent. The last one has a single posting of 0, which
  // balances by itself.
  const JournalParse q = Parse(
      "2025-07-02 * (1001) Rent July  ; code: CK, memo: anything\n"
      "    ; a comment line inside the transaction\n"
      "    6200 Rent  1000\n"
      "    1010 Cash\n"
      "\n"
      "2025-07-05 (S12) Cash sales\n"
      "    ; code: sa\n"
      "    1010 Cash  250.5\n"
      "    4010 Sales  -250.50  ; posting comment\n"
      "\n"
      "2025/07/31 (#77) Accrual  ; code: JE\n"
      "    6200 Rent  12.00\n"
      "    2010 Payable  -12.00\n"
      "\n"
      "2025.08.01 Misc memo  ; code: 12\n"
      "    6200 Rent  0\n");
  ASSERT_TRUE(q.ok()) << Errors(q);
  const Journal& j = q.journal;
  EXPECT_EQ(j.header.client, "TS");
  EXPECT_EQ(j.header.company, "Test Supply");
  EXPECT_EQ(j.header.yearEndMonth, 6);
  EXPECT_EQ(j.header.cashAccount, "1010");
  // kHeader has no key for this value, so the parser supplies it.
  EXPECT_EQ(j.header.firstIncomeLine, 50);
  ASSERT_EQ(j.accounts.size(), 4u);
  // Numbers are padded with spaces to 10 characters, and descriptions further down to 20.
  // Comparisons against view() must therefore include the padding.
  EXPECT_EQ(j.accounts[1].number.view(), "2010      ");
  EXPECT_EQ(j.accounts[1].name.view().substr(0, 8), "Payable ");
  EXPECT_EQ(j.accounts[1].line, 30);
  EXPECT_TRUE(j.accounts[2].detail);
  EXPECT_FALSE(j.accounts[3].detail);

  ASSERT_EQ(j.transactions.size(), 4u);
  const JournalTransaction& check = j.transactions[0];
  EXPECT_EQ(check.code, 1);
  EXPECT_FLOAT_EQ(ReferenceNumber(check.reference), 1001.0f);
  EXPECT_EQ(check.description.view(), "Rent July           ");
  EXPECT_EQ(check.date.Digits(), "070225");
  ASSERT_EQ(check.postings.size(), 2u);
  // Amounts are held as whole cents, so 1000 becomes 100000 here and 250.5 in the next transaction
  // becomes 25050, the same as 250.50.
  EXPECT_EQ(check.postings[0].cents, 100000);
  EXPECT_EQ(check.postings[1].cents, -100000);  // the amount left out balances the rest

  const JournalTransaction& sale = j.transactions[1];
  EXPECT_EQ(sale.code, 2);
  // A text reference fills four characters, so S12 gains one trailing space.
  EXPECT_EQ(ReferenceText(sale.reference), "S12 ");
  EXPECT_EQ(sale.postings[0].cents, 25050);
  EXPECT_FALSE(sale.description.HasNul());

  const JournalTransaction& voucher = j.transactions[2];
  EXPECT_EQ(voucher.code, 5);
  // For a journal entry, a numeric reference such as #77 shows as a NUL in the description.
  // ReferenceIsNumber takes the code and the description and tells from them that the reference
  // bytes hold a number; the sale above, whose reference is text, has no NUL.
  EXPECT_TRUE(voucher.description.HasNul());
  EXPECT_TRUE(ReferenceIsNumber(voucher.code, voucher.description.view()));
  EXPECT_FLOAT_EQ(ReferenceNumber(voucher.reference), 77.0f);

  const JournalTransaction& misc = j.transactions[3];
  EXPECT_EQ(misc.code, 12);
  // With no reference in the journal, the stored reference reads as the number zero.
  EXPECT_FLOAT_EQ(ReferenceNumber(misc.reference), 0.0f);
  EXPECT_EQ(misc.date.Digits(), "080125");
}

TEST(Journal, ErrorsNameTheirLine) {
  struct Case {
    std::string body;  // after the 9 header lines: its first line is line 10
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"2025-02-30 Bad date\n    1010 Cash  1\n    6200 Rent  -1\n", 10,
       "\"2025-02-30\" is not a date: 2025-02 has 28 days"},
      {"2025-13-01 Bad date\n    1010 Cash  1\n    6200 Rent  -1\n", 10,
       "is not a date: there is no month 13"},
      {"25-07-01 Bad date\n    1010 Cash  1\n    6200 Rent  -1\n", 10,
       "not a date of the form YYYY-MM-DD"},
      {"2025-07-01 X\n    1010 Cash 1\n    6200 Rent  -1\n", 11, "after two spaces or a tab"},
      {"2025-07-01 X\n    1010 Cash  1\n    9999 Nowhere  -1\n", 12, "not declared"},
      {"2025-07-01 Unbalanced\n    1010 Cash  10.00\n    6200 Rent  -9.99\n", 10, "add up to 0.01"},
      {"2025-07-01 X\n    1010 Cash\n    6200 Rent\n", 12, "only one posting"},
      {"2025-07-01 A description longer than twenty\n    1010 Cash  1\n    6200 Rent  -1\n", 10,
       "longer than 20"},
      {"2025-07-01 (ABCDE) X  ; code: JE\n    1010 Cash  1\n    6200 Rent  -1\n", 10,
       "at most 4 characters"},
      {"2025-07-01 (12A) X  ; code: CK\n    1010 Cash  1\n    6200 Rent  -1\n", 10,
       "check, voucher or document"},
      {"2025-07-01 X  ; code: ZZ\n    1010 Cash  1\n    6200 Rent  -1\n", 10,
       "no transaction code"},
      {"2025-07-01 X\n    ; code: 101\n    1010 Cash  1\n    6200 Rent  -1\n", 11,
       "no transaction code"},
      {"2025-07-01 No postings\n\n", 10, "no postings"},
      {std::string("2025-07-01 Twelve\n") +
           "    1010 Cash  1\n    1010 Cash  1\n    1010 Cash  1\n    1010 Cash  1\n    1010 Cash  1\n"
           "    1010 Cash  1\n    1010 Cash  1\n    1010 Cash  1\n    1010 Cash  1\n    1010 Cash  1\n"
           "    1010 Cash  1\n    6200 Rent\n",
       10, "at most 11"},
      {"account 1010 Cash again  ; line: 1\n", 10, "declared already on line 5"},
      {"account 1010 Cash  ; number: 1020, line: 1\n", 10,
       "\"1010 Cash\" is declared already on line 5"},
      {"account 3000 Equity\n", 10, "no statement line"},
      {"account 3000 Equity ; line: 45\n", 10,
       "\"3000 Equity ; line: 45\": the comment must follow the account name after two spaces"},
      {"account 3000 Equity  ; line: 100\n", 10, "0 to 99"},
      {"account 3000 Equity  ; line: 45, side: X\n", 10, "D (detail) or S"},
      {"account 12345678901 Too long  ; line: 1\n", 10, "1 to 10 characters"},
      {"account 3000 An account name that is over thirty  ; line: 45\n", 10, "longer than 30"},
      {"include other.journal\n", 10, "not part of the journal format"},
      {"2025-07-01 X\n    (1010 Cash)  1\n    6200 Rent  -1\n", 11, "virtual postings"},
      {"2025-07-01 X\n    1010 Cash  1 = 5\n    6200 Rent  -1\n", 11, "balance assertions"},
      {"2025-07-01 X\n    1010 Cash  $1\n    6200 Rent  -1\n", 12, "lacks a \"$\""},
      {"2025-07-01=2025-07-03 X\n    1010 Cash  1\n    6200 Rent  -1\n", 10, "secondary dates"},
      {"    1010 Cash  1\n", 10, "outside a transaction"},
      {"2025-07-01 Caf\xC3\xA9\n    1010 Cash  1\n    6200 Rent  -1\n", 10, "not printable ASCII"},
      {"2025-07-01 X\n    1010 Cash  1.005\n    6200 Rent  -1\n", 11, "up to 2 decimals"},
  };
  for (const Case& c : cases) {
    const JournalParse p = Parse(c.body);
    // Assert, not expect: the checks below index errors[0], which must exist.
    ASSERT_EQ(p.errors.size(), 1u) << c.body << "\n" << Errors(p);
    EXPECT_EQ(p.errors[0].line, c.line) << c.body;
    EXPECT_NE(p.errors[0].message.find(c.message), std::string::npos) << p.errors[0].message;
  }
}

TEST(Journal, HeaderErrors) {
  const JournalParse noCompany = ParseJournal("; client: AB\naccount 1010 Cash  ; line: 1\n");
  ASSERT_EQ(noCompany.errors.size(), 1u);
  EXPECT_NE(noCompany.errors[0].message.find("no company"), std::string::npos);

  const JournalParse p = ParseJournal(
      "; company: A*B\n"
      "; fiscal-year-end: 13\n"
      "; client: ABC\n"
      "; cash-account: 1099\n"
      "; fiscal-year-end: 6\n"
      "account 1010 Cash  ; line: 1\n");
  std::vector<int> lines;
  for (const JournalError& e : p.errors) lines.push_back(e.line);
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 4, 5})) << Errors(p);
  // A company line after the header is an ordinary comment.
  EXPECT_TRUE(ParseJournal("; company: A\naccount 1010 Cash  ; line: 1\n; company: B\n").ok());
}

TEST(Journal, Cp437Names) {
  // Stands in for a code page table: it gives the byte for one character and -1 for everything
  // else. Plain ASCII still parses although this lookup returns -1 for it too. Without a lookup
  // the same accented letter is an error, as the Caf\xC3\xA9 case in ErrorsNameTheirLine shows.
  const auto lookup = [](char32_t cp) -> int { return cp == U'\u00E9' ? 0x82 : -1; };
  const JournalParse p = ParseJournal(
      "; company: Caf\xC3\xA9 Noir\n"
      "account 1010 Caisse \xC3\xA9  ; line: 1\n"
      "account 1020 Banque \xE2\x82\xAC  ; line: 1\n",
      lookup);
  ASSERT_EQ(p.errors.size(), 1u) << Errors(p);
  EXPECT_EQ(p.errors[0].line, 3);  // the euro sign has no CP437 byte
  EXPECT_EQ(p.journal.header.company, "Caf\x82 Noir");
  EXPECT_EQ(p.journal.accounts[0].name.view().substr(0, 8), "Caisse \x82");
}

TEST(Journal, CodesAndPeriods) {
  // Codes can be given as two letters in either case or as a number from 1 to 100; CK and CD share
  // code 1.
  const std::pair<const char*, int> codes[] = {{"CK", 1}, {"cd", 1},   {"SA", 2}, {"PR", 3},
                                               {"DP", 4}, {"JE", 5},   {"MC", 6}, {"VR", 7},
                                               {"8", 8},  {"100", 100}};
  for (const auto& [text, code] : codes) EXPECT_EQ(TransactionCodeFromText(text), code) << text;
  for (const char* bad : {"0", "101", "XX", "", "1.5"})
    EXPECT_FALSE(TransactionCodeFromText(bad)) << bad;
  // The four-digit form is month then year, with the century chosen from the two year digits: 26
  // gives 2026, 88 gives 1988 and 00 gives 2000. The long form is year first and takes only a
  // dash.
  EXPECT_EQ(ParsePeriod("0626"), (YearMonth{2026, 6}));
  EXPECT_EQ(ParsePeriod("0388"), (YearMonth{1988, 3}));
  EXPECT_EQ(ParsePeriod("0100"), (YearMonth{2000, 1}));
  EXPECT_EQ(ParsePeriod("2025-11"), (YearMonth{2025, 11}));
  for (const char* bad : {"1326", "0026", "626", "2025-13", "2025/11", "abcd"})
    EXPECT_FALSE(ParsePeriod(bad)) << bad;
}

// A fiscal year ending in June, posted through January: July to December of
// one calendar year and January of the next.
TEST(Posting, MonthsAcrossTwoCalendarYears) {
  const JournalParse p = Parse(
      "2025-06-30 (OB) Opening  ; code: JE\n"
      "    1010 Cash  500.00\n"
      "    2010 Payable  -500.00\n"
      "\n"
      "2025-07-31 (1001) Rent July  ; code: CK\n"
      "    6200 Rent  100.00\n"
      "    1010 Cash\n"
      "\n"
      "2025-07-02 (S1) Sales  ; code: SA\n"
      "    1010 Cash  40.00\n"
      "    4010 Sales\n"
      "\n"
      "2025-12-15 (1002) Rent December  ; code: CK\n"
      "    6200 Rent  100.00\n"
      "    1010 Cash\n"
      "\n"
      "2026-01-10 (S2) Sales  ; code: SA\n"
      "    1010 Cash  300.00\n"
      "    4010 Sales\n"
      "\n"
      "2026-02-01 (1003) Rent February  ; code: CK\n"
      "    6200 Rent  100.00\n"
      "    1010 Cash\n");
  ASSERT_TRUE(p.ok()) << Errors(p);
  // Posting through January 2026 with a June year end starts at July 2025 and gives seven months.
  // The June transaction falls before that start and only feeds the opening balances; the February
  // one is counted as later and left out of every month.
  const Posting posting = PostJournal(p.journal, {2026, 1});
  EXPECT_EQ(posting.fiscalYearStart, (YearMonth{2025, 7}));
  EXPECT_EQ(posting.openingTransactions, 1u);
  EXPECT_EQ(posting.laterTransactions, 1u);
  EXPECT_TRUE(posting.warnings.empty());
  ASSERT_EQ(posting.months.size(), 7u);

  struct Expect {
    const char* code;
    double cashChange, cashBalance, salesBalance;
    std::size_t entries;
  };
  // Cash opens at 500. July adds 40 and takes 100, a change of -60 to 440; December takes 100,
  // leaving 340; January adds 300, giving 640. Months without transactions still get a chart that
  // carries the balances forward. Sales are credits, hence negative, and run from -40 to -340.
  const Expect expected[] = {
      {"0725", -60, 440, -40, 2},  {"0825", 0, 440, -40, 0}, {"0925", 0, 440, -40, 0},
      {"1025", 0, 440, -40, 0},    {"1125", 0, 440, -40, 0}, {"1225", -100, 340, -40, 1},
      {"0126", 300, 640, -340, 1},
  };
  for (std::size_t m = 0; m < 7; ++m) {
    const PostedMonth& month = posting.months[m];
    EXPECT_EQ(PeriodCode(month.month), expected[m].code);
    const ChartAccount* cash = month.chart.Find("1010");
    const ChartAccount* sales = month.chart.Find("4010");
    ASSERT_NE(cash, nullptr);
    ASSERT_NE(sales, nullptr);
    EXPECT_DOUBLE_EQ(cash->periodChange, expected[m].cashChange) << expected[m].code;
    EXPECT_DOUBLE_EQ(cash->balance, expected[m].cashBalance) << expected[m].code;
    EXPECT_DOUBLE_EQ(sales->balance, expected[m].salesBalance) << expected[m].code;
    EXPECT_EQ(month.entries.size(), expected[m].entries) << expected[m].code;
    EXPECT_FALSE(CheckBalance(month.chart).warn());
  }
  // Entries of a month go by date: the sale of the 2nd before the rent of the 31st.
  EXPECT_EQ(posting.months[0].entries[0].date.view(), "070225");
  // Code 1 is the rent check, which the journal lists before the sale.
  EXPECT_EQ(posting.months[0].entries[1].code, 1);

  const std::vector<LedgerFile> files = BuildLedgerFiles(posting, "TS");
  // Each month gives two files, the chart (GL1) and then the transactions (GL2), so month m is at
  // indexes 2m and 2m + 1. Index 3 is thus August's transactions and index 12 January's chart.
  ASSERT_EQ(files.size(), 14u);
  EXPECT_EQ(files[0].name, "CTS0725.GL1");
  EXPECT_EQ(files[1].name, "CTS0725.GL2");
  EXPECT_EQ(files[13].name, "CTS0126.GL2");
  EXPECT_TRUE(files[3].bytes.empty());  // August: no transactions, a zero-length file

  // Decodes the bytes just built, so the header values must survive a trip through the file format
  // and not merely sit in the Posting.
  const ChartRead chart = ReadChart(files[12].bytes);
  EXPECT_TRUE(chart.problems.empty());
  EXPECT_EQ(chart.chart.header.CompanyName(), "Test Supply");
  EXPECT_EQ(chart.chart.header.YearEndMonth(), 6);
  EXPECT_EQ(chart.chart.header.cashAccount.view(), "1010      ");
  EXPECT_EQ(FiscalYearStartDate(chart.chart.header.YearEndMonth(), "01/31/26"), "07/01/25");

  const TransactionFile july = TransactionFile::FromBytes(files[1].bytes);
  ASSERT_EQ(july.entries().size(), 2u);
  const TransactionEntry& sale = july.entries()[0];
  EXPECT_EQ(sale.code, 2);
  EXPECT_EQ(sale.ReferenceText(), "S1  ");
  EXPECT_EQ(sale.date.view(), "070225");
  const TransactionEntry& rent = july.entries()[1];
  EXPECT_EQ(rent.code, 1);
  EXPECT_FLOAT_EQ(rent.ReferenceNumber(), 1001.0f);
  // The lines of all entries form one flat list in entry order: 0 and 1 belong to the sale, 2 and
  // 3 to the rent, so index 3 is the rent's cash line.
  ASSERT_EQ(july.lines().size(), 4u);
  EXPECT_EQ(july.lines()[3].account.view(), "1010      ");
  EXPECT_DOUBLE_EQ(july.lines()[3].amount, -100.0);
}

TEST(Posting, CalendarFiscalYearAndIncomeOpeningWarning) {
  const JournalParse p = Parse(
      "2024-12-31 Last year sales\n"
      "    1010 Cash  80.00\n"
      "    4010 Sales\n"
      "\n"
      "2025-03-03 Rent\n"
      "    6200 Rent  10.00\n"
      "    1010 Cash\n");
  ASSERT_TRUE(p.ok()) << Errors(p);
  Journal j = p.journal;
  // Moving the year end to December in the parsed journal makes January 2025 the start of the
  // fiscal year, and the sale of 2024-12-31 becomes an opening transaction.
  j.header.yearEndMonth = 12;
  const Posting posting = PostJournal(j, {2025, 3});
  ASSERT_EQ(posting.months.size(), 3u);
  EXPECT_EQ(PeriodCode(posting.months[0].month), "0125");
  // 80 brought forward less the rent of 10 in March.
  EXPECT_DOUBLE_EQ(posting.months[2].chart.Find("1010")->balance, 70.0);
  // The opening sale leaves a balance on 4010, an income account, at the start of the year.
  // Posting goes ahead but gives a warning that names the account.
  ASSERT_EQ(posting.warnings.size(), 1u);
  EXPECT_NE(posting.warnings[0].find("4010"), std::string::npos);
}

// The posting stores each amount as the MBF number nearest its decimal, in
// the chart and in the transaction file, as the old posting programs did.
TEST(Posting, AmountsAreTheMbfNumberNearestTheDecimal) {
  const JournalParse p = Parse(
      "2025-07-09 (1001) Rent  ; code: CK\n"
      "    6200 Rent  1234.56\n"
      "    1010 Cash\n");
  ASSERT_TRUE(p.ok()) << Errors(p);
  const std::vector<LedgerFile> files = BuildLedgerFiles(PostJournal(p.journal, {2025, 7}), "TS");
  ASSERT_EQ(files.size(), 2u);
  const std::vector<std::uint8_t> rent{0x52, 0xB8, 0x1E, 0x85, 0xEB, 0x51, 0x1A, 0x8B};
  const std::vector<std::uint8_t> cash{0x52, 0xB8, 0x1E, 0x85, 0xEB, 0x51, 0x9A, 0x8B};
  // Copies eight bytes, one stored amount, from a zero-based offset. The byte positions in the
  // comment below count from 1, so byte 53 of a record is offset 52.
  const auto at = [](const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(offset),
                                     bytes.begin() + static_cast<long>(offset + 8));
  };
  // Chart records: 1010 is record 2, 6200 record 5; change at byte 53, balance at 61.
  EXPECT_EQ(at(files[0].bytes, 128 + 52), cash);
  EXPECT_EQ(at(files[0].bytes, 128 + 60), cash);
  EXPECT_EQ(at(files[0].bytes, 4 * 128 + 60), rent);
  // Transaction file: the entry at offset 4, its lines after the 36-byte header.
  EXPECT_EQ(at(files[1].bytes, 4 + 36 + 10), rent);
  EXPECT_EQ(at(files[1].bytes, 4 + 36 + 18 + 10), cash);
  // Reading the chart back and writing it again keeps those bytes.
  EXPECT_EQ(EncodeChart(ReadChart(files[0].bytes).chart), files[0].bytes);
}

TEST(Posting, HandBuiltUnbalancedJournalIsRefused) {
  JournalParse p = Parse("2025-07-01 X\n    1010 Cash  1\n    6200 Rent  -1\n");
  ASSERT_TRUE(p.ok());
  // Editing the cents after parsing gets past the parser's balance check: 100 - 99 leaves one
  // cent. PostJournal must check the balance again itself, since a Journal need not come from
  // text.
  p.journal.transactions[0].postings[1].cents = -99;
  EXPECT_THROW(PostJournal(p.journal, {2025, 7}), LedgerFormatError);
}

// glpost itself: errors name the journal's lines and nothing is written.
TEST(Glpost, UnbalancedJournalWritesNothing) {
  const std::filesystem::path glpost = std::filesystem::path(KP_PROGRAM_DIR) / "glpost";
  ASSERT_TRUE(std::filesystem::exists(glpost)) << "build the glpost target first";
  test::TempDir dir;
  test::WriteText(dir / "bad.journal",
                  std::string(kHeader) +
                      "2025-07-01 Balanced\n    1010 Cash  5\n    6200 Rent  -5\n\n"
                      "2025-07-02 Unbalanced\n    1010 Cash  5\n    6200 Rent  -4\n");
  std::filesystem::create_directory(dir / "data");
  // A chart already in place under the very name this run would write, with contents that would
  // reveal any overwriting.
  test::WriteText(dir / "data" / "CTS0725.GL1", "old chart");
  // The error output goes beside the data folder, not into it, so that the listing below shows
  // only what glpost left there.
  const std::string command = glpost.string() + " " + (dir / "bad.journal").string() + " --to " +
                              (dir / "data").string() + " --period 0725 2>" +
                              (dir / "err.txt").string();
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not an exit code, so the exit code may be read only once
  // the process is known to have ended normally.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(
      test::ReadText(dir / "err.txt").find("bad.journal:14: the transaction does not balance"),
      std::string::npos)
      << test::ReadText(dir / "err.txt");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir / "data"))
    names.push_back(e.path().filename());
  // The old chart must be the only name left: no transaction file, lock file or temporary.
  EXPECT_EQ(names, std::vector<std::string>{"CTS0725.GL1"});
  EXPECT_EQ(test::ReadText(dir / "data" / "CTS0725.GL1"), "old chart");
}

TEST(Glpost, PostsTheDemoClient) {
  const std::filesystem::path glpost = std::filesystem::path(KP_PROGRAM_DIR) / "glpost";
  ASSERT_TRUE(std::filesystem::exists(glpost)) << "build the glpost target first";
  test::TempDir dir;
  const std::string command = glpost.string() + " " + kDemo.string() +
                              " --client DM --period 0626 --quiet --to " + dir.path().string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  // One run for the last period writes the earlier months of the fiscal year as well; these four
  // are a sample of them, on both sides of the new calendar year.
  for (const char* code : {"0725", "1225", "0126", "0626"}) {
    const ChartRead chart = LoadChart(dir / ChartFileName("DM", code));
    EXPECT_TRUE(chart.problems.empty()) << code;
    EXPECT_GT(chart.chart.accounts.size(), 40u);
    EXPECT_FALSE(CheckBalance(chart.chart).warn()) << code;
    const TransactionFile gl2 = TransactionFile::Load(dir / TransactionFileName("DM", code));
    EXPECT_TRUE(gl2.problems().empty()) << code;
    // The transaction file's lines add up to each account's period change.
    std::map<std::string, double> sums;
    // An account with no lines in the month gets 0 from the map lookup below, so its period change
    // must be zero as well. The tolerance of 0.005 is half a cent, enough for rounding in the sums
    // but too little to hide a missing cent.
    for (const TransactionLine& line : gl2.lines()) sums[line.account.str()] += line.amount;
    for (const ChartAccount& a : chart.chart.accounts) {
      EXPECT_NEAR(sums[a.number.str()], a.periodChange, 0.005) << code << " " << a.number.view();
    }
  }
}

// The demo journal: every transaction code, a depreciation closing each
// month, payroll checks, and lines that the default layout has.
TEST(Demo, CoversWhatTheProgramsPrint) {
  const JournalParse p = ParseJournalFile(kDemo);
  ASSERT_TRUE(p.ok()) << Errors(p);
  EXPECT_EQ(p.journal.header.client, "DM");
  std::map<int, int> byCode;
  int depreciation = 0;
  for (const JournalTransaction& t : p.journal.transactions) {
    ++byCode[t.code];
    if (t.code == 6 && t.description.view().starts_with("Depreciation")) ++depreciation;
  }
  // Indexing the map adds a zero for a code the journal lacks, so the check fails with that code
  // named.
  for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}) EXPECT_GT(byCode[code], 0) << code;
  EXPECT_GE(byCode[3], 48);
  EXPECT_EQ(depreciation, 12);
  EXPECT_GE(p.journal.transactions.size(), 300u);
  EXPECT_GE(p.journal.accounts.size(), 30u);

  std::vector<TextError> errors;
  const StatementLines lines = StatementLines::FromRecords(
      ParseStatementLinesText(test::ReadText(std::filesystem::path(KP_SOURCE_DIR) / "data" /
                                             "defaults" / "statement-lines.txt"),
                              errors));
  // An account pointing to a line that the default layout lacks would have no place on the
  // statements, so every account is checked and named on failure.
  for (const JournalAccount& a : p.journal.accounts)
    EXPECT_TRUE(lines.Exists(a.line)) << a.journalName;
}

// hledger reads the same journal and finds the balances glpost posts.
TEST(Demo, HledgerAgreesWithTheCharts) {
  // The shell's status is nonzero when the program cannot be found, and the test is then skipped,
  // not failed.
  if (std::system("hledger --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "hledger is not installed";
  const JournalParse p = ParseJournalFile(kDemo);
  ASSERT_TRUE(p.ok()) << Errors(p);
  test::TempDir dir;
  const Posting posting = PostJournal(p.journal, {2026, 6});
  WriteLedgerFiles(posting, "DM", dir.path());
  std::map<std::string, std::string> numberOf;
  // hledger prints accounts by their journal names while charts use numbers, so this map joins the
  // two.
  for (const JournalAccount& a : p.journal.accounts) numberOf[a.journalName] = a.number.str();

  // Balance at month end and change within the month, for three months.
  for (std::size_t m : {0u, 6u, 11u}) {
    const YearMonth ym = posting.months[m].month;
    // hledger's end date is exclusive, so the range must end on the first day of the next month;
    // after December that is January of the next year.
    const YearMonth next =
        ym.month == 12 ? YearMonth{ym.year + 1, 1} : YearMonth{ym.year, ym.month + 1};
    char begin[32];
    char end[32];
    std::snprintf(begin, sizeof begin, "%04d-%02d-01", ym.year, ym.month);
    std::snprintf(end, sizeof end, "%04d-%02d-01", next.year, next.month);
    const ChartRead chart = LoadChart(dir / ChartFileName("DM", PeriodCode(ym)));
    for (const bool change : {false, true}) {
      const std::string out = (dir / "bal.txt").string();
      // Without -b hledger sums everything before the end date, which matches the chart's balance,
      // opening entries included. With -b it sums the month alone, which matches the period
      // change. -N drops the total row, --flat prints full account names and -E keeps accounts
      // with a zero balance.
      const std::string command = "hledger -f " + kDemo.string() + " bal -N --flat -E" +
                                  (change ? std::string(" -b ") + begin : std::string()) + " -e " +
                                  end + " > " + out;
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      std::map<std::string, double> hledger;
      std::istringstream text(test::ReadText(out));
      for (std::string line; std::getline(text, line);) {
        std::istringstream fields(line);
        std::string amount;
        fields >> amount;
        std::string name;
        // Account names contain spaces, so the rest of the row after the amount is taken whole and
        // only its leading blanks are removed.
        std::getline(fields, name);
        name.erase(0, name.find_first_not_of(' '));
        ASSERT_TRUE(numberOf.count(name)) << "hledger account \"" << name << "\"";
        hledger[numberOf[name]] = amount == "0" ? 0.0 : std::stod(amount);
      }
      for (const ChartAccount& a : chart.chart.accounts) {
        const double mine = change ? a.periodChange : a.balance;
        // An account that hledger does not list counts as 0 here, so the chart must also show zero
        // for it.
        EXPECT_NEAR(hledger[a.number.str()], mine, 0.0001)
            << PeriodCode(ym) << " " << a.number.view() << (change ? " change" : " balance");
      }
    }
  }
}

}  // namespace
}  // namespace kp
