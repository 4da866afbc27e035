// Balance sheet and income statement: figures against the fixture's own
// sums, column positions, the dollar-sign rule, both layout variants, the
// second date column, percentages, memo lines and the output choice.
#include <cmath>

#include "core/basic_forms.h"
#include "core/report.h"
#include "tests/programs/finrpt/finrpt_fixture.h"

namespace kp::test {
namespace {

// Runs FINRPT with scripted replies and compares its printed lines with sums taken straight from
// the fixture's accounts. A test writes a chart, queues the replies in the order the program asks
// for them, calls Run and then looks up lines by their prefix. SumLines supplies the expected
// figures, and Dollar and Plain put them in printed form. Debits are positive and credits negative
// throughout, so revenue, liabilities and equity change sign before they are compared.
struct Sums {
  double balance = 0;
  double change = 0;
};
// Both ends of the line range count, and a range without accounts gives zero. Detail accounts are
// included, as they carry the number of the line they belong to.
Sums SumLines(const std::vector<FixtureAccount>& accounts, int low, int high) {
  Sums s;
  for (const FixtureAccount& f : accounts) {
    if (f.line >= low && f.line <= high) {
      s.balance += f.balance;
      s.change += f.change;
    }
  }
  return s;
}

// The amount is the same 17 characters wide with or without the dollar sign, so only the sign
// tells the two forms apart.
std::string Dollar(double amount) { return StatementAmount(amount, true); }
std::string Plain(double amount) { return StatementAmount(amount, false); }

class StatementTest : public FinrptTest {
 protected:
  // Reports a missing line without ending the test, so the remaining figures are still compared.
  std::string Line(const std::string& prefix) {
    std::optional<std::string> line = LineStarting(prefix);
    if (!line) {
      ADD_FAILURE() << "no printed line starts with \"" << prefix << "\"";
      return {};
    }
    return *line;
  }
  // GoogleTest builds a new fixture object for each test, so a test may change these accounts
  // before WriteChart without touching the others.
  std::vector<FixtureAccount> accounts = SmallBusinessLedger();
};

TEST_F(StatementTest, BalanceSheetAddsUpAndPutsAmountsAtColumnForty) {
  WriteChart(accounts);
  StatementReplies("3", {"Prepared from the books without audit", "", "", ""});
  kv.Reply("");  // output choice
  EndReplies();
  ASSERT_EQ(Run(), 0);

  EXPECT_EQ(TextsOf(kSetReportHeading).front(), "Balance Sheet");
  EXPECT_EQ(TextsOf(kSetReportDateLine), std::vector<std::string>{"As of 03/31/88 - Unaudited"});
  // Six blanks match the first deeply indented line, so this also shows that the side's title
  // comes before any underline, which is indented by 41.
  EXPECT_EQ(Line("      "), std::string(25, ' ') + "Assets");

  const Sums current = SumLines(accounts, 1, 19);
  const Sums fixed = SumLines(accounts, 20, 27);
  const double assets = SumLines(accounts, 1, 29).balance;
  const double earnings = -SumLines(accounts, 50, 99).balance;
  const double equity = -SumLines(accounts, 45, 48).balance + earnings;

  // The first amount of the statement, of its second side and after a
  // total carry the dollar sign, like every total; others do not.
  EXPECT_EQ(AmountAt(Line("Cash on hand and in bank"), 40),
            Dollar(SumLines(accounts, 1, 1).balance));
  EXPECT_EQ(AmountAt(Line("Accounts receivable - trade"), 40),
            Plain(SumLines(accounts, 3, 3).balance));
  // A credit balance on the asset side prints in brackets. The literal text fixes the field
  // itself, 17 characters from column 40 to 56, without going through StatementAmount.
  EXPECT_EQ(AmountAt(Line("Allowance for doubtful"), 40), "<         400.00>");
  EXPECT_EQ(AmountAt(Line("  Total Current Assets"), 40), Dollar(current.balance));
  EXPECT_EQ(AmountAt(Line("Machinery and equipment"), 40), Dollar(20000.00));
  EXPECT_EQ(AmountAt(Line("  Net Property and Equipment"), 40), Dollar(fixed.balance));
  EXPECT_EQ(AmountAt(Line("  TOTAL ASSETS"), 40), Dollar(assets));
  EXPECT_EQ(AmountAt(Line("Accounts payable - trade"), 40), Dollar(5432.10));
  EXPECT_EQ(AmountAt(Line("Mortgage payable"), 40), Dollar(10000.00));
  EXPECT_EQ(AmountAt(Line("Net income (loss) current year"), 40), Plain(earnings));
  EXPECT_EQ(AmountAt(Line("  Total Stockholders' Equity"), 40), Dollar(equity));
  // Equals the assets only because the chart balances and the current earnings are part of equity.
  EXPECT_EQ(AmountAt(Line("  TOTAL LIABILITIES AND EQUITY"), 40), Dollar(assets));
  // The amount field starts at 40 and is 17 wide, so a line with one column ends at 57.
  EXPECT_EQ(Line("  TOTAL LIABILITIES AND EQUITY").size(), 57u)
      << "no second column without the flag";

  // No line without amounts, no group without lines.
  EXPECT_FALSE(LineStarting("Inventory"));
  EXPECT_FALSE(LineStarting("OTHER ASSETS"));
  EXPECT_FALSE(LineStarting("  Total Other Assets"));

  const std::vector<std::string> lines = Printed();
  // Index of the first printed line with the prefix, so that the checks below can look at its
  // neighbours.
  const auto at = [&](const std::string& prefix) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }) -
           lines.begin();
  };
  // Single underline before a group total, double after a level-1 subtotal.
  const auto total = at("  Total Current Assets");
  // Rules start one place right of the amount field and are 15 long, which leaves the two bracket
  // places uncovered: 41 to 55 inside 40 to 56.
  EXPECT_EQ(lines[static_cast<std::size_t>(total - 1)],
            std::string(41, ' ') + std::string(15, '-'));
  const auto grand = at("  TOTAL ASSETS");
  EXPECT_EQ(lines[static_cast<std::size_t>(grand + 1)],
            std::string(41, ' ') + std::string(15, '='));
  // A blank line, then the second side; the memo line ends the report.
  const auto side = at(std::string(20, ' ') + "Liabilities and Equity");
  EXPECT_GT(side, grand);
  EXPECT_EQ(lines[static_cast<std::size_t>(grand + 2)], "");
  // The rule is at grand + 1 and the three blank lines at grand + 2 to grand + 4, which puts the
  // title at grand + 5.
  EXPECT_EQ(side, grand + 5) << "the subtotal's two blank lines and one more";
  EXPECT_GT(at("Prepared from the books without audit"), at("  TOTAL LIABILITIES AND EQUITY"));
  EXPECT_EQ(CountOf(kChooseOutput), 1u);
}

