// glimport: a plain hledger journal posted into ledger files; its statement
// totals are hledger's; what the files cannot hold is refused by line.
#include "ledger/plain_journal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "ledger/chart.h"
#include "platform/cp437.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

namespace fs = std::filesystem;

// As `hledger print` writes it: "$" before the number, the sign after it,
// digit groups, a balance assertion, a tag.
constexpr const char* kBooks =
    "; a small shop kept in hledger\n"
    "2025-01-01 * Opening balances\n"
    "    assets:bank:checking         $12,500.00\n"
    "    assets:receivable             $1,200.50\n"
    "    liabilities:card               $-800.00\n"
    "    equity:opening balances\n"
    "\n"
    "2025-01-05 (1001) Rent January\n"
    "    expenses:rent              $1,500.00\n"
    "    assets:bank:checking\n"
    "\n"
    "2025-01-20 Sales week 3  ; tag: x\n"
    "    assets:bank:checking       $3,400.25 = $14,400.25\n"
    "    revenue:sales\n"
    "\n"
    "2025-02-03 (SUP) Supplies\n"
    "    expenses:office           $89.99\n"
    "    liabilities:card\n"
    "\n"
    "2025-02-10 Interest\n"
    "    assets:bank:checking           $2.10\n"
    "    income:interest               $-2.10\n"
    "    expenses:rent                      0\n";

std::string Errors(const std::vector<JournalError>& errors) {
  std::string out;
  for (const JournalError& e : errors) out += FormatJournalError(e) + "\n";
  return out;
}

