// The audit trail and the chart it reads: the client load's rules, a chart
// changed between reports, accounts the chart does not hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/programs/ledreg/audit_trail_fixture.h"

namespace kp::test {
namespace {

// Each report reads the chart as it is on disk then, not as the client load
// read it: a chart rewritten between two reports (a name and a balance
// changed, an account added) is what the second one prints.
TEST_F(AuditTrail, ChartRewrittenAfterTheLoadIsWhatTheNextReportPrints) {
  Sample();
  StartWith("2");
  kv.Reply("1").Reply("3");
  kv.beforeMenuChoice = [&](int n) {
    if (n != 2) return;
    chart.accounts[4].name = FixedText<30>::From("Rent and Lease");
    chart.accounts[4].balance = 650;
    ChartAccount added;
    added.number = AccountNumber::From("9500");
    added.name = FixedText<30>::From("Suspense");
    chart.accounts.push_back(added);
    WriteChart();
  };
  kv.Reply("2").Reply("1").Reply("3").Reply("6");
  Run();
  const std::vector<std::string> lines = kv.PrintedLines();
  std::vector<std::string> headings;
  for (const std::string& l : lines) {
    if (l.rfind("A/C #6000", 0) == 0 || l.rfind("A/C #9500", 0) == 0) headings.push_back(l);
  }
  const std::vector<std::string> expected = {"A/C #6000       - Rent                          ",
                                             "A/C #6000       - Rent and Lease                ",
                                             "A/C #9500       - Suspense                      "};
  EXPECT_EQ(headings, expected);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), Totals(100, 600, " **")), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), Totals(100, 650, " **")), 1);
  EXPECT_EQ(CountOnScreen("***** Loading File Records *****"), 2);
}

// F2 at the menu changes the date, and so the period's files, without
// option 1: the index of the other period's file is not reused, even when
// the two files have the same size and time (as a posting writes them).
TEST_F(AuditTrail, ADateChangedAtTheMenuIndexesTheNewPeriodsFile) {
  Sample();
  std::vector<PostedEntry> april = entries;
  for (PostedEntry& e : april) {
    std::string text = TrimRight(e.description.str());
    text.replace(0, std::min<std::size_t>(text.size(), 3), "Apr");
    e.description = FixedText<20>::From(text);
  }
  SaveChart(dir / "CAB0488.GL1", chart);
  WriteBytes(dir / "CAB0488.GL2", WriteTransactionFile(april));
  const auto when = std::filesystem::last_write_time(ChartPath());
  for (const char* name : {"CAB0388.GL1", "CAB0388.GL2", "CAB0488.GL1", "CAB0488.GL2"})
    std::filesystem::last_write_time(dir / name, when);
  ASSERT_EQ(std::filesystem::file_size(Gl2Path()), std::filesystem::file_size(dir / "CAB0488.GL2"));

  StartWith("2");
  kv.Reply("1").Reply("3");
  kv.beforeMenuChoice = [&](int n) {
    if (n != 2) return;
    kv.SetValue(kValStatementDate, "04/30/88");
    kv.SetValue(kValPeriodSettings, "0488");
  };
  kv.Reply("", 2);  // F2: the new date
  kv.Reply("2").Reply("1").Reply("3").Reply("6");
  Run();
  EXPECT_EQ(CountOnScreen("***** Loading File Records *****"), 2);
  const std::size_t second = kv.printed.find("Apr");
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(kv.printed.find("Aprt check"), std::string::npos);
  EXPECT_EQ(kv.printed.find("Rent check", second), std::string::npos);
}