// Every position is the one without a margin plus 4: the title moves from 25 to 29 and the amounts
// from 40 to 44. Underlines and memo lines shift too.
TEST_F(StatementTest, ReportMarginShiftsEveryColumn) {
  kv.SetValue(kValReportMargin, "4");
  WriteChart(accounts);
  StatementReplies("3", {"Memo", "", "", ""});
  kv.Reply("");
  EndReplies();
  ASSERT_EQ(Run(), 0);
  const std::string margin(4, ' ');
  EXPECT_TRUE(LineStarting(std::string(29, ' ') + "Assets"));
  const std::string cash = Line(margin + "Cash on hand and in bank");
  EXPECT_EQ(AmountAt(cash, 44), Dollar(SumLines(accounts, 1, 1).balance));
  EXPECT_TRUE(LineStarting(margin + std::string(41, ' ') + std::string(15, '-')));
  EXPECT_TRUE(LineStarting(margin + "  TOTAL ASSETS"));
  EXPECT_TRUE(LineStarting(margin + "Memo"));
}

TEST_F(StatementTest, SecondLayoutVariantPrintsTheSecondSideAsItsOwnReport) {
  WriteChart(accounts, {.layoutDigit = 1});
  StatementReplies("3");
  // Each side is a report of its own here and asks for its output separately; the one-report
  // layout asks once.
  kv.Reply("").Reply("");  // two output choices
  EndReplies();
  ASSERT_EQ(Run(), 0);

  EXPECT_EQ(CountOf(kChooseOutput), 2u);
  EXPECT_EQ(CountOf(kRestoreAfterReport), 2u);
  // Any one call that stores 2 in this shared value is enough; its place among the other calls
  // isn't checked.
  bool secondPageSet = false;
  for (const RecordedCall& c : kv.calls) {
    if (c.code == kPutSharedValue && c.n == kValSecondPageSet && c.sub == 2) secondPageSet = true;
  }
  EXPECT_TRUE(secondPageSet);
  const std::vector<std::string> lines = Printed();
  const auto side =
      std::find(lines.begin(), lines.end(), std::string(20, ' ') + "Liabilities and Equity");
  ASSERT_NE(side, lines.end());
  // Only the subtotal's two blank lines stand between the double rule and the title. The
  // one-report layout adds a third, which would put the rule at side - 4.
  EXPECT_EQ(*(side - 3), std::string(41, ' ') + std::string(15, '='))
      << "no blank line: the side starts a new report";
  EXPECT_EQ(AmountAt(Line("  TOTAL LIABILITIES AND EQUITY"), 40),
            Dollar(SumLines(accounts, 1, 29).balance));
}