TEST(PlainJournal, AccountsGetNumbersAndLinesByTypeUnlessMapped) {
  PlainImportOptions options;
  // The mapping names the client, the company and one account; the other seven accounts are left
  // to the importer's assumptions.
  options.mapping =
      "; client: PL\n"
      "; company: Plain Shop\n"
      "account assets:bank:checking  ; number: 1000, line: 1, side: D\n";
  const PlainImport p = ImportPlainJournal(kBooks, options, &platform::CodePointToCp437);
  ASSERT_TRUE(p.ok()) << Errors(p.errors) << Errors(p.mappingErrors);
  EXPECT_EQ(p.journal.header.company, "Plain Shop");
  EXPECT_EQ(p.journal.header.client, "PL");
  std::map<std::string, std::pair<std::string, int>> got;
  for (const JournalAccount& a : p.journal.accounts) {
    got[a.journalName] = {std::string(a.number.view().substr(0, a.number.view().find(' '))),
                          a.line};
  }
  // Assumed numbers rise by ten within each account type and follow the order of names, not of
  // first use: expenses:office gets 6010 and expenses:rent 6020, although rent is posted first.
  // Revenue and income accounts share one range. The mapped account keeps its 1000, and
  // assets:receivable still starts at 1010.
  const std::map<std::string, std::pair<std::string, int>> expected = {
      {"assets:bank:checking", {"1000", 1}}, {"assets:receivable", {"1010", 3}},
      {"liabilities:card", {"2010", 31}},    {"equity:opening balances", {"3010", 47}},
      {"income:interest", {"4010", 50}},     {"revenue:sales", {"4020", 50}},
      {"expenses:office", {"6010", 79}},     {"expenses:rent", {"6020", 79}}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(p.assumptions.size(), 7u);  // all but the mapped account
  ASSERT_EQ(p.journal.transactions.size(), 5u);
  // The digits in parentheses are kept as a text reference, not turned into a number.
  EXPECT_EQ(p.journal.transactions[1].reference, ReferenceFromText("1001"));
  // The posting without an amount takes what balances the others: -(12,500.00 + 1,200.50 - 800.00)
  // = -12,900.50.
  EXPECT_EQ(p.journal.transactions[0].postings[3].cents, -1290050);
}

TEST(PlainJournal, HledgerAccountTypesPlaceOtherNames) {
  // None of these names begins with a known type such as "assets", so the declared type decides
  // the statement line. It may be a letter or a full word.
  const PlainImport p = ImportPlainJournal(
      "account Checking  ; type: C\n"
      "account Owner  ; type: Equity\n"
      "account Fees  ; type: R\n"
      "account Postage  ; type: Expense\n"
      "\n"
      "2025-01-01 x\n    Checking  $5\n    Owner\n\n"
      "2025-01-02 y\n    Checking  $7\n    Fees\n\n"
      "2025-01-03 z\n    Postage  $1\n    Checking\n",
      {}, &platform::CodePointToCp437);
  ASSERT_TRUE(p.ok()) << Errors(p.errors);
  std::map<std::string, int> lines;
  for (const JournalAccount& a : p.journal.accounts) lines[a.journalName] = a.line;
  EXPECT_EQ(lines, (std::map<std::string, int>{
                       {"Checking", 1}, {"Owner", 47}, {"Fees", 50}, {"Postage", 79}}));
}

TEST(PlainJournal, AmountForms) {
  struct Case {
    const char* amount;
    long long cents;
  };
  // The decimal mark has to be worked out from the amount. With both marks present the last one is
  // decimal, as in 1.234,56. A lone comma before three digits groups thousands, so "1,000 kr" is
  // 100000 cents, while "12,5 kr" is 1250. A lone point stays decimal even before three digits:
  // "0.100" is 10 cents.
  const Case cases[] = {{"$1,234.56", 123456},   {"-$12", -1200},      {"$-12.5", -1250},
                        {"1234.56 EUR", 123456}, {"EUR -7", -700},     {"\u20ac1.234,56", 123456},
                        {"12,5 kr", 1250},       {"1,000 kr", 100000}, {"0.100", 10}};
  for (const Case& c : cases) {
    // At least two blanks must separate the account from the amount, because account names may
    // contain single blanks.
    const std::string journal =
        std::string("2025-01-01 x\n    assets:a  ") + c.amount + "\n    equity:b\n";
    const PlainImport p = ImportPlainJournal(journal, {}, &platform::CodePointToCp437);
    ASSERT_TRUE(p.ok()) << c.amount << ": " << Errors(p.errors);
    EXPECT_EQ(p.journal.transactions.at(0).postings.at(0).cents, c.cents) << c.amount;
  }
}

TEST(PlainJournal, WhatTheFilesCannotHoldIsRefusedByLine) {
  struct Case {
    const char* journal;
    int line;
    const char* message;
  };
  // The number is the journal line the error must point to: the posting itself where one posting
  // is at fault, but the transaction's first line when the description is too long or the whole
  // does not balance.
  const Case cases[] = {
      {"2025-01-01 x\n    assets:a  $5\n    equity:b  -5 EUR\n", 3, "a second commodity"},
      {"P 2025-01-01 EUR $1.10\n", 1, "market prices"},
      {"~ monthly\n    expenses:a  $5\n    assets:b\n", 1, "periodic transactions"},
      {"= expenses:food\n    (budget)  -1\n", 1, "automated transactions"},
      {"2025-01-01 x\n    assets:a  5 EUR @ $1.10\n    equity:b\n", 2, "prices (@)"},
      {"2025-01-01 x\n    (assets:a)  $5\n", 2, "virtual postings"},
      {"2025-01-01 x\n    assets:a  $5\n    *\n", 3, "names no account"},
      {"2025-01-01 A description of thirty chars\n    assets:a  $5\n    equity:b\n", 1,
       "longer than 20"},
      {"2025-01-01 x\n    assets:a  $5\n    equity:b  $-4\n", 1, "does not balance"},
      {"2025-01-01 x\n    assets:a  $0.001\n    equity:b\n", 2, "fractions of a cent"},
      {"2025-01-01 x\n    stuff:a  $5\n    equity:b\n", 2, "has no type"},
      {"include other.journal\n", 1, "cannot be kept"},
  };
  for (const Case& c : cases) {
    const PlainImport p = ImportPlainJournal(c.journal, {}, &platform::CodePointToCp437);
    // Has to be an ASSERT, since the next checks read errors[0].
    ASSERT_FALSE(p.errors.empty()) << c.journal;
    EXPECT_EQ(p.errors[0].line, c.line) << c.journal << Errors(p.errors);
    EXPECT_NE(p.errors[0].message.find(c.message), std::string::npos)
        << c.journal << Errors(p.errors);
  }
  // Eleven asset postings and the balancing one make twelve, one more than an entry can hold.
  std::string twelve = "2025-01-01 x\n";
  for (int i = 0; i < 11; ++i) twelve += "    assets:a" + std::to_string(i) + "  $1\n";
  twelve += "    equity:b\n";
  EXPECT_NE(
      Errors(ImportPlainJournal(twelve, {}, &platform::CodePointToCp437).errors).find("at most 11"),
      std::string::npos);
  // Shortened where asked, with a warning for the line.
  PlainImportOptions shorten;
  shorten.shorten = true;
  const PlainImport cut = ImportPlainJournal(
      "2025-01-01 (ABCDEFG) A description of thirty chars\n    assets:a  $5\n    equity:b\n",
      shorten, &platform::CodePointToCp437);
  ASSERT_TRUE(cut.ok()) << Errors(cut.errors);
  // Exactly the first 20 characters are kept, even in the middle of a word. The two warnings are
  // one for the description and one for the reference, which is too long as well.
  EXPECT_EQ(cut.journal.transactions[0].description.view(), "A description of thi");
  EXPECT_EQ(cut.warnings.size(), 2u);
}

int Shell(const std::string& command) {
  // The exit code has to be taken out of the wait status; an abnormal end gives -1.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Totals of hledger's balance sheet or income statement (CSV): section name
// to its total, as hledger shows it (liabilities and revenues positive).
std::map<std::string, double> HledgerTotals(const std::string& csv) {
  std::map<std::string, double> totals;
  std::string section;
  std::istringstream in(csv);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    // Collects the quoted cells of one row, so separators outside the quotes are skipped and
    // commas inside an amount do not split it.
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t open = line.find('"', at);
      if (open == std::string::npos) break;
      const std::size_t close = line.find('"', open + 1);
      cells.push_back(line.substr(open + 1, close - open - 1));
      at = close + 1;
    }
    if (cells.size() < 2) continue;
    // A row with an empty second cell opens a section, and a "total" row is filed under the
    // section opened last.
    if (cells[1].empty()) section = cells[0];
    if (cells[0] == "total") {
      std::string amount;
      // Drops the currency sign and digit groups, which std::stod cannot read: "$15,602.85"
      // becomes 15602.85. The minus is kept wherever it stands, so "$-2.10" gives -2.10.
      for (char c : cells[1]) {
        if ((c >= '0' && c <= '9') || c == '.' || c == '-') amount += c;
      }
      totals[section] = std::stod(amount);
    }
  }
  return totals;
}

