/*
 * Plays scripted keys into the client list and the date dialog, then checks the answers, the beeps
 * and what is drawn. Keys are queued on the virtual console before the call that reads them. A
 * script that ends early makes the call throw NoMoreKeys with the dialog still drawn, which is how
 * its contents are examined. The fixture's screen and ui last for a whole test, so a script must
 * be used up exactly or its leftovers would answer the next call. Date parsing is checked
 * directly, without a console.
 */
#include <string>
#include <vector>

#include "tests/platform_ui/ui_fixture.h"

namespace kp::platform::test {
namespace {

using ClientDialogTest = UiTest;

TEST_F(ClientDialogTest, ChooseClientByListOrTypedCode) {
  const std::vector<std::pair<std::string, std::string>> clients = {
      {"AB", "ACME CORPORATION"}, {"CD", "CANDID DENTAL"}, {"Z1", "ZEBRA ONE LTD"}};
  struct Case {
    std::vector<Key> keys;
    std::string text;
    int beeps;
  };
  const Key enter{Key::kEnter, 13};
  auto c = [](char ch) { return Key::Char(static_cast<unsigned char>(ch)); };
  // The first client is lit at the start, so two Downs reach Z1 and the third has no effect: the
  // list does not wrap. Typed letters come back in capitals. In the "xyz" case the width of 2 is
  // already full at z, which costs the one beep.
  const Case cases[] = {
      {{enter}, "AB", 0},
      {{K(Key::kDown), K(Key::kDown), K(Key::kDown), enter}, "Z1", 0},
      {{c('c'), c('d'), enter}, "CD", 0},
      {{c('x'), c('y'), c('z'), enter}, "XY", 1},  // a new code, cut to the width
      {{c('q'), K(Key::kBackspace), enter}, "AB", 0},
      // Keys never become data: F-keys and the key-set characters are
      // refused with a beep, and the code goes on as typed.
      {{F(1), F(2), enter}, "AB", 2},
      {{c('@'), c('c'), c('['), c('d'), enter}, "CD", 2},
      {{c('z'), c('*'), c('|'), c('1'), enter}, "Z1", 2},
  };
  for (const Case& k : cases) {
    for (const Key& key : k.keys) screen.PushKey(key);
    // The beep count keeps growing on the shared screen, so each case is measured from its own
    // starting value.
    const int beeps = screen.beeps;
    EXPECT_EQ(ui.ChooseClient(clients, 2).text, k.text);
    EXPECT_EQ(screen.beeps - beeps, k.beeps) << k.text;
  }
  screen.PushKey(F(1));
  RunUntilWaiting([&] { ui.ChooseClient(clients, 2); });
  EXPECT_GE(screen.FindRow("F-keys choose no client"), 0);
  screen.PushKeys("\x1b");
  EXPECT_TRUE(ui.ChooseClient(clients, 2).escape);
  screen.PushKeys("\r");
  EXPECT_EQ(ui.ChooseClient({}, 2).text, "");
}

TEST_F(ClientDialogTest, ALongListScrollsWithTheHighlight) {
  // 15 clients C0..C9, CA..CE; the box shows 12 of them.
  std::vector<std::pair<std::string, std::string>> clients;
  for (char code : std::string("0123456789ABCDE"))
    clients.emplace_back(std::string("C") + code, "COMPANY");
  struct Case {
    std::vector<Key> keys;  // before ENTER
    std::string text;
    std::string firstShown;
  };
  // A page is 12 rows and the window moves only as far as the highlight needs. PageDown goes from
  // index 0 to 12 (CC), so the top row becomes 12 - 11 = 1 (C1). End lights index 14, giving top
  // row 3; PageUp from there lights index 2, which pulls the top up to C2.
  const Case cases[] = {
      {{K(Key::kUp)}, "C0", "C0"},        // nothing above the first
      {{K(Key::kPageDown)}, "CC", "C1"},  // a page on: the list follows
      {{K(Key::kPageDown), K(Key::kPageDown)}, "CE", "C3"},
      {{K(Key::kEnd), K(Key::kDown)}, "CE", "C3"},  // nothing below the last
      {{K(Key::kEnd), K(Key::kPageUp)}, "C2", "C2"},
      {{K(Key::kEnd), K(Key::kHome)}, "C0", "C0"},
      {{Key::Char('c'), Key::Char('d')}, "CD", "C2"},  // a typed code moves the highlight too
      {{Key::Char('c'), Key::Char('d'), K(Key::kUp)}, "CC", "C2"},  // an arrow drops the typed code
  };
  for (const Case& c : cases) {
    // Each case is played twice: here without ENTER, to look at the open list, and below on the
    // fixture's ui with ENTER, to get the answer.
    VirtualConsole con;
    Ui u(con);
    for (const Key& k : c.keys) con.PushKey(k);
    EXPECT_THROW(u.ChooseClient(clients, 2), NoMoreKeys);
    const int listTop = con.FindRow("Select a Client") + 2;
    EXPECT_NE(con.RowText(listTop).find(" " + c.firstShown + "  COMPANY"), std::string::npos)
        << c.text;
    const int lit = con.FindRow(" " + c.text + "  COMPANY");
    // Stops the test when the row is not found, since -1 must not be used as a row below.
    ASSERT_GE(lit, listTop) << c.text;
    // This Ui was given no colours, so the expected highlight comes from a default UiColours.
    EXPECT_EQ(con.BgAt(lit, con.FindInRow(lit, c.text)), UiColours{}.Selected().bg) << c.text;
    for (const Key& k : c.keys) screen.PushKey(k);
    screen.PushKeys("\r");
    EXPECT_EQ(ui.ChooseClient(clients, 2).text, c.text);
  }
}

TEST_F(ClientDialogTest, DateDialogRefusesAnInvalidDateThenTakesAValidOne) {
  {
    VirtualConsole con;
    Ui u(con);
    con.PushKeys("1");
    con.PushKeys("13/45/88\r");
    EXPECT_THROW(u.ClientDateDialog("", "03/31/88"), NoMoreKeys);
    EXPECT_GE(con.FindRow("Not a valid date"), 0);
    EXPECT_EQ(con.beeps, 1);
  }
  screen.PushKeys("1");
  screen.PushKeys("13/45/88\r");
  // No second "1" and no deleting is needed: after the refusal the date field is still open and
  // new typing replaces what it held.
  screen.PushKeys("4/30/88\r");
  const EntryAnswer a = ui.ClientDateDialog("", "03/31/88");
  EXPECT_EQ(a.text, "04/30/88");
  EXPECT_FALSE(a.escape);
  EXPECT_EQ(screen.FindRow("Not a valid date"), -1);
}

TEST_F(ClientDialogTest, DateDialogOtherAnswers) {
  screen.PushKeys("2");
  EXPECT_EQ(ui.ClientDateDialog("", "03/31/88").text, "");
  screen.PushKeys("\x1b");
  EXPECT_TRUE(ui.ClientDateDialog("", "03/31/88").escape);
  // ESC inside the date field leaves the whole dialog. Going back to the two choices would need
  // another key and throw.
  screen.PushKeys("1\x1b");
  EXPECT_TRUE(ui.ClientDateDialog("", "03/31/88").escape);
  // ENTER on the date shown keeps it.
  screen.PushKeys("1\r");
  EXPECT_EQ(ui.ClientDateDialog("", "03/31/88").text, "03/31/88");
  // The dialog text is shown.
  RunUntilWaiting([&] { ui.ClientDateDialog("The chart of accounts is empty.", "03/31/88"); });
  EXPECT_GE(screen.FindRow("The chart of accounts is empty."), 0);
}

TEST(NormaliseDate, Forms) {
  struct Case {
    const char* typed;
    const char* date;
  };
  // An empty result means the date was refused. Six digits without separators split in pairs, a
  // four-digit year loses its century, and a one-digit year is refused. Day limits follow the
  // month and leap years: 02/29 passes for 88 and 00 but not for 89.
  const Case cases[] = {
      {"03/31/88", "03/31/88"},
      {"3/31/88", "03/31/88"},
      {" 1-2-90 ", "01/02/90"},
      {"033188", "03/31/88"},
      {"12.31.1999", "12/31/99"},
      {"02/29/88", "02/29/88"},
      {"02/29/00", "02/29/00"},
      {"02/29/89", ""},
      {"04/31/88", ""},
      {"13/01/88", ""},
      {"00/10/88", ""},
      {"01/00/88", ""},
      {"1/1/8", ""},
      {"", ""},
      {"03/31", ""},
      {"ab/cd/ef", ""},
      {"3/31/88/1", ""},
      {"123/1/88", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Ui::NormaliseDate(c.typed), c.date) << c.typed;
}

// The viewer as the service shows it (its keys: report_viewer_test.cpp).
}  // namespace
}  // namespace kp::platform::test
