// Statement of changes in financial position: sections against the fixture's
// period changes, the two halves agreeing, and the invalid-assignment stop.
#include "core/basic_forms.h"
#include "core/report.h"
#include "tests/programs/finrpt/finrpt_fixture.h"

namespace kp::test {
namespace {

// Runs the statement of changes on a small ledger and compares each printed amount with a sum of
// period changes worked out here from the same accounts. The accounts are held in memory, so a
// test can alter them before WriteChart puts them on disk; after that, changes no longer reach the
// program. Expected amounts are formatted with the report masks and compared as text, so spacing
// and dollar signs count too.
class ChangesTest : public FinrptTest {
 protected:
  double Change(int low, int high, int sign = 0) const {
    double sum = 0;
    for (const FixtureAccount& f : accounts) {
      if (f.line < low || f.line > high) continue;
      // Sign 0 takes all accounts, 1 just the increases and -1 just the decreases. The sum keeps
      // its sign, so callers negate a sum of decreases to get the printed amount.
      if (sign == 0 || (sign > 0 && f.change > 0) || (sign < 0 && f.change < 0)) sum += f.change;
    }
    return sum;
  }
  std::string AmountOf(const std::string& prefix) const {
    std::optional<std::string> line = LineStarting(prefix);
    if (!line) {
      // Recorded as a failure without ending the test, so one missing row does not hide the
      // results of the others.
      ADD_FAILURE() << "no printed line starts with \"" << prefix << "\"";
      return {};
    }
    return AmountAt(*line, 60);
  }
  std::vector<FixtureAccount> accounts = SmallBusinessLedger();
};

// The dollar mask is expected on totals and on the first item of each half, the plain one on the
// items between.
std::string Dollar(double amount) { return FormatUsing(kMaskDollar, amount); }
std::string Plain(double amount) { return FormatUsing(kMaskPlain, amount); }

TEST_F(ChangesTest, SourcesAndUsesAgreeWithTheChangeInWorkingCapital) {
  WriteChart(accounts);
  StatementReplies("5", {"Memo at the end", "", "", ""});
  kv.Reply("").Reply("");  // one output choice per half
  EndReplies();
  ASSERT_EQ(Run(), 0);

  const std::vector<std::string> headings = TextsOf(kSetReportHeading);
  // Fatal, because the checks below index into the list up to 10.
  ASSERT_GE(headings.size(), 12u);
  EXPECT_EQ(headings[0], "Statement of Changes in Financial Position");
  EXPECT_EQ(headings[1], "Sources and Uses of Funds");
  EXPECT_EQ(headings[2], " (Current period changes)");
  EXPECT_EQ(headings[3], "\r");
  EXPECT_EQ(headings[4], std::string(50, '-') + "\r ");
  EXPECT_EQ(headings[7], "Changes in Components of Working Capital");
  EXPECT_EQ(headings[10], std::string(40, '-') + "\r ");
  EXPECT_EQ(CountOf(kChooseOutput), 2u);

  const std::string item = std::string(6, ' ');
  const double operating = -Change(50, 84);
  const double tax = -Change(90, 94);
  const double depreciation = Change(76, 76);
  EXPECT_EQ(AmountOf(item + "Operating Profit"), Dollar(operating)) << "first item of the half";
  EXPECT_FALSE(LineStarting(item + "Extraordinary Items"));
  EXPECT_EQ(AmountOf(item + "Income Tax Expense"), Plain(tax));
  EXPECT_EQ(AmountOf(item + "Add: Depreciation Expense"), Plain(depreciation));
  const double operations = operating + tax + depreciation;
  EXPECT_EQ(AmountOf("   Total Net Working Capital from Operations"), Dollar(operations));

  // The accumulated depreciation's decrease less the depreciation expense.
  const double depreciationSource = -Change(27, 27, -1) - depreciation;
  // The depreciation expense is already part of the operations total, so it is taken off here to
  // keep it from counting twice. The odd wording is "Increase in" followed by the line's own name,
  // which begins with "Less".
  EXPECT_EQ(AmountOf(item + "Increase in Less accumulated depreciation"),
            Plain(depreciationSource));
  EXPECT_EQ(AmountOf("   Total Sources of Working Capital"),
            Dollar(operations + depreciationSource));
  EXPECT_TRUE(LineStarting("   Sources of Working Capital :"));
  // Uses need no negation: a growing asset and a shrinking debt are both positive changes.
  EXPECT_EQ(AmountOf(item + "Increase in Machinery and equipment"), Plain(Change(23, 23, 1)));
  EXPECT_EQ(AmountOf(item + "Decrease in Mortgage payable"), Plain(Change(41, 41, 1)));

  // A line with increasing and decreasing accounts appears in both sections.
  EXPECT_EQ(AmountOf(item + "Increase in Accounts receivable - trade"), Dollar(Change(3, 3, 1)))
      << "first item of the second half";
  EXPECT_EQ(AmountOf(item + "Decrease in Accounts receivable - trade"), Plain(-Change(3, 3, -1)));
  // Payables are credit balances, so a positive change means that less is owed and the label reads
  // "Decrease".
  EXPECT_EQ(AmountOf(item + "Decrease in Accounts payable - trade"), Plain(Change(30, 30, 1)));
  EXPECT_EQ(AmountOf(item + "Decrease in Cash on hand and in bank"), Plain(-Change(1, 1, -1)));

  // Liabilities carry negative amounts, so adding the two ranges gives the difference: changes of
  // 900 in assets and -400 in liabilities give 500.
  const double workingCapital = Change(1, 19) + Change(30, 39);
  EXPECT_EQ(AmountOf("Net Sources (Uses) of Working Capital"), Dollar(workingCapital));
  // The first half reaches this figure from the other accounts, the second from the working
  // capital accounts themselves; both must print the same amount.
  EXPECT_EQ(AmountOf("Net Change in Working Capital"), Dollar(workingCapital));

  const std::vector<std::string> lines = Printed();
  const auto net = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("Net Change in Working Capital", 0) == 0;
  });
  // Must be fatal, since the rows before and after are read through this iterator.
  ASSERT_NE(net, lines.end());
  // The amount field starts at column 60 and is 16 wide: four blanks and twelve dashes.
  EXPECT_EQ(*(net - 1), std::string(60, ' ') + "    ------------");
  EXPECT_EQ(*(net + 1), std::string(60, ' ') + "    ============");
  EXPECT_EQ(*(net + 2), "Memo at the end");
}

