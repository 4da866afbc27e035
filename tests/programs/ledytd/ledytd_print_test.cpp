// LEDYTD prints the ledger: the entire ledger and one account, line by line.
#include "tests/programs/ledytd/ledytd_fixture.h"

namespace kp::test {
namespace {

// Builds the year-to-date files and prints them in a single run. The build replies must come
// first, since printing needs the files they create.
TEST_F(LedytdPrintTest, EntireLedgerWithTheCatchAllAndTheGrandTotal) {
  service.Reply("2").Reply("AB").Reply("Y").Reply("");
  service.Reply("3").Reply("1").Reply("").Escape().Reply("4");
  Ledytd program(service);
  program.Run();

  // 1010: 400 + 100 + 200 = 700. 2000: -400 - 100 - 400 = -900.
  // 3000, opened after January: no beginning balance, so out of balance.
  // The catch-all: 50 of account 7777, its own ending balance.
  const double grand = 700 - 900 + 200 + 50;
  // Beginning balances come from the January chart, balance less change: 500 - 100 = 400 for
  // account 1010. Adding the entries, 400 + 300 = 700, gives the ending balance of the current
  // chart, so the total is marked as reconciled.
  std::vector<std::string> expected = {
      Head("1010", "Cash"),
      Begin(400),
      Line("01/15/88", 5, "JE12Opening entry       ", 100),
      Line("02/02/88", 1, "Ck.#   123:Rent check          ", 200),
      Star(),
      Totals(300, 700, true),
      " ",
  };
  const std::vector<std::string> payables = PayablesLedger();
  expected.insert(expected.end(), payables.begin(), payables.end());
  // Account 3000 has 0 + 0 against an ending balance of 200, so it is marked XX. The catch-all is
  // marked XX as well, although its 50 equals its ending balance. Its line cuts the description to
  // 14 characters to make room for "-7777 ", keeping the 20 places a description takes. The grand
  // total prints because it is 50, not zero.
  expected.insert(expected.end(), {
                                      Head("3000", "New Account"),
                                      Begin(0),
                                      Star(),
                                      Totals(0, 200, false),
                                      " ",
                                      Head("ZZZZZZZZZZ", "ACCOUNTS NOT FOUND"),
                                      Begin(0),
                                      Line("02/15/88", 4, "JE12Deposit of stu-7777 ", 50),
                                      Star(),
                                      Totals(50, 50, false),
                                      " ",
                                      " ",
                                      " ",
                                      At(At("", 44, "Grand Total :"), 58, Amount(grand)),
                                  });
  EXPECT_EQ(Printed(), expected);
  const auto headings = service.CallsOf(kSetReportHeading);
  ASSERT_FALSE(headings.empty());
  EXPECT_EQ(headings[0].text, "Y-T-D General Ledger");
  EXPECT_EQ(headings[1].text,
            "  Date   Cd.  Trans. Description                 Amount       Ending Bal.\r" +
                std::string(76, '-'));
  EXPECT_EQ(service.CallsOf(kRestoreAfterReport).size(), 1u);
}

TEST_F(LedytdPrintTest, ABalancedLedgerPrintsNoGrandTotalLine) {
  // Replaces the February entries and the current chart from SetUp before the build reads them.
  // The ending balances become 400 + 100 + 200 = 700 and -400 - 100 - 200 = -700, so the grand
  // total is zero.
  WriteMonth("0288", {Entry(1, "Rent check", {{"1010", 200}, {"2000", -200}}, 123, "020288")});
  WriteChart("0388", 12,
             {Account("1010", "Cash", 300, 700), Account("2000", "Payables", -300, -700)});
  service.Reply("2").Reply("AB").Reply("Y").Reply("");
  // The empty reply stands where the entire-ledger test types 1.
  service.Reply("3").Reply("").Reply("").Escape().Reply("4");
  Ledytd program(service);
  program.Run();
  const std::vector<std::string> printed = Printed();
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), " ");
  for (const std::string& line : printed) EXPECT_EQ(line.find("Grand Total"), std::string::npos);
  // The report is still ended.
  EXPECT_EQ(service.CallsOf(kRestoreAfterReport).size(), 1u);
}

TEST_F(LedytdPrintTest, OneAccountAfterAnUnknownNumberShowsTheLookupList) {
  service.Reply("2").Reply("AB").Reply("Y").Reply("");
  // 1999 is not in the chart, so the lookup list opens; Esc closes it and the number is asked for
  // again, which makes the two prompts counted below.
  service.Reply("3")
      .Reply("2")
      .Reply("1999")
      .Reply("", kKeyEsc)
      .Reply("2000")
      .Reply("")
      .Escape()
      .Reply("4");
  Ledytd program(service);
  program.Run();
  // The account ends at -900, yet no grand total line follows it: that line belongs to the entire
  // ledger.
  EXPECT_EQ(Printed(), PayablesLedger());
  // The number is shown padded to the ten places of an account field.
  EXPECT_NE(service.Shown().find("The account number entered *1999      *   "), std::string::npos);
  const auto prompts = service.CallsOf(kMessageBox);
  EXPECT_EQ(
      std::count_if(prompts.begin(), prompts.end(),
                    [](const test::RecordedCall& c) { return c.text == "{13}Acct. Number : "; }),
      2);
}

TEST_F(LedytdPrintTest, AKeySetCharacterIsNoAccountNumber) {
  service.Reply("2").Reply("AB").Reply("Y").Reply("");
  service.Reply("3").Reply("2").Reply("*").Reply("2000").Reply("").Escape().Reply("4");
  Ledytd program(service);
  program.Run();
  // The refused "*" signals once and the question stays open, so the next reply, 2000, is taken as
  // the account.
  EXPECT_EQ(service.CallsOf(kSignalInvalidEntry).size(), 1u);
  EXPECT_EQ(service.Shown().find("The account number entered"), std::string::npos)
      << "no lookup for a key";
  ASSERT_FALSE(Printed().empty());
  EXPECT_EQ(Printed().front(), Head("2000", "Payables"));
}

TEST_F(LedytdPrintTest, WithoutFilesPrintingLeadsToCreatingThem) {
  // No build comes first here. The empty reply passes the message, N answers the backup question,
  // and nothing is printed before 4 leaves the program.
  service.Reply("3").Reply("AB").Reply("").Reply("N").Reply("").Reply("4");
  Ledytd program(service);
  program.Run();
  const std::string shown = service.Shown();
  EXPECT_NE(shown.find("The YTD account analysis files have NOT been created."), std::string::npos);
  EXPECT_NE(shown.find("Do you have a backup ? "), std::string::npos);
  EXPECT_TRUE(service.printed.empty());
}

}  // namespace
}  // namespace kp::test