TEST(Glimport, PostedTotalsAreHledgersBalanceSheetAndIncomeStatement) {
  test::TempDir dir;
  test::WriteText(dir / "books.journal", kBooks);
  fs::create_directories(dir / "data");
  const std::string glimport = (fs::path(KP_PROGRAM_DIR) / "glimport").string();
  ASSERT_EQ(Shell(glimport + " " + (dir / "books.journal").string() +
                  " --client PL --company 'Plain Shop' --to " + (dir / "data").string() + " > " +
                  (dir / "out.txt").string()),
            0);
  EXPECT_NE(
      test::ReadText(dir / "out.txt").find("assumed account expenses:rent: number 6020, line 79"),
      std::string::npos);
  // February 2025 is the month of the last transaction, and its chart carries the balances of
  // January as well.
  const ChartRead chart = LoadChart(dir / "data" / ChartFileName("PL", "0225"));
  ASSERT_TRUE(chart.problems.empty());
  // The chart's totals by statement side: balance-sheet lines below 50
  // (assets below 30), income-statement lines from 50 (revenue below 55).
  double assets = 0, liabilities = 0, revenue = 0, expenses = 0;
  for (const ChartAccount& a : chart.chart.accounts) {
    const int line = a.Line();
    if (line < 30) assets += a.balance;
    else if (line < 45) liabilities -= a.balance;
    else if (line >= 50 && line < 55) revenue -= a.balance;
    else if (line >= 55) expenses += a.balance;
  }
  // Checking ends at 12,500.00 - 1,500.00 + 3,400.25 + 2.10 = 14,402.35, and the receivable adds
  // 1,200.50. These fixed figures check the posting even where hledger is not installed.
  EXPECT_NEAR(assets, 15602.85, 0.001);
  EXPECT_NEAR(liabilities, 889.99, 0.001);
  EXPECT_NEAR(revenue, 3402.35, 0.001);
  EXPECT_NEAR(expenses, 1589.99, 0.001);
  EXPECT_FALSE(CheckBalance(chart.chart).warn());

  if (Shell("hledger --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "hledger is not installed";
  const std::string journal = (dir / "books.journal").string();
  ASSERT_EQ(Shell("hledger -f " + journal + " bs -O csv > " + (dir / "bs.csv").string()), 0);
  ASSERT_EQ(Shell("hledger -f " + journal + " is -O csv > " + (dir / "is.csv").string()), 0);
  const std::map<std::string, double> bs = HledgerTotals(test::ReadText(dir / "bs.csv"));
  const std::map<std::string, double> is = HledgerTotals(test::ReadText(dir / "is.csv"));
  // Checked first because at() throws on a missing section; this way the failure shows the CSV
  // instead.
  ASSERT_TRUE(bs.count("Assets") && bs.count("Liabilities")) << test::ReadText(dir / "bs.csv");
  ASSERT_TRUE(is.count("Revenues") && is.count("Expenses")) << test::ReadText(dir / "is.csv");
  EXPECT_NEAR(bs.at("Assets"), assets, 0.001);
  EXPECT_NEAR(bs.at("Liabilities"), liabilities, 0.001);
  EXPECT_NEAR(is.at("Revenues"), revenue, 0.001);
  EXPECT_NEAR(is.at("Expenses"), expenses, 0.001);
}

TEST(Glimport, ErrorsNameFileAndLineAndWriteNothing) {
  test::TempDir dir;
  // The journal is wrong on its third line and the mapping on its second. One run has to report
  // both, each with its own file name and line.
  test::WriteText(dir / "bad.journal", "2025-01-01 x\n    assets:a  $5\n    equity:b  -5 EUR\n");
  test::WriteText(dir / "map.journal", "; company: Shop\naccount assets:a  ; line: 200\n");
  fs::create_directories(dir / "data");
  const std::string glimport = (fs::path(KP_PROGRAM_DIR) / "glimport").string();
  const std::string err = (dir / "err.txt").string();
  EXPECT_EQ(Shell(glimport + " " + (dir / "bad.journal").string() + " --client PL --map " +
                  (dir / "map.journal").string() + " --to " + (dir / "data").string() + " 2> " +
                  err),
            1);
  const std::string text = test::ReadText(dir / "err.txt");
  EXPECT_NE(text.find("bad.journal:3: a second commodity"), std::string::npos) << text;
  EXPECT_NE(text.find("map.journal:2: the statement line \"200\""), std::string::npos) << text;
  // Nothing at all may be left behind, not even the lock file of a client's file set.
  EXPECT_TRUE(fs::is_empty(dir / "data"));
}

}  // namespace
}  // namespace kp
