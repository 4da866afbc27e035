/*
 * Checks the registers printed from one small set of postings: the check register takes codes 1
 * and 3, the general journal takes the other codes, and the special register takes one chosen
 * code. Sample writes the chart and transaction file, the scripted replies steer the menus, and
 * Run plays them through. The tests then compare the printed lines and the recorded service calls.
 * Replies must be queued before Run, in the order the program asks its questions.
 */
#include <gtest/gtest.h>

#include "tests/programs/ledreg/ledreg_fixture.h"

namespace kp::test {
namespace {

const std::string kDate = "033188";
const std::string kDay = "03/31/88";

std::string Header(const std::string& text) { return Expect().Text(kDay).At(17).Text(text); }
// The sign picks the column: 250 prints at 47 and -250 at 63. Zero falls on the debit side, which
// the cash line of a register without checks depends on. With an empty name the space from 17 up
// to the amount stays blank.
std::string Journal(const std::string& account, const std::string& name, double amount) {
  Expect e;
  e.At(5).Text(Field(account, 10)).At(17);
  if (!name.empty()) e.Text(Field(name, 30));
  return e.At(amount >= 0 ? 47 : 63).Amount(amount);
}

class Registers : public LedregFixture {
 protected:
  // The codes are posted out of numeric order, so a report that sorted by code would fail the
  // comparisons. Passing false leaves out codes 1 and 3, the only entries the check register
  // lists. Account 5555 is posted to but not added to the chart.
  void Sample(bool checks = true) {
    Cash("1000");
    Account("1000", "Cash in Bank", 0, 0);
    Account("2000", "Payables", 0, 0);
    Account("4000", "Sales", 0, 0);
    Account("6000", "Rent", 0, 0);
    Account("6100", "Wages", 0, 0);
    if (checks) Post(1, 1001, "Office rent", kDate, {{"1000", -250}, {"6000", 250}});
    PostText(4, "D001", "Bank deposit", kDate, {{"1000", 300}, {"4000", -300}});
    Post(7, 55, "Supplies voucher", kDate, {{"6000", 40}, {"2000", -40}});
    if (checks) Post(3, 2002, "Payroll", kDate, {{"6100", 80}, {"1000", -80}});
    Post(12, 9, "Other", kDate, {{"6000", 10}, {"2000", -10}});
    PostText(2, "S001", "Cash sale", kDate, {{"1000", 20}, {"4000", -20}});
    PostText(5, "J001", "Unknown acct", kDate, {{"5555", 5}, {"2000", -5}});
    WriteFiles();
  }
  // Takes the lines by value because it puts the blank line and the header in front of them.
  std::vector<std::string> Entry(const std::string& header, std::vector<std::string> lines) {
    lines.insert(lines.begin(), {" ", Header(header)});
    return lines;
  }
  std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
  // Must stay declared above kGeneralJournal: members are initialized in declaration order, and
  // that list copies this one.
  const std::vector<std::string> kEndOfListing = {" ",
                                                  Expect().Text(" ").At(30).Text("End of Listing")};
  // Entries follow posting order, here codes 4, 7, 12, 2, 5. A text reference such as D001 goes
  // before the description, while a numeric one follows it as " - # 55 ".
  const std::vector<std::string> kGeneralJournal = Join({
      Entry("D001" + Field("Bank deposit", 20),
            {Journal("1000", "Cash in Bank", 300), Journal("4000", "Sales", -300)}),
      Entry(Field("Supplies voucher", 20) + " - # 55 ",
            {Journal("6000", "Rent", 40), Journal("2000", "Payables", -40)}),
      Entry(Field("Other", 20) + " - # 9 ",
            {Journal("6000", "Rent", 10), Journal("2000", "Payables", -10)}),
      Entry("S001" + Field("Cash sale", 20),
            {Journal("1000", "Cash in Bank", 20), Journal("4000", "Sales", -20)}),
      // An account the chart does not have prints without a name.
      Entry("J001" + Field("Unknown acct", 20),
            {Journal("5555", "", 5), Journal("2000", "Payables", -5)}),
      kEndOfListing,
  });
};

TEST_F(Registers, CheckRegisterListsCheckEntriesAndTheCashTotal) {
  Sample();
  StartWith("3");
  kv.Reply("3").Reply("6");
  Run();
  // The last line is the cash total of the listed checks alone: -250 - 80 = -330. The deposit of
  // 300 and the cash sale of 20 also touch account 1000 but are not counted.
  const std::vector<std::string> expected = Join({
      Entry(Field("Office rent", 20) + " - # 1001 ",
            {Journal("1000", "Cash in Bank", -250), Journal("6000", "Rent", 250)}),
      Entry(Field("Payroll", 20) + " - # 2002 ",
            {Journal("6100", "Wages", 80), Journal("1000", "Cash in Bank", -80)}),
      {" ", " ", " ", Journal("1000", "Cash in Bank", -330)},
  });
  EXPECT_EQ(kv.PrintedLines(), expected);
  EXPECT_EQ(Calls(kSetReportHeading, 0).at(0).text, "Check Register");
  EXPECT_EQ(Calls(kSetReportHeading, 1).at(0).text,
            "  Date    A/C #        Description                   Debit          Credit\r" +
                std::string(78, '-'));
  // Folds two kinds of call into one sequence, with the sign telling them apart: a positive
  // kLinePrinted count would appear as a negative number, and none is expected. The values add up
  // to the 12 printed lines: 2 for the blank and header, 1 for each journal line, and 3 + 1 for
  // the cash total.
  std::vector<int> pacing;
  for (const RecordedCall& c : kv.calls) {
    if (c.code == kPageControl) pacing.push_back(c.n);
    if (c.code == kLinePrinted) pacing.push_back(-c.n);
  }
  EXPECT_EQ(pacing, (std::vector<int>{2, 1, 1, 2, 1, 1, 3, 1}));
}

TEST_F(Registers, CheckRegisterWithoutChecksStillPrintsTheCashLine) {
  Sample(false);
  StartWith("3");
  kv.Reply("3").Reply("6");
  Run();
  EXPECT_EQ(kv.PrintedLines(),
            (std::vector<std::string>{" ", " ", " ", Journal("1000", "Cash in Bank", 0)}));
}

TEST_F(Registers, GeneralJournalListsEveryOtherEntry) {
  Sample();
  StartWith("4");
  kv.Reply("3").Reply("6");
  Run();
  EXPECT_EQ(kv.PrintedLines(), kGeneralJournal);
  EXPECT_EQ(Calls(kSetReportHeading, 0).at(0).text, "General Journal");
  // Matches the two lines of kEndOfListing, the blank one and the closing text.
  EXPECT_EQ(kv.CallsOf(kLinePrinted).back().n, 2);
}

TEST_F(Registers, SpecialRegisterByCode) {
  struct Case {
    std::vector<std::string> replies;
    std::string title;
    std::vector<std::string> lines;
    std::size_t invalid;
  };
  // Choice 7 asks for a code number: 0, 101 and 12.5 are each refused before 12 is taken, hence 3
  // invalid entries. Code 1 can be asked for this way too and keeps the numbered title. In the
  // Deposit case 9 is refused at the type menu itself. Code 42 has no postings, so only the end of
  // the listing prints.
  const std::vector<Case> cases = {
      {{"2"},
       "Sales Transaction Register",
       Entry("S001" + Field("Cash sale", 20),
             {Journal("1000", "Cash in Bank", 20), Journal("4000", "Sales", -20)}),
       0},
      {{"7", "0", "101", "12.5", "12"},
       "Code # 12 Transaction Register",
       Entry(Field("Other", 20) + " - # 9 ",
             {Journal("6000", "Rent", 10), Journal("2000", "Payables", -10)}),
       3},
      {{"7", "1"},
       "Code # 1 Transaction Register",
       Entry(Field("Office rent", 20) + " - # 1001 ",
             {Journal("1000", "Cash in Bank", -250), Journal("6000", "Rent", 250)}),
       0},
      {{"9", "4"},
       "Deposit Transaction Register",
       Entry("D001" + Field("Bank deposit", 20),
             {Journal("1000", "Cash in Bank", 300), Journal("4000", "Sales", -300)}),
       1},
      {{"7", "42"}, "Code # 42 Transaction Register", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The checks below read the first recorded heading and count the invalid entries, so calls
    // left from the previous case would spoil them.
    kv.calls.clear();
    kv.printed.clear();
    Sample();
    StartWith("5");
    for (const std::string& r : c.replies) kv.Reply(r);
    kv.Reply("3").Reply("6");
    Run();
    std::vector<std::string> expected = c.lines;
    expected.insert(expected.end(), kEndOfListing.begin(), kEndOfListing.end());
    EXPECT_EQ(kv.PrintedLines(), expected);
    EXPECT_EQ(Calls(kSetReportHeading, 0).at(0).text, c.title);
    EXPECT_EQ(kv.CallsOf(kSignalInvalidEntry).size(), c.invalid);
    const auto box = Calls(kSubMenuBox, 0);
    EXPECT_EQ(box.at(0).text, "Which Transaction Type do you want to print");
    EXPECT_EQ(Calls(kSubMenuBox, 7).at(0).text, "Misc. Other Code #");
    // Sample adds accounts and entries again on each pass, so both are emptied here. Replacing the
    // chart also drops its header, which has to be made anew.
    chart = Chart{};
    chart.header = ChartHeader::Make("Test Company*", 12);
    entries.clear();
  }
  EXPECT_NE(kv.screen.find("*** What is the CODE # ? "), std::string::npos);
}

TEST_F(Registers, NoTransactionFileShowsTheMessage) {
  Sample();
  // Removed after Sample has written it, so the chart is still there and only the transactions are
  // absent.
  std::filesystem::remove(Gl2Path());
  StartWith("3");
  kv.Reply("").Reply("6");  // the message waits for an entry
  Run();
  ExpectNoTransactionsMessage();
  EXPECT_TRUE(kv.printed.empty());
}

// A transaction file that ends inside a block (a copy or a posting cut
// short) is not taken as it stands: the user is told what is not read before
// the report prints the whole blocks; Esc at the note prints nothing.
TEST_F(Registers, ATornTransactionFileIsNamedBeforeTheReport) {
  Sample();
  std::vector<std::uint8_t> torn = Gl2Bytes();
  // The 44 extra bytes follow the complete file, so the whole blocks are unchanged: the note must
  // give that count and the journal must still print in full.
  torn.resize(torn.size() + 44, 0x20);
  WriteBytes(Gl2Path(), torn);
  StartWith("4");
  kv.Reply("").Reply("3").Reply("6");
  Run();
  const auto boxes = kv.CallsOf(kMessageBox);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.front().sub, 3);
  EXPECT_NE(boxes.front().text.find("CAB0388.GL2 is damaged"), std::string::npos);
  EXPECT_NE(boxes.front().text.find("44 bytes"), std::string::npos);
  EXPECT_EQ(kv.PrintedLines(), kGeneralJournal);

  // The damaged file stays in place for a second run; the records are emptied so that the checks
  // below see that run alone.
  kv.printed.clear();
  kv.calls.clear();
  kv.printedAt.clear();
  StartWith("4");
  kv.Escape().Reply("6");
  Run();
  EXPECT_TRUE(kv.CallsOf(kChooseOutput).empty());
  EXPECT_TRUE(kv.printed.empty());
}

TEST_F(Registers, EscAtTheCodeQuestionAndAnEmptyChoiceReturnToTheMenu) {
  Sample();
  StartWith("5");
  // Esc answers the code question after 7, then 5 opens the type menu again and 0 leaves it
  // without a choice. The three menu reads counted below are 5, 5 and 6.
  kv.Reply("7").Escape().Reply("5").Reply("0").Reply("6");
  Run();
  EXPECT_TRUE(kv.printed.empty());
  EXPECT_TRUE(kv.CallsOf(kChooseOutput).empty());
  EXPECT_EQ(kv.CallsOf(kReadMenuChoice).size(), 3U);
}

}  // namespace
}  // namespace kp::test
