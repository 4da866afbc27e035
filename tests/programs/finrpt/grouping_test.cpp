// Report grouping (the unmatched-accounts report, the department mask, a
// damaged grouping file) and support schedules.
#include "core/basic_forms.h"
#include "core/report.h"
#include "tests/programs/finrpt/finrpt_fixture.h"

namespace kp::test {
namespace {

class GroupingTest : public FinrptTest {
 protected:
  // Option 2 on a fresh start: the client load, then the sub-menu's first
  // item and the department mask.
  void ConsolidateReplies(const std::string& mask = "") {
    kv.Reply("2");
    ClientReplies();
    kv.Reply("1").Reply(mask);
  }
  bool ScreenShows(const std::string& text) const {
    return kv.Shown().find(text) != std::string::npos;
  }
};

TEST_F(GroupingTest, UnmatchedAccountsAreListedAndKeepTheStatementsBlocked) {
  WriteChart({{"1000", "Cash", 1, -349.01, -250},
              {"1300", "Suspense", 15, 250.00, 250.00},
              {"1310", "Rounding", 16, 0.01, 0},
              {"1320", "Unassigned", 0, 99.00, 0}});
  ConsolidateReplies();
  kv.Reply("");   // ENTER at the message: print the listing
  kv.Reply("");   // output choice
  kv.Reply("");   // leave the sub-menu
  kv.Reply("3");  // the balance sheet: grouping again, listing again, no statement
  kv.Reply("").Reply("").Reply("");
  kv.Reply("");  // the sub-menu it lands in
  EndReplies();
  ASSERT_EQ(Run(), 0);

  const std::vector<std::string> titles = TextsOf(kSetReportHeading);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Error Report - Unmatched Accounts"), 2);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Balance Sheet"), 0);
  EXPECT_TRUE(
      ScreenShows("There are accounts (example: 1300) which lack a valid F/S line number."));

  const std::vector<std::string> lines = Printed();
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0],
            "1300       - F/S # 15" + std::string(3, ' ') + FormatUsing(kMaskDollar, 250.00));
  EXPECT_EQ(lines[0].find('$'), 25u);  // the mask's blank at column 24
  EXPECT_EQ(lines[1], "    >>> No Such Line No. <<<");
  EXPECT_EQ(lines[2], "Unmatched Items" + std::string(9, ' ') + FormatUsing(kMaskDollar, 250.00));
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "Please adjust the above accounts");
  EXPECT_EQ(lines[5], "before printing reports");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()),
            std::vector<std::string>(lines.begin(), lines.begin() + 6));
}

TEST_F(GroupingTest, EscAtTheUnmatchedMessageReturnsToTheMenu) {
  WriteChart({{"1000", "Cash", 1, -250, 0}, {"1300", "Suspense", 15, 250, 0}});
  ConsolidateReplies();
  kv.Escape();
  EndReplies();
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(kv.printed.empty());
  EXPECT_EQ(CountOf(kChooseOutput), 0u);
  EXPECT_EQ(CountOf(kReadMenuChoice), 2u);
}

TEST_F(GroupingTest, DepartmentMaskLeavesOtherAccountsOutOfTheTotals) {
  WriteChart({{"1000", "Cash main office", 1, -700, 0},
              {"1030", "Receivable dept 3", 3, 300, 0},
              {"1130", "Receivable dept 3 branch", 3, 150, 0},
              {"1040", "Receivable dept 4", 3, 200, 0},
              {"2030", "Payable dept 3", 30, 50, 0}});
  ConsolidateReplies("1 3");
  kv.Reply("2");             // support schedules
  kv.Reply("1").Reply("3");  // line 3
  kv.Reply("");              // the mask in force is named first
  kv.Reply("");              // output choice
  kv.Reply("");              // leave the schedules
  kv.Reply("");              // leave the sub-menu
  EndReplies();
  ASSERT_EQ(Run(), 0);

  EXPECT_TRUE(LineStarting("Receivable dept 3 "));
  EXPECT_TRUE(LineStarting("Receivable dept 3 branch"));
  EXPECT_FALSE(LineStarting("Receivable dept 4"));
  EXPECT_EQ(AmountAt(*LineStarting("  Total Accounts receivable - trade"), 40),
            StatementAmount(450, true));
  EXPECT_TRUE(ScreenShows(" Calculating account mask ..."));
  EXPECT_TRUE(ScreenShows(
      "The department mask >1 3< is in force: only the accounts it matches are in these "
      "figures."));
}