TEST_F(StatementTest, SecondDateColumnShowsTheBalanceAtThePriorMonthEnd) {
  WriteChart(accounts, {.secondDate = true});
  StatementReplies("3");
  kv.Reply("");
  EndReplies();
  ASSERT_EQ(Run(), 0);

  const std::vector<std::string> headings = TextsOf(kSetReportHeading);
  ASSERT_GE(headings.size(), 5u);
  // The two dates are separate heading texts, and so are their underlines. The carriage return
  // comes with the second date, after both columns are set.
  EXPECT_EQ(headings[1], std::string(42, ' ') + "As of 03/31/88");
  EXPECT_EQ(headings[2], "    As of 02/29/88\r");
  EXPECT_EQ(headings[3], std::string(41, ' ') + std::string(16, '-'));
  EXPECT_EQ(headings[4], "  " + std::string(16, '-'));

  const Sums cash = SumLines(accounts, 1, 1);
  const std::string line = Line("Cash on hand and in bank");
  EXPECT_EQ(AmountAt(line, 40), Dollar(cash.balance));
  // Column 56 is the closing bracket's place in the first amount, blank for a positive figure. One
  // more blank follows before the second amount at 58.
  EXPECT_EQ(line[56], ' ');
  // The chart holds no earlier balance for this column: it is the balance less the period's
  // change, so 8,000.00 with a change of 1,500.00 gives 6,500.00.
  EXPECT_EQ(AmountAt(line, 58), Dollar(cash.balance - cash.change));
  const Sums current = SumLines(accounts, 1, 19);
  EXPECT_EQ(AmountAt(Line("  Total Current Assets"), 58), Dollar(current.balance - current.change));
  // The same subtraction with the sign turned for earnings: -(balance - change) is -balance +
  // change.
  const double earnings = -SumLines(accounts, 50, 99).balance + SumLines(accounts, 50, 99).change;
  EXPECT_EQ(AmountAt(Line("Net income (loss) current year"), 58), Plain(earnings));
  const std::string rule =
      std::string(41, ' ') + std::string(15, '-') + "   " + std::string(15, '-');
  const std::vector<std::string> lines = Printed();
  EXPECT_NE(std::find(lines.begin(), lines.end(), rule), lines.end());
}

TEST_F(StatementTest, IncomeStatementShowsPeriodAndYearWithPercentagesOfRevenue) {
  WriteChart(accounts);
  StatementReplies("4");
  kv.Reply("");
  EndReplies();
  ASSERT_EQ(Run(), 0);

  EXPECT_EQ(TextsOf(kSetReportHeading).front(), "Income Statement");
  EXPECT_EQ(TextsOf(kSetReportDateLine),
            std::vector<std::string>{"Period Ending 03/31/88 - Unaudited"});
  const Sums revenue = SumLines(accounts, 50, 54);
  const Sums cost = SumLines(accounts, 55, 59);
  const Sums all = SumLines(accounts, 50, 99);
  // The size of the share of revenue, in brackets when the printed amount
  // is negative.
  const auto percent = [](double printed, double amount, double base) {
    const double p = std::fabs(amount * 100 / base);
    return printed < -0.005 ? FormatUsing("<##.#>", p) : FormatUsing("####.#", p);
  };

  const std::string sales = Line("Sales ");
  EXPECT_EQ(AmountAt(sales, 32), Dollar(-revenue.change));
  EXPECT_EQ(AmountAt(sales, 49), Dollar(-revenue.balance));
  // Sales is the only revenue line with amounts, so it is the whole base in both columns. The
  // percentages start at 66, where the second amount ends (49 + 17), and take six characters each.
  EXPECT_EQ(sales.substr(66), " 100.0 100.0");

  const std::string goods = Line("Cost of goods sold");
  EXPECT_EQ(AmountAt(goods, 32), Dollar(cost.change)) << "first amount after a group total";
  EXPECT_EQ(AmountAt(goods, 49), Dollar(cost.balance));
  EXPECT_EQ(goods.substr(66), percent(cost.change, cost.change, revenue.change) +
                                  percent(cost.balance, cost.balance, revenue.balance));
  // Salaries open the group after the cost of goods total and so carry the dollar sign; Rent
  // follows in the same group and doesn't.
  EXPECT_EQ(AmountAt(Line("Salaries and wages"), 32), Dollar(3500.00));
  EXPECT_EQ(AmountAt(Line("Rent "), 32), Plain(1000.00));

  const std::string net = Line("  NET INCOME (LOSS)");
  EXPECT_EQ(AmountAt(net, 32), Dollar(-all.change));
  EXPECT_EQ(AmountAt(net, 49), Dollar(-all.balance));
  EXPECT_EQ(net.substr(66), percent(-all.change, all.change, revenue.change) +
                                percent(-all.balance, all.balance, revenue.balance));

  const std::vector<std::string> lines = Printed();
  const auto netAt = std::find(lines.begin(), lines.end(), net);
  ASSERT_NE(netAt, lines.end());
  // The rules follow the fields: 33 and 50 lie one place inside the amounts at 32 and 49, and the
  // short ones cover the last five of each percentage's six characters.
  EXPECT_EQ(*(netAt + 1), std::string(33, ' ') + std::string(15, '=') + "  " +
                              std::string(15, '=') + "  ===== =====");
  const auto totalAt = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("  Total Revenue", 0) == 0;
  });
  ASSERT_NE(totalAt, lines.end());
  EXPECT_EQ(*(totalAt - 1), std::string(33, ' ') + std::string(15, '-') + "  " +
                                std::string(15, '-') + "  ----- -----");
  EXPECT_EQ(lines.back(), "This report covers the period from 01/01/88 to 03/31/88.");
}

