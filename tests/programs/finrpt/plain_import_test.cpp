// FINRPT on books kept in hledger, brought in by the plain-journal import:
// the statements' totals are those of hledger's balance sheet and income
// statement on the same journal.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "core/cp437.h"
#include "core/report.h"
#include "ledger/journal.h"
#include "ledger/plain_journal.h"
#include "tests/programs/finrpt/finrpt_fixture.h"

namespace kp::test {
namespace {

// As `hledger print` writes it, January and February 2025.
constexpr const char* kBooks =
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
    "2025-01-20 Sales week 3\n"
    "    assets:bank:checking       $3,400.25\n"
    "    revenue:sales\n"
    "\n"
    "2025-02-03 (SUP) Supplies\n"
    "    expenses:office           $89.99\n"
    "    liabilities:card\n"
    "\n"
    "2025-02-10 Interest\n"
    "    assets:bank:checking           $2.10\n"
    "    income:interest               $-2.10\n";

// Takes the same journal down two routes: hledger reads it as a file, while the import and posting
// turn it into the ledger files FINRPT prints from. Expected totals come from running hledger
// during the test, so an amount changed in kBooks needs no figure changed in the tests.
class PlainImportStatementTest : public FinrptTest {
 protected:
  void SetUp() override {
    // The skip comes before any file is written; skipping in SetUp also keeps the test body from
    // running.
    if (std::system("hledger --version >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "hledger is not installed";
    journal = root / "books.journal";
    WriteText(journal, kBooks);
    PlainImportOptions options;
    // The mapping names only the client and company and has no line for any account, so placing
    // the accounts is left to the import.
    options.mapping = "; client: AB\n; company: Plain Shop\n";
    PlainImport imported = ImportPlainJournal(kBooks, options, &CodePointToCp437);
    ASSERT_TRUE(imported.ok());
    WriteLedgerFiles(PostJournal(imported.journal, {2025, 2}), "AB", data);
    // Date and period settings must name the month posted above, February 2025, or the statement
    // would ask for another period than the one written.
    kv.SetValue(kValStatementDate, "02/28/25");
    kv.SetValue(kValPeriodSettings, "0225");
  }

  // The totals of one of hledger's reports (CSV): section to its total.
  std::map<std::string, double> Hledger(const std::string& report, const std::string& begin = "") {
    const std::string out = (root / "report.csv").string();
    const std::string command = "hledger -f " + journal.string() + " " + report + " -O csv" +
                                (begin.empty() ? "" : " -b " + begin) + " > " + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::map<std::string, double> totals;
    std::string section;
    std::istringstream in(ReadText(out));
    // A row whose second cell is empty opens a section, and a later "total" row is stored under
    // that section's name. "Net:" belongs to no section and gets its own key.
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> cells;
      for (std::size_t at = 0; (at = line.find('"', at)) != std::string::npos;) {
        const std::size_t close = line.find('"', at + 1);
        cells.push_back(line.substr(at + 1, close - at - 1));
        at = close + 1;
      }
      if (cells.size() < 2) continue;
      if (cells[1].empty()) section = cells[0];
      if (cells[0] == "total" || cells[0] == "Net:") {
        std::string amount;
        // Drops the currency sign and thousands separators, which std::stod can't read past:
        // "$15,602.85" becomes "15602.85".
        for (char c : cells[1]) {
          if ((c >= '0' && c <= '9') || c == '.' || c == '-') amount += c;
        }
        totals[cells[0] == "Net:" ? "Net" : section] = std::stod(amount);
      }
    }
    return totals;
  }

  std::string Line(const std::string& prefix) {
    std::optional<std::string> line = LineStarting(prefix);
    EXPECT_TRUE(line) << "no printed line starts with \"" << prefix << "\"";
    return line.value_or("");
  }

  // Queues every answer before Run, in the order the program asks: menu option, client, memo
  // lines, grouping message, output choice.
  void Statement(const std::string& option) {
    kv.Reply(option).Reply("AB");
    for (int i = 0; i < 4; ++i) kv.Reply("");  // memo lines kept
    kv.Reply("");                              // the automatic grouping's message
    kv.Reply("");                              // output choice: the screen
    EndReplies();
    ASSERT_EQ(Run(), 0);
  }

  std::filesystem::path journal;
};

TEST_F(PlainImportStatementTest, BalanceSheetTotalsAreHledgersBalanceSheet) {
  Statement("3");
  const std::map<std::string, double> bs = Hledger("bs");
  const std::map<std::string, double> is = Hledger("is");
  // Stops here if a section is missing, since at() below would throw.
  ASSERT_TRUE(bs.count("Assets") && bs.count("Liabilities") && is.count("Net"));
  EXPECT_EQ(AmountAt(Line("  TOTAL ASSETS"), 40), StatementAmount(bs.at("Assets"), true));
  // The card is the only liability in the books, so the current group's total is also hledger's
  // whole: 800.00 + 89.99 = 889.99.
  EXPECT_EQ(AmountAt(Line("  Total Current Liabilities"), 40),
            StatementAmount(bs.at("Liabilities"), true));
  // Balances only if the year's income is carried into equity: 889.99 + 12,900.50 + 1,812.36 =
  // 15,602.85, the assets.
  EXPECT_EQ(AmountAt(Line("  TOTAL LIABILITIES AND EQUITY"), 40),
            StatementAmount(bs.at("Assets"), true));
  EXPECT_EQ(AmountAt(Line("Net income (loss) current year"), 40),
            StatementAmount(is.at("Net"), false));
}

TEST_F(PlainImportStatementTest, IncomeStatementTotalsAreHledgersIncomeStatement) {
  Statement("4");
  const std::map<std::string, double> year = Hledger("is");
  // The begin date leaves January out, so Net is February alone: 2.10 - 89.99 = -87.89, against
  // 1,812.36 for the year.
  const std::map<std::string, double> month = Hledger("is", "2025-02-01");
  ASSERT_TRUE(year.count("Revenues") && year.count("Net") && month.count("Net"));
  const std::string revenue = Line("  Total Revenue");
  // Column 32 holds the period and column 49 the year to date. Revenue takes in the interest too:
  // 3,400.25 + 2.10 = 3,402.35.
  EXPECT_EQ(AmountAt(revenue, 49), StatementAmount(year.at("Revenues"), true));
  const std::string net = Line("  NET INCOME (LOSS)");
  EXPECT_EQ(AmountAt(net, 32), StatementAmount(month.at("Net"), true));
  EXPECT_EQ(AmountAt(net, 49), StatementAmount(year.at("Net"), true));
}

}  // namespace
}  // namespace kp::test