// An F-key's key-set character is no mask and no line number: refused with
// the invalid-entry signal, and the question asked again.
TEST_F(GroupingTest, KeySetCharactersAreNoMaskAndNoLineNumber) {
  WriteChart({{"1000", "Cash main office", 1, -300, 0}, {"1030", "Receivable dept 3", 3, 300, 0}});
  ConsolidateReplies("=");
  kv.Reply("");                      // the mask asked again: all accounts
  kv.Reply("2").Reply("1");          // specified schedules
  kv.Reply("@").Reply("3");          // refused, then line 3
  kv.Reply("").Reply("").Reply("");  // output choice, leave the schedules, the sub-menu
  EndReplies();
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(CountOf(kSignalInvalidEntry), 2u);
  EXPECT_FALSE(ScreenShows(" Calculating account mask ..."));
  EXPECT_FALSE(ScreenShows("There is no F/S line"));
  EXPECT_TRUE(LineStarting("Receivable dept 3 "));
}

TEST_F(GroupingTest, ScheduleOfOneLineListsItsAccountsAndTheirTotal) {
  WriteChart({{"1000", "Cash", 1, -9235.56, 0},
              {"1200", "Trade receivables", 3, 8000.00, -500},
              {"1210", "Receivables - other", 3, 1234.56, 500},
              {"1220", "Closed receivable", 3, 0, 0},
              {"1400", "Notes from officers", 5, 0.004, 0.004},
              {"1450", "Notes from staff", 5, 0.996, -0.004}},
             {.secondDate = true});
  ConsolidateReplies();
  kv.Reply("2");
  kv.Reply("1").Reply("3").Reply("");  // line 3
  kv.Reply("1").Reply("49");           // the last balance-sheet line: no schedule
  kv.Reply("150");                     // asked again: no such line
  kv.Reply("2");                       // a line without amounts
  kv.Reply("");                        // ENTER alone: back to the box
  kv.Reply("").Reply("");
  EndReplies();
  ASSERT_EQ(Run(), 0);

  EXPECT_EQ(CountOf(kChooseOutput), 1u);
  EXPECT_EQ(TextsOf(kSetReportHeading).front(), "Schedule of Accounts receivable - trade");
  EXPECT_EQ(TextsOf(kSetReportDateLine), std::vector<std::string>{"As of 03/31/88 - Unaudited"});
  const std::vector<std::string> lines = Printed();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 17), "Trade receivables");
  EXPECT_EQ(AmountAt(lines[0], 40), StatementAmount(8000, true));
  EXPECT_EQ(AmountAt(lines[0], 58), StatementAmount(8500, true));
  EXPECT_EQ(AmountAt(lines[1], 40), StatementAmount(1234.56, false));
  EXPECT_EQ(AmountAt(lines[1], 58), StatementAmount(734.56, false));
  EXPECT_EQ(lines[2], std::string(41, ' ') + std::string(15, '-') + "   " + std::string(15, '-'));
  EXPECT_EQ(lines[3].substr(0, 35), "  Total Accounts receivable - trade");
  EXPECT_EQ(AmountAt(lines[3], 40), StatementAmount(9234.56, true));
  EXPECT_FALSE(LineStarting("Closed receivable"));
  // Each refusal says why and offers the lines that have a schedule.
  EXPECT_TRUE(ScreenShows(">>> F/S line 49 closes the balance sheet and has no schedule <<<"));
  EXPECT_TRUE(ScreenShows(">>> There is no F/S line 150 <<<"));
  EXPECT_TRUE(ScreenShows(">>> F/S line 2 has no amounts to schedule <<<"));
  EXPECT_TRUE(ScreenShows("Lines with schedules: 1, 3, 5"));
  EXPECT_EQ(CountOf(kSignalInvalidEntry), 3u);
}