TEST_F(ChangesTest, InvalidLineAssignmentStopsBeforeAnythingIsPrinted) {
  accounts.push_back({"1800", "Lease deposit", 29, 300, 0});
  // The entry before the new one gives up the 300, so the total of the balances stays as it was.
  accounts[accounts.size() - 2].balance -= 300;  // the cash account
  WriteChart(accounts);
  GroupingFile grouping = DefaultGrouping();
  // The range constants count from 1 and the array from 0, hence the -1.
  grouping.ranges[kRangeSources2 - 1] = {28, 28};  // line 29 in no range
  WriteClientGrouping(grouping);
  StatementReplies("5");
  kv.Reply("");  // "Press ENTER to return to the Menu :"
  EndReplies();
  // Refusing to print is a normal outcome for the program, so the result is still 0.
  ASSERT_EQ(Run(), 0);

  const std::string shown = kv.Shown();
  EXPECT_NE(shown.find(">>> Account number 1800 is assigned to invalid F/S line 29 <<<"),
            std::string::npos);
  EXPECT_NE(
      shown.find("Due to the invalid assignments listed above, the Statement of Changes cannot"),
      std::string::npos);
  EXPECT_NE(shown.find(
                "be printed. You should use program ACCMNT (Add/Change Accounts) to correct this."),
            std::string::npos);
  // Not even the output question was asked, so the stop came before a report was begun.
  EXPECT_EQ(CountOf(kChooseOutput), 0u);
  EXPECT_TRUE(kv.printed.empty());
}

}  // namespace
}  // namespace kp::test