TEST_F(AuditTrail, AccountMissingFromTheChartStopsTheReportUntilTheIndexIsRebuilt) {
  Sample();
  Post(5, 0, "Stray", kDate, {{"7777", 1}, {"9000", -1}});
  WriteFiles();
  StartWith("2");
  kv.Reply("1").Reply("");  // the note waits for an entry
  kv.Reply("2").Reply("1").Reply("").Reply("6");
  Run();
  EXPECT_TRUE(kv.printed.empty());
  EXPECT_TRUE(kv.CallsOf(kChooseOutput).empty());
  EXPECT_EQ(CountOnScreen(
                ">>> NOTE : Account 7777       has been deleted from the Chart of Accounts <<<"),
            2);
  EXPECT_EQ(CountOnScreen("           Please Re-Enter this account for the current period : "), 2);
  EXPECT_EQ(CountOnScreen("***** Loading File Records *****"), 2);
}

// A chart out of order is searched the way the rules probe it: an account
// the probes pass by counts as missing.
TEST_F(AuditTrail, ChartOutOfOrderIsSearchedByTheRules) {
  Cash("1000");
  for (const char* a : {"1000", "3000", "2000", "4000", "5000"}) Account(a, a, 0, 0);
  PostText(5, "", "Found", kDate, {{"2000", 1}, {"5000", -1}});
  PostText(5, "", "Passed by", kDate, {{"3000", 1}, {"1000", -1}});
  WriteFiles();
  StartWith("2");
  kv.Reply("1").Reply("").Reply("6");
  Run();
  EXPECT_EQ(CountOnScreen(
                ">>> NOTE : Account 3000       has been deleted from the Chart of Accounts <<<"),
            1);
  EXPECT_TRUE(kv.printed.empty());
}

TEST_F(AuditTrail, UnbalancedChartWarnsAndGoesOn) {
  Sample();
  chart.accounts[0].balance += 12.34;
  WriteChart();
  StartWith("2");
  kv.Reply("");  // "Press ENTER to continue ::"
  kv.Reply("1").Reply("3").Reply("6");
  Run();
  const auto boxes = kv.CallsOf(kMessageBox);
  EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const RecordedCall& c) {
    return c.sub == 1 && c.n == 1 && c.text == "Warning";
  }));
  EXPECT_NE(kv.Shown().find("$12.34"), std::string::npos);
  EXPECT_EQ(kv.PrintedLines().back(),
            Expect().At(44).Text("Grand Total :").At(59).Amount(12.34).operator std::string());
}

TEST_F(AuditTrail, ChangingClientOrDateDropsTheIndex) {
  Sample();
  StartWith("2");
  kv.Reply("1").Reply("3");
  kv.Reply("1").Reply("AB");  // option 1 asks for the client again
  kv.Reply("2").Reply("1").Reply("3").Reply("6");
  Run();
  EXPECT_EQ(CountOnScreen("***** Loading File Records *****"), 2);
  EXPECT_EQ(kv.CallsOf(kReadClientCode).size(), 2U);
}

// The client load's one rule: a missing or empty chart offers the dialog,
// and nothing is created or deleted.
TEST_F(AuditTrail, MissingChartOffersTheDialogAndCreatesNoFile) {
  StartWith("2");
  kv.Reply("");    // dialog: another client
  kv.Reply("AB");  // which is asked for, and missing too
  kv.CtrlC();      // at the second dialog
  Run();
  EXPECT_EQ(kv.CallsOf(kClientDateDialog).size(), 2U);
  EXPECT_FALSE(std::filesystem::exists(ChartPath()));
  EXPECT_FALSE(std::filesystem::exists(Gl2Path()));
}

TEST_F(AuditTrail, EmptyChartOffersTheDialogAndIsKept) {
  WriteBytes(ChartPath(), {});
  StartWith("2");
  kv.Reply("");
  kv.Reply("AB");
  kv.CtrlC();
  Run();
  EXPECT_EQ(kv.CallsOf(kClientDateDialog).size(), 2U);
  EXPECT_TRUE(std::filesystem::exists(ChartPath()));
  EXPECT_FALSE(std::filesystem::exists(Gl2Path()));
}

}  // namespace
}  // namespace kp::test