// A schedule supports its balance-sheet line: the summary accounts that make
// up the line's total, not the detail accounts printed under it.
TEST_F(GroupingTest, ScheduleTotalsWhatItsBalanceSheetLineShows) {
  WriteChart({{"1000", "Cash", 1, -2000, 0},
              {"1200", "Trade receivables", 3, 1000.00, 0},
              {"1201", "Customer A", 3, 600.00, 0, true},
              {"1202", "Customer B", 3, 400.00, 0, true}});
  ConsolidateReplies();
  kv.Reply("2").Reply("1").Reply("3").Reply("");
  kv.Reply("").Reply("");
  kv.Reply("3").Reply("");  // the balance sheet
  EndReplies();
  ASSERT_EQ(Run(), 0);

  const std::vector<std::string> lines = Printed();
  const auto total = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("  Total Accounts receivable - trade", 0) == 0;
  });
  ASSERT_NE(total, lines.end());
  EXPECT_EQ(AmountAt(*total, 40), StatementAmount(1000, true));
  EXPECT_EQ(std::count_if(lines.begin(), total,
                          [](const std::string& l) { return l.rfind("Customer", 0) == 0; }),
            0);
  // The balance sheet shows the same 1,000.00 on the line, the customers under it.
  const auto line = std::find_if(total, lines.end(), [](const std::string& l) {
    return l.rfind("Accounts receivable - trade", 0) == 0;
  });
  ASSERT_NE(line, lines.end());
  EXPECT_EQ(AmountAt(*line, 40), AmountAt(*total, 40).replace(1, 1, " ")) << *line;
  EXPECT_TRUE(std::find_if(line, lines.end(), [](const std::string& l) {
                return l.rfind("Customer A", 0) == 0;
              }) != lines.end());
}

// The net income line takes up what the statements leave out: before the
// first page the user is told what that is, and may go back.
TEST_F(GroupingTest, WhatTheStatementsLeaveOutIsShownBeforeTheFirstPage) {
  WriteChart({{"1000", "Cash main office", 1, -700, 0},
              {"1030", "Receivable dept 3", 3, 300, 0},
              {"1099", "Suspense", 0, 400, 0}});
  ConsolidateReplies("9");  // matches no account
  kv.Reply("").Reply("");   // leave the sub-menu
  kv.Reply("3").Escape();   // the balance sheet: Esc at the warnings
  kv.Reply("3").Reply("");  // again: ENTER prints
  kv.Reply("");             // output choice
  EndReplies();
  ASSERT_EQ(Run(), 0);

  EXPECT_TRUE(ScreenShows("Before printing"));
  EXPECT_TRUE(ScreenShows(
      "1 account with amounts but no F/S line number (example: 1099) are left out; the net "
      "income line takes up their balances."));
  EXPECT_TRUE(
      ScreenShows("The department mask >9< is in force: only the accounts it matches are in these "
                  "figures, and it matches none."));
  EXPECT_TRUE(ScreenShows(" The mask matches no account: every total will be zero."));
  EXPECT_EQ(CountOf(kChooseOutput), 1u) << "Esc at the warnings prints nothing";
}

TEST_F(GroupingTest, AnAccountOnALineNoGroupPrintsIsNamedBeforePrinting) {
  GroupingFile grouping = DefaultGrouping();
  // The income statement ends at line 89: line 90 (income taxes) is printed by no group.
  for (StatementGroup& g : grouping.groups) {
    if (g.endLine == 94) g = StatementGroup{};
  }
  WriteClientGrouping(grouping);
  WriteChart(SmallBusinessLedger());
  StatementReplies("4");
  kv.Reply("");  // the warnings
  kv.Reply("");  // output choice
  EndReplies();
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(ScreenShows(
      "1 account with amounts on a line no group prints (example: 9000) are left out; the "
      "net income line takes up their balances."));
  EXPECT_TRUE(ScreenShows("Layout: line 90 lies above the last group and is never printed."));
}

