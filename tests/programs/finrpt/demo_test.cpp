// FINRPT on the demo client posted by glpost, against the balances hledger
// computes from the same journal.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "core/basic_forms.h"
#include "core/report.h"
#include "ledger/journal.h"
#include "tests/programs/finrpt/finrpt_fixture.h"

namespace kp::test {
namespace {

const std::filesystem::path kDemo =
    std::filesystem::path(KP_SOURCE_DIR) / "data" / "demo" / "demo.journal";

class DemoStatementTest : public FinrptTest {
 protected:
  // GTEST_SKIP leaves SetUp and keeps the test body from running, so a machine without hledger
  // reports a skip and not a failure. The posted period, the statement date, the period setting
  // and the end date in HledgerByLine all mean June 2026 and have to change together.
  void SetUp() override {
    if (std::system("hledger --version >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "hledger is not installed";
    parse = ParseJournalFile(kDemo);
    ASSERT_TRUE(parse.ok());
    WriteLedgerFiles(PostJournal(parse.journal, {2026, 6}), "DM", data);
    for (const JournalAccount& a : parse.journal.accounts) lineOf[a.journalName] = a.line;
    kv.SetValue(kValStatementDate, "06/30/26");
    kv.SetValue(kValPeriodSettings, "0626");
  }

  // hledger's balances by statement line, from `begin` (or the start) to the
  // end of June 2026.
  std::map<int, double> HledgerByLine(const std::string& begin = "") {
    const std::string out = (root / "bal.txt").string();
    // -N drops the total row, which would otherwise be read as an account, and --flat gives full
    // account names, the keys of lineOf. -e excludes its own date, so 2026-07-01 still takes in
    // June 30, while -b includes its date.
    const std::string command = "hledger -f " + kDemo.string() + " bal -N --flat -E -e 2026-07-01" +
                                (begin.empty() ? "" : " -b " + begin) + " > " + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::map<int, double> byLine;
    std::istringstream text(ReadText(out));
    for (std::string line; std::getline(text, line);) {
      std::istringstream fields(line);
      std::string amount, name;
      fields >> amount;
      std::getline(fields, name);
      name.erase(0, name.find_first_not_of(' '));
      EXPECT_TRUE(lineOf.count(name)) << name;
      byLine[lineOf[name]] += std::stod(amount);
    }
    return byLine;
  }

  static double Sum(const std::map<int, double>& byLine, int low, int high) {
    double s = 0;
    for (const auto& [line, amount] : byLine) {
      if (line >= low && line <= high) s += amount;
    }
    return s;
  }

  // A fatal assertion cannot stand in a function that returns a value, hence EXPECT. A missing
  // line comes back empty, and AmountAt then gives an empty text.
  std::string Line(const std::string& prefix) {
    std::optional<std::string> line = LineStarting(prefix);
    EXPECT_TRUE(line) << "no printed line starts with \"" << prefix << "\"";
    return line.value_or("");
  }

  void Statement(const std::string& option) {
    kv.Reply(option).Reply("DM");
    for (int i = 0; i < 4; ++i) kv.Reply("");  // memo lines kept
    kv.Reply("");                              // the automatic grouping's message
    kv.Reply("");                              // output choice: the screen
    EndReplies();
    ASSERT_EQ(Run(), 0);
  }

  JournalParse parse;
  std::map<std::string, int> lineOf;
};

TEST_F(DemoStatementTest, BalanceSheetTotalsAreHledgers) {
  Statement("3");
  const std::map<int, double> balances = HledgerByLine();
  const double assets = Sum(balances, 1, 29);
  ASSERT_GT(assets, 100000);  // a real year of business, not an empty chart
  EXPECT_EQ(AmountAt(Line("  Total Current Assets"), 40),
            StatementAmount(Sum(balances, 1, 19), true));
  EXPECT_EQ(AmountAt(Line("  TOTAL ASSETS"), 40), StatementAmount(assets, true));
  // hledger keeps credits negative, so liabilities, equity and income are negated before
  // comparing: a sum of -500 is expected as 500.
  EXPECT_EQ(AmountAt(Line("  Total Current Liabilities"), 40),
            StatementAmount(-Sum(balances, 30, 39), true));
  // Equity includes the year's earnings, so both sides agree.
  EXPECT_EQ(AmountAt(Line("  TOTAL LIABILITIES AND EQUITY"), 40),
            StatementAmount(-Sum(balances, 30, 99), true));
  EXPECT_EQ(AmountAt(Line("Net income (loss) current year"), 40),
            StatementAmount(-Sum(balances, 50, 99), false));
}

TEST_F(DemoStatementTest, IncomeStatementTotalsAreHledgers) {
  Statement("4");
  // July 1, 2025 opens the twelve months that end with June 2026. They feed the column at 49, and
  // June alone the column at 32.
  const std::map<int, double> year = HledgerByLine("2025-07-01");
  const std::map<int, double> june = HledgerByLine("2026-06-01");
  const std::string revenue = Line("  Total Revenue");
  EXPECT_EQ(AmountAt(revenue, 32), StatementAmount(-Sum(june, 50, 54), true));
  EXPECT_EQ(AmountAt(revenue, 49), StatementAmount(-Sum(year, 50, 54), true));
  // Costs are a positive share of revenue, as printed.
  const std::string cost = Line("  Total Cost of Sales");
  // Amounts are 17 characters wide, so the columns at 32 and 49 end at 66, where the two
  // percentages begin. Costs of 600 on revenue of -1000 give 600 * 100 / 1000, printed as 60.0.
  EXPECT_EQ(cost.substr(66),
            FormatUsing("####.#", Sum(june, 55, 59) * 100 / -Sum(june, 50, 54)) +
                FormatUsing("####.#", Sum(year, 55, 59) * 100 / -Sum(year, 50, 54)));
  const std::string net = Line("  NET INCOME (LOSS)");
  EXPECT_EQ(AmountAt(net, 32), StatementAmount(-Sum(june, 50, 99), true));
  EXPECT_EQ(AmountAt(net, 49), StatementAmount(-Sum(year, 50, 99), true));
}

}  // namespace
}  // namespace kp::test