TEST_F(StatementTest, PercentagesAreZeroWithoutRevenue) {
  WriteChart({{"1000", "Cash", 1, -300, -300}, {"6400", "Rent", 64, 300, 300}});
  StatementReplies("4");
  kv.Reply("");
  EndReplies();
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Line("Rent ").substr(66), "   0.0   0.0");
  EXPECT_FALSE(LineStarting("REVENUE"));
}

TEST_F(StatementTest, DetailAccountsPrintUnderTheirLine) {
  accounts.push_back({"6410", "Rent - warehouse", 64, 1200.00, 400.00, true});
  // The new account was just appended, so size() - 2 is the one that was last before. Taking the
  // same amounts off it keeps debits equal to credits.
  accounts[accounts.size() - 2].balance -= 1200.00;  // the cash account keeps the chart in balance
  accounts[accounts.size() - 2].change -= 400.00;
  WriteChart(accounts);
  StatementReplies("4");
  kv.Reply("");
  EndReplies();
  ASSERT_EQ(Run(), 0);
  const std::vector<std::string> lines = Printed();
  const auto rent = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.rfind("Rent ", 0) == 0; });
  ASSERT_NE(rent, lines.end());
  // The line shows only its own 1,000.00 and the detail account its 400.00 below. The group total
  // takes in both, as SumLines does.
  EXPECT_EQ(AmountAt(*rent, 32), Plain(1000.00));
  EXPECT_EQ((rent + 1)->substr(0, 16), "Rent - warehouse");
  EXPECT_EQ(AmountAt(*(rent + 1), 32), Plain(400.00));
  const Sums operating = SumLines(accounts, 60, 84);
  EXPECT_EQ(AmountAt(Line("  Total Operating Expenses"), 32), Dollar(operating.change));
}

TEST_F(StatementTest, EscAtTheOutputChoiceReturnsToTheMenuWithoutPrinting) {
  WriteChart(accounts);
  StatementReplies("3");
  kv.Escape();
  kv.Reply("4");  // the menu again: the income statement, grouped already
  kv.Escape();
  EndReplies();
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(kv.printed.empty());
  EXPECT_EQ(CountOf(kChooseOutput), 2u);
  // The menu is read for the balance sheet, for the income statement and once more to end the run,
  // so Esc gave up the report and not the program.
  EXPECT_EQ(CountOf(kReadMenuChoice), 3u);
}

TEST_F(StatementTest, MemoLinesReplaceOnlyWhatIsTyped) {
  WriteChart(accounts);
  StatementReplies("4", {"First memo", "", "Third memo", ""});
  kv.Reply("");
  // Option 1 loads the client again and asks for the memo lines afresh. An empty answer keeps the
  // old text, so only the second line changes.
  kv.Reply("1");
  ClientReplies({"", "Second memo", "", ""});
  kv.Reply("4");
  kv.Reply("");  // the grouping runs again after a client load
  kv.Reply("");
  EndReplies();
  ASSERT_EQ(Run(), 0);
  std::vector<std::string> memo;
  for (const std::string& line : Printed()) {
    if (line.find(" memo") != std::string::npos) memo.push_back(line);
  }
  // The first two entries come from the first statement, the other three from the second.
  EXPECT_EQ(memo, (std::vector<std::string>{"First memo", "Third memo", "First memo", "Second memo",
                                            "Third memo"}));
}

}  // namespace
}  // namespace kp::test