// A layout that misses a range leaves many lines out of the statement of
// changes: named in one warning, so the window still shows the others.
TEST_F(GroupingTest, ManyLinesOfOneLayoutProblemAreNamedInOneWarning) {
  GroupingFile grouping = DefaultGrouping();
  grouping.ranges[kRangeComponents2 - 1] = {};  // the current liabilities, lines 30 to 39
  WriteClientGrouping(grouping);
  WriteChart({{"1000", "Cash", 1, -250, 0}, {"1099", "Suspense", 0, 250, 0}});
  StatementReplies("3");
  kv.Reply("");  // the warnings
  kv.Reply("");  // output choice
  EndReplies();
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(ScreenShows("1 account with amounts but no F/S line number (example: 1099)"));
  EXPECT_TRUE(ScreenShows(
      "Layout: lines 30-37: each is in none of ranges 5, 6, 8, 9 and 10 (statement of changes)."));
  EXPECT_FALSE(ScreenShows("Layout: line 31 ")) << kv.Shown();
}

TEST_F(GroupingTest, ScheduleOfALineWithinHalfACentPrintsNothing) {
  WriteChart(
      {{"1000", "Cash", 1, -0.004, -0.004}, {"1400", "Notes from officers", 5, 0.004, 0.004}});
  ConsolidateReplies();
  kv.Reply("2").Reply("1").Reply("5").Reply("").Reply("2").Reply("").Reply("");
  EndReplies();
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(CountOf(kChooseOutput), 0u);
  EXPECT_TRUE(kv.printed.empty());
}

TEST_F(GroupingTest, DamagedGroupingFileStopsWithAMessage) {
  WriteChart({{"1000", "Cash", 1, -100, 0}, {"6400", "Rent", 64, 100, 0}});
  const std::vector<std::uint8_t> good = EncodeGrouping(DefaultGrouping());
  WriteClientGroupingBytes(std::vector<std::uint8_t>(good.begin(), good.begin() + 4150));
  StatementReplies("3");
  kv.Reply("");  // the message's prompt
  EndReplies();
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(ScreenShows(
      ">>> The grouping file CABRG.GL3 is damaged: its length is not a whole number of 100-byte records. <<<"));
  EXPECT_TRUE(ScreenShows("Press ENTER to return to the Menu :"));
  EXPECT_EQ(CountOf(kChooseOutput), 0u);
  EXPECT_TRUE(kv.printed.empty());
}

TEST_F(GroupingTest, TornChartRecordStopsWithAMessage) {
  WriteChart({{"1000", "Cash", 1, -100, 0}, {"6400", "Rent", 64, 100, 0}});
  std::vector<std::uint8_t> bytes = ReadBytes(data / "CAB0388.GL1");
  bytes.resize(bytes.size() - 60);
  WriteBytes(data / "CAB0388.GL1", bytes);
  kv.Reply("3");
  kv.Reply("AB");
  kv.Reply("");  // the message's prompt
  EndReplies();
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(ScreenShows(
      ">>> The chart of accounts CAB0388.GL1 is damaged: the file ends 68 bytes into record 3"));
  EXPECT_TRUE(kv.printed.empty());
  EXPECT_EQ(CountOf(kChooseOutput), 0u);
}

TEST_F(GroupingTest, ChartOutOfBalanceIsWarnedAboutAndStillPrints) {
  WriteChart({{"1000", "Cash", 1, -100, 0}, {"6400", "Rent", 64, 125.50, 0}});
  kv.Reply("4").Reply("AB");
  kv.Reply("");  // "Press ENTER to continue ::"
  for (int i = 0; i < 4; ++i) kv.Reply("");
  kv.Reply("").Reply("");
  EndReplies();
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(ScreenShows("The Chart of Accounts for this company,|    Fixture Company"));
  EXPECT_TRUE(ScreenShows("$25.50"));
  EXPECT_TRUE(LineStarting("Rent "));
}

TEST_F(GroupingTest, ClientGroupingFileReplacesTheDefault) {
  WriteChart({{"1000", "Cash", 1, -100, 0}, {"6400", "Rent", 64, 100, 0}});
  GroupingFile grouping = DefaultGrouping();
  grouping.groups[22].totalCaption = FixedText<30>::From("Total Overheads");
  WriteClientGrouping(grouping);
  StatementReplies("4");
  kv.Reply("");
  EndReplies();
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(LineStarting("  Total Overheads"));
  EXPECT_FALSE(LineStarting("  Total Operating Expenses"));
}

}  // namespace
}  // namespace kp::test
