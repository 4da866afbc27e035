/*
 * Runs LEDREG's general ledger option from scripted replies and compares the captured print lines,
 * screen text and service calls with expected ones. A test first builds a chart and posted entries
 * and writes them to the data directory. It then queues the replies in the order the program will
 * ask for them and calls Run, so files and replies must be ready before that call. The replies
 * read as a path through the menus: option, client code on the first load, all accounts or one,
 * the output, and "6" to leave. Expected lines come from the same column helpers the fixture
 * offers, so a change of layout shows up there first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "programs/common/account_lookup.h"
#include "tests/programs/ledreg/audit_trail_fixture.h"

namespace kp::test {
namespace {

TEST_F(AuditTrail, PrintsEveryAccountWithItsLinesTotalsAndMarks) {
  Sample();
  StartWith("2");
  // After option 2 and the client code, "1" asks for all accounts, "3" chooses the output and "6"
  // answers the next menu.
  kv.Reply("1").Reply("3").Reply("6");
  Run();

  std::vector<std::string> expected;
  // Collects the expected lines in print order. The list is compared whole with the output, so a
  // missing, extra or misplaced line fails the test.
  const auto add = [&](std::vector<std::string> lines) {
    expected.insert(expected.end(), lines.begin(), lines.end());
  };
  // The beginning balance is the ending balance less the period change: 1150 - 150 = 1000. The
  // deposit has its own line, but the code 1 and code 3 entries on the cash account, -100 and -50,
  // are gathered into one checks line of -150 after it. The total is 300 - 150 = 150.
  add({Acct("1000", "Cash in Bank"), Begin(1000), Tail(Head("4", "D001", "Deposit"), 300),
       Tail(Expect().Text(kDay).At(11).Text("Total of Checks Written"), -150),
       Totals(150, 1150, " **"), " "});
  add({Acct("4000", "Sales"), Begin(-1000), Tail(Head("4", "D001", "Deposit"), -300)});
  add({Tail(Head("2", "VR.#    88:", std::string("Sale") + '\0'), -2)});
  // The lines add up to -302 while the chart's period change is -302.05. A difference of 0.05
  // still earns " **".
  add({Totals(-302, -1302.05, " **"), " "});
  // An account without lines is printed too. Its entries total 0 against a period change of 0.06,
  // which is past the tolerance and gives " XX".
  add({Acct("4500", "Other Income"), Begin(0), Totals(0, 0.06, " XX"), " "});
  // A code 12 entry prints its amount alone, without date or description. A code 10 entry cuts the
  // description to 18 characters and puts the number after it.
  add({Acct("5000", "Miscellaneous"), Begin(0), Tail("", 12.5),
       Tail(kDay + " 10 Document number te # 77 ", 10)});
  add({Tail(Head("7", "VR.#    55:", "Supplies"), 7)});
  add({Tail(Head("2", "VR.#    88:", std::string("Sale") + '\0'), 2)});
  add({Tail(Head("5", "J001", "Adjust"), 5), Totals(36.5, 36.5, " **"), " "});
  add({Acct("6000", "Rent"), Begin(500)});
  add({Tail(Head("1", "CK.#   101:", "Rent check"), 100)});
  add({Totals(100, 600, " **"), " "});
  add({Acct("6100", "Wages"), Begin(200)});
  add({Tail(Head("3", "CK.#   102:", "Payroll"), 50)});
  add({Totals(50, 250.06, " XX"), " "});
  add({Acct("9000", "Retained Earnings"), Begin(-700.07), Tail("", -12.5),
       Tail(kDay + " 10 Document number te # 77 ", -10)});
  add({Tail(Head("7", "VR.#    55:", "Supplies"), -7)});
  add({Tail(Head("5", "J001", "Adjust"), -5), Totals(-34.5, -734.57, " **"), " "});
  // The grand total adds the ending balances, not the entries: 1150 - 1302.05 + 0.06 + 36.5 + 600
  // + 250.06 - 734.57 = 0.
  add({" ", " ", Expect().At(44).Text("Grand Total :").At(59).Amount(0)});
  EXPECT_EQ(kv.PrintedLines(), expected);

  // The report as the service was told it.
  const auto headings = Calls(kSetReportHeading, 0);
  ASSERT_EQ(headings.size(), 1U);
  EXPECT_EQ(headings[0].text, "General Ledger");
  EXPECT_EQ(Calls(kSetReportHeading, 1)[0].text,
            "  Date   Cd.  Trans. Description                 Amount       Ending Bal.\r" +
                std::string(78, '-'));
  EXPECT_EQ(kv.CallsOf(kSetReportWidth).at(0).n, 76);
  // One LinePrinted per account, then 3 after the grand total; the report is ended.
  std::vector<int> printed;
  for (const RecordedCall& c : kv.CallsOf(kLinePrinted)) printed.push_back(c.n);
  EXPECT_EQ(printed, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 3}));
  EXPECT_EQ(kv.CallsOf(kEndPrinting).size(), 1U);
}

TEST_F(AuditTrail, MarginMovesEveryColumnAndKeepsLongHeadsOnOneLine) {
  Sample();
  kv.SetValue(kValReportMargin, "3");
  StartWith("2");
  kv.Reply("1").Reply("3").Reply("6");
  Run();
  const std::vector<std::string> lines = kv.PrintedLines();
  // The whole line moves: its start too, so the dates stay under the heading.
  const std::string head = Head("1", "CK.#   101:", "Rent check");
  // Only the margin's three blanks may stand before the account line, so the search itself checks
  // that the line's start has moved.
  const auto at = std::find(lines.begin(), lines.end(), "   " + Acct("6000", "Rent"));
  ASSERT_NE(at, lines.end());
  // The conversion is spelled out because std::string's comparison is a template and does not
  // convert an Expect by itself.
  EXPECT_EQ(*(at + 1), Expect()
                           .At(3)
                           .Text("********** Beginning Balance")
                           .At(62)
                           .Amount(500)
                           .Text(" **")
                           .
                           operator std::string());
  // The head is 8 + 1 + 1 + 1 + 11 + 20 = 42 characters and so ends exactly where the amount
  // starts. With margin 3 it runs from 3 to 45. Moving the start but not the amount column would
  // make the two collide.
  EXPECT_EQ(*(at + 2),
            Expect().At(3).Text(head).At(45).Amount(100).At(78).Text(" *").operator std::string());
  EXPECT_EQ(lines.back(),
            Expect().At(47).Text("Grand Total :").At(62).Amount(0).operator std::string());
}

TEST_F(AuditTrail, ReusesTheIndexAndPrintsTheSameChecksTotalAgain) {
  Sample();
  StartWith("2");
  // These replies give two reports over unchanged files. The client code is asked for only on the
  // first load, so the second "2" is followed directly by "1".
  kv.Reply("1").Reply("3").Reply("2").Reply("1").Reply("3");
  // Before the third run, a posting adds a block: the index is built again.
  kv.beforeMenuChoice = [&](int n) {
    if (n != 3) return;
    Post(1, 103, "Late check", kDate, {{"1000", -25}, {"6000", 25}});
    // One more entry is not enough to add a block. A two-line entry takes 72 bytes and three fit a
    // block, so the sample's eight entries fill two blocks and leave room for one in the third.
    // The late check takes that room and its three copies start a fourth block.
    entries.push_back(entries.back());
    entries.back().lines[0].amount = -5;
    entries.back().lines[1].amount = 5;
    entries.push_back(entries.back());
    entries.push_back(entries.back());
    WriteBytes(Gl2Path(), Gl2Bytes());
  };
  kv.Reply("2").Reply("1").Reply("3").Reply("6");
  Run();

  const std::string all = kv.printed;
  const std::string checks = Tail(Expect().Text(kDay).At(11).Text("Total of Checks Written"), -150);
  // The late check and its three copies add -25 - 3 * 5 = -40 to the first total: -150 - 40 =
  // -190.
  const std::string later = Tail(Expect().Text(kDay).At(11).Text("Total of Checks Written"), -190);
  const std::vector<std::string> lines = kv.PrintedLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), checks), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), later), 1);
  // Three reports load the records only twice: for the first, and again after the file has grown.
  EXPECT_EQ(CountOnScreen("***** Loading File Records *****"), 2);
  // The first two reports are the same text.
  const std::size_t second = all.find("A/C #1000", 1);
  const std::size_t third = all.find("A/C #1000", second + 1);
  ASSERT_NE(third, std::string::npos);
  EXPECT_EQ(all.substr(0, second), all.substr(second, third - second));
}

TEST_F(AuditTrail, StoppedPrintingReturnsToTheMenuAtOnce) {
  Sample();
  kv.stopReportAtLine = 2;  // the second account's beginning line
  StartWith("2");
  kv.Reply("1").Reply("3").Reply("6");
  Run();
  const std::vector<std::string> lines = kv.PrintedLines();
  ASSERT_FALSE(lines.empty());
  // Nothing follows the line at which printing stopped: no entries, no totals and no grand total.
  EXPECT_EQ(lines.back(), Begin(-1000));
  EXPECT_EQ(kv.CallsOf(kReadMenuChoice).size(), 2U);
}

TEST_F(AuditTrail, EscAtTheOutputChoicePrintsNothing) {
  Sample();
  StartWith("2");
  // The first Escape leaves the audit trail at its output choice and the second does the same for
  // option 3. With the final "6" that makes three menu choices.
  kv.Reply("1").Escape().Reply("3").Escape().Reply("6");
  Run();
  EXPECT_TRUE(kv.printed.empty());
  EXPECT_EQ(kv.CallsOf(kReadMenuChoice).size(), 3U);
  EXPECT_EQ(kv.started.size(), 1U);
}

TEST_F(AuditTrail, NoTransactionsShowsTheMessageAndNoReport) {
  Sample();
  WriteBytes(Gl2Path(), {});
  StartWith("2");
  // The empty reply answers the message, and "6" then answers the menu.
  kv.Reply("").Reply("6");
  Run();
  ExpectNoTransactionsMessage();
  EXPECT_TRUE(kv.CallsOf(kSubMenuBox).empty());
}

// Entries across block boundaries, and a damaged line count that ends its
// block: the lines of the following blocks are still found by their
// positions.
TEST_F(AuditTrail, ReadsAcrossBlocksAndSkipsTheRestOfADamagedBlock) {
  Cash("1000");
  Account("1000", "Cash", 0, 0);
  Account("2000", "Spread", 0, 0);
  std::vector<Line> eleven;
  for (int i = 1; i <= 10; ++i) eleven.push_back({"2000", static_cast<double>(i)});
  eleven.push_back({"1000", -55});
  PostText(5, "", "Eleven lines", kDate, eleven);           // block 1, 238 bytes
  PostText(5, "", "Second block", kDate, {{"2000", 100}});  // block 2 at 4
  PostText(5, "", "Lost", kDate, {{"2000", 200}});          // block 2 at 58, damaged below
  std::vector<Line> big(eleven.begin(), eleven.end());
  for (Line& l : big) l.amount *= 1000;
  PostText(5, "", "Third block", kDate, big);  // does not fit block 2
  WriteChart();
  std::vector<std::uint8_t> bytes = Gl2Bytes();
  ASSERT_EQ(bytes.size(), 3U * 256);
  // Makes sure that this byte is the line count of the entry to be damaged: block 2 starts at 256,
  // its first entry at 4, and a one-line entry takes 54 bytes, so the next is at 58.
  ASSERT_EQ(bytes[256 + 58], 1);
  bytes[256 + 58] = 0;
  WriteBytes(Gl2Path(), bytes);

  StartWith("2");
  kv.Reply("1").Reply("3").Reply("4").Reply("3").Reply("6");
  Run();
  // In the audit trail, account 2000 lists 1..10, 100, 1000..10000 in file order.
  const std::vector<std::string> lines = kv.PrintedLines();
  const auto from = std::find(lines.begin(), lines.end(), Acct("2000", "Spread"));
  ASSERT_NE(from, lines.end());
  // Skips the account line and the beginning balance, then takes 10 + 1 + 10 = 21 lines. The
  // totals follow at offset 23.
  std::vector<std::string> got(from + 2, from + 2 + 21);
  std::vector<std::string> want;
  for (int i = 1; i <= 10; ++i) want.push_back(Tail(Head("5", "    ", "Eleven lines"), i));
  want.push_back(Tail(Head("5", "    ", "Second block"), 100));
  for (int i = 1; i <= 10; ++i) want.push_back(Tail(Head("5", "    ", "Third block"), i * 1000));
  EXPECT_EQ(got, want);
  // 55 + 100 + 55000 = 55155, without the 200 of the damaged entry. The chart's period change is
  // 0, hence " XX".
  EXPECT_EQ(*(from + 23), Totals(55155, 0, " XX"));
  // The cash account has no checks: no checks line.
  EXPECT_EQ(kv.printed.find("Total of Checks Written"), std::string::npos);
  // The general journal lists the three good entries and not the lost one.
  EXPECT_EQ(kv.printed.find("Lost"), std::string::npos);
  EXPECT_EQ(std::count(
                lines.begin(), lines.end(),
                Expect().Text(kDay).At(17).Text("    Third block         ").operator std::string()),
            1);
}

// Beyond the old limits of 1000 chart records and 2500 indexed lines, every
// line is printed under its account in file order.
TEST_F(AuditTrail, ManyAccountsAndLines) {
  const int accounts = 1200;
  const int entryCount = 1600;  // two lines each: 3200 lines
  auto number = [](int i) {
    char t[8];
    std::snprintf(t, sizeof t, "A%04d", i);
    return std::string(t);
  };
  std::map<int, std::vector<double>> linesOf;
  std::vector<std::pair<int, int>> posts;
  for (int e = 0; e < entryCount; ++e) {
    // The two accounts of an entry always differ, since 6e + 5 is odd and cannot be a multiple of
    // 1200. As 7 and 13 share no factor with 1200, the first 1200 entries alone reach every
    // account once on each side.
    const int a = (e * 7) % accounts;
    const int b = (e * 13 + 5) % accounts;
    // Quarters are exact in binary, so the sums carry no rounding that could blur the marks. Entry
    // 6 gives 6 + 0.5 = 6.5 to account 42 and -6.5 to account 83.
    const double amount = (e % 97) + 0.25 * (e % 4);
    posts.emplace_back(a, b);
    linesOf[a].push_back(amount);
    linesOf[b].push_back(-amount);
  }
  for (int i = 0; i < accounts; ++i) {
    double sum = 0;
    for (double v : linesOf[i]) sum += v;
    // Every third account is off by a dollar.
    Account(number(i), "Account " + std::to_string(i), sum + (i % 3 == 0 ? 1 : 0), 0);
  }
  for (int e = 0; e < entryCount; ++e) {
    const double amount = (e % 97) + 0.25 * (e % 4);
    PostText(5, "JE", "Entry " + std::to_string(e), kDate,
             {{number(posts[e].first), amount}, {number(posts[e].second), -amount}});
  }
  WriteFiles();
  StartWith("2");
  kv.Reply("1").Reply("3").Reply("6");
  Run();

  const std::vector<std::string> lines = kv.PrintedLines();
  std::size_t at = 0;
  int checked = 0;
  for (int i = 0; i < accounts; ++i) {
    ASSERT_LT(at, lines.size());
    ASSERT_EQ(lines[at], Acct(number(i), "Account " + std::to_string(i))) << i;
    at += 2;
    double sum = 0;
    for (double v : linesOf[i]) {
      // Compares just the amount: it starts at column 42 and its mask is 16 characters wide.
      ASSERT_EQ(lines[at].substr(42, 16), FormatUsing("$$####,#####.##-", v)) << i;
      sum += v;
      ++at;
      ++checked;
    }
    ASSERT_EQ(lines[at], Totals(sum, 0, i % 3 == 0 ? " XX" : " **")) << i;
    at += 2;
  }
  EXPECT_EQ(checked, 2 * entryCount);
}

// The progress display is drawn while ReportOnScreen answers 0: block
// number and count at row 9, column 21, a star per entry at column 33 or 32.
TEST_F(AuditTrail, ProgressDisplayFollowsReportOnScreen) {
  for (int option52 : {0, 1}) {
    SCOPED_TRACE(option52);
    TempDir other;
    LedregService service(other.path());
    service.option52 = option52;
    Chart c;
    c.header.cashAccount = AccountNumber::From("1000");
    ChartAccount a;
    a.number = AccountNumber::From("1000");
    c.accounts.push_back(a);
    SaveChart(other / "CAB0388.GL1", c);
    PostedEntry e;
    e.code = 5;
    e.lines = {{AccountNumber::From("1000"), 1}, {AccountNumber::From("1000"), -1}};
    const std::vector<PostedEntry> posted(5, e);  // 72 bytes each: three fit a block
    WriteBytes(other / "CAB0388.GL2", WriteTransactionFile(posted));
    service.Reply("2").Reply("AB").Reply("1").Reply("3").Reply("6");
    Ledreg program(service);
    program.Run();

    std::vector<std::string> progress;
    for (const auto& p : service.placed) {
      if (p.row == 10) progress.push_back(std::to_string(p.column) + p.text);
    }
    if (option52 == 1) {
      EXPECT_TRUE(progress.empty());
    } else {
      // The recorded positions are one higher than those named above: row 9, column 21 appears as
      // row 10, column 22. Five entries make blocks of three and two, and the star starts again at
      // 34 with each block.
      EXPECT_EQ(progress, (std::vector<std::string>{"22 1 of 2 ", "34 * ", "33 * ", "34 * ",
                                                    "22 2 of 2 ", "34 * ", "33 * "}));
    }
  }
}

// The lookup list: nine accounts from two before the search's lower bound,
// then eleven forward, twelve after moving back 21; record numbers wrap.
TEST_F(AuditTrail, OneAccountWithTheLookupListAndItsPaging) {
  Cash("1000");
  for (int i = 1; i <= 30; ++i)
    Account(std::to_string(1000 + 10 * i), "Name " + std::to_string(i), 0, 0);
  chart.accounts[19].periodChange = 7;  // "1200"
  chart.accounts[19].balance = 9;
  chart.accounts[0].balance = -9;  // balanced: no warning
  PostText(5, "", "First", kDate, {{"1200", 4}, {"1010", -4}});
  PostText(5, "", "Second", kDate, {{"1020", -3}, {"1200", 3}});
  WriteFiles();
  StartWith("2");
  kv.Reply("2").Reply("1055");
  kv.Reply("", kKeyPageDown).Reply("", 5).Reply("", kKeyPageUp).Reply("", kKeyEnter);
  // "0001" sorts before the first account and opens the list a second time. Esc closes it, and the
  // exact number "1200" then goes on to the output choice.
  kv.Reply("0001").Reply("", kKeyDown).Reply("", kKeyEsc);
  kv.Reply("1200").Reply("3").Reply("6");
  Run();

  // Records listed, in order (record r holds account 1000 + 10 * (r - 1)).
  std::vector<int> listed;
  for (const auto& p : kv.placed) {
    // A list row is told from other text by its width of 42 and the blanks after a four-digit
    // number. "1030" gives (1030 - 1000) / 10 + 1 = record 4.
    if (p.text.size() == 42 && p.text.substr(4, 8) == "        ")
      listed.push_back((std::stoi(p.text.substr(0, 4)) - 1000) / 10 + 1);
  }
  std::vector<int> want;
  for (int r = 4; r <= 12; ++r) want.push_back(r);   // lower bound 6 ("1050")
  for (int r = 13; r <= 23; ++r) want.push_back(r);  // forward
  for (int r = 3; r <= 14; ++r) want.push_back(r);   // 24 - 21 = 3
  for (int r : {30, 31, 2, 3, 4, 5, 6, 7, 8})
    want.push_back(r);  // before the first: from the second-to-last
  for (int r = 9; r <= 19; ++r) want.push_back(r);
  EXPECT_EQ(listed, want);
  const auto windows = kv.CallsOf(kMessageBox);
  EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                          [](const RecordedCall& c) {
                            return c.sub == 1 && c.n == 15 && c.text == kLookupTitle;
                          }),
            2);
  EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                          [](const RecordedCall& c) { return c.sub == 2; }),
            1);
  EXPECT_NE(kv.screen.find("The account number entered *1055      *   "), std::string::npos);
  EXPECT_NE(kv.screen.find("   for near matches." + std::string(22, ' ')), std::string::npos);

  const std::vector<std::string> report = {
      Acct("1200", "Name 20"),
      Expect().Text("********** Beginning Balance").At(59).Amount(2).Text(" **"),
      Tail(Head("5", "    ", "First"), 4, false),
      Tail(Head("5", "    ", "Second"), 3, false),
      Totals(7, 9, " **"),
      " ",
      " ",
      " ",
      Expect().At(44).Text("Grand Total :").At(59).Amount(9),
  };
  EXPECT_EQ(kv.PrintedLines(), report);
  std::vector<int> pacing;
  // Both kinds of call go into one list, with LinePrinted negated, so that their order relative to
  // each other is checked as well.
  for (const RecordedCall& c : kv.calls) {
    if (c.code == kPageControl) pacing.push_back(c.n);
    if (c.code == kLinePrinted) pacing.push_back(-c.n);
  }
  EXPECT_EQ(pacing, (std::vector<int>{1, 1, 1, 1, 2, -3}));
}

TEST_F(AuditTrail, OneAccountOnTheCashAccountTotalsItsChecks) {
  Sample();
  StartWith("2");
  kv.Reply("2").Reply("1000").Reply("3").Reply("6");
  Run();
  const std::vector<std::string> report = {
      Acct("1000", "Cash in Bank"),
      Begin(1000),
      Tail(Head("4", "D001", "Deposit"), 300, false),
      Tail(Expect().Text(kDay).At(11).Text("Total of Checks Written"), -150, false),
      Totals(150, 1150, " **"),
      " ",
      " ",
      " ",
      Expect().At(44).Text("Grand Total :").At(59).Amount(1150),
  };
  EXPECT_EQ(kv.PrintedLines(), report);
}

// The F-keys' key-set characters name no client and no account: each is
// refused with the invalid-entry signal and the question asked again.
TEST_F(AuditTrail, KeySetCharactersAreNoClientCodeAndNoAccountNumber) {
  Sample();
  // StartWith is not used here because the refused "@" has to come between the menu choice and the
  // client code.
  kv.Reply("2").Reply("@").Reply("AB");
  kv.Reply("2").Reply("{").Reply("|").Reply("1000").Reply("3").Reply("6");
  Run();
  // One refusal for "@" and two for "{" and "|".
  EXPECT_EQ(kv.CallsOf(kSignalInvalidEntry).size(), 3u);
  EXPECT_EQ(kv.CallsOf(kReadClientCode).size(), 2u);
  EXPECT_EQ(kv.ValueText(kValClientCode), "AB");
  EXPECT_EQ(kv.Shown().find("General Ledger Account Lookup"), std::string::npos)
      << "no lookup for a key";
  ASSERT_FALSE(kv.PrintedLines().empty());
  EXPECT_EQ(kv.PrintedLines().front(), Acct("1000", "Cash in Bank"));
}

}  // namespace
}  // namespace kp::test
