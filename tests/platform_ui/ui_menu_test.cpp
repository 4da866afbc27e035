/*
 * Exercises the numbered main menu and the boxed submenu through scripted keys. For the main menu,
 * lines are defined first, ShowMenu draws them and ReadMenuChoice waits for one answer. A submenu
 * is built by its title and then its items, and ShowSubMenu draws it, reads the answer and puts
 * the screen back. Both keep their lines and last highlight between calls, so the order of calls
 * within a test affects what ENTER or an arrow does.
 */
#include <string>
#include <vector>

#include "tests/platform_ui/ui_fixture.h"

namespace kp::platform::test {
namespace {

class MenuTest : public UiTest {
 protected:
  void Define(int count) {
    for (int i = 1; i <= count; ++i) ui.DefineMenuLine(i, "Option number " + std::to_string(i));
    ui.ShowMenu();
  }
  // The row of the highlighted menu line.
  int HighlightedRow() const {
    // Row 0 holds the title and row 24 the status line, so the search stays between them.
    for (int r = 1; r < 23; ++r) {
      const int col = screen.FindInRow(r, "Option number");
      // Relies on the fixture's colours, where plain text has background 0 and the highlight has
      // another. The result is -1 when no option is lit.
      if (col >= 0 && screen.BgAt(r, col) != 0) return r;
    }
    return -1;
  }
};

TEST_F(MenuTest, ShowsFrameOptionsAndStatus) {
  Define(3);
  EXPECT_GE(screen.FindInRow(0, "FINRPT"), 0);
  EXPECT_GE(screen.FindRow("╔"), 1);
  EXPECT_GE(screen.FindRow("2  Option number 2"), 0);
  const std::string status = screen.RowText(24);
  for (const char* part : {"FINRPT 4.00", "AB", "ACME CORPORATION", "03/31/88"}) {
    EXPECT_NE(status.find(part), std::string::npos) << part;
  }
}

TEST_F(MenuTest, PicksByNumberOrByArrowsAndEnter) {
  struct Case {
    int options;
    std::vector<Key> keys;
    std::string text;
  };
  const Key down{Key::kDown, 0}, up{Key::kUp, 0}, enter{Key::kEnter, 13};
  // A digit answers at once when no longer option number can begin with it. With 12 options, 4 is
  // final because 40 is out of range, while 1 waits for ENTER, a second digit or Backspace.
  const Case cases[] = {
      {5, {Key::Char('3')}, "3"},  // at once: no longer number exists
      {5, {down, down, enter}, "3"},
      {5, {up, enter}, "5"},  // wraps to the last
      {5, {K(Key::kEnd), up, enter}, "4"},
      {12, {Key::Char('1'), enter}, "1"},  // 1 could start 10-12: ENTER confirms
      {12, {Key::Char('1'), Key::Char('2')}, "12"},
      {12, {Key::Char('1'), K(Key::kBackspace), Key::Char('4')}, "4"},
      {5, {Key::Char('9'), Key::Char('0'), Key::Char('2')}, "2"},  // out of range: refused
  };
  for (const Case& c : cases) {
    // A menu remembers its last choice, so each case needs a new one to start from the first line.
    VirtualConsole con;
    Ui menu(con);
    for (int i = 1; i <= c.options; ++i) menu.DefineMenuLine(i, "Option " + std::to_string(i));
    menu.ShowMenu();
    for (const Key& k : c.keys) con.PushKey(k);
    const MenuAnswer a = menu.ReadMenuChoice();
    EXPECT_EQ(a.text, c.text) << c.options << " options";
    EXPECT_EQ(a.keyClass, 0);
    EXPECT_FALSE(a.escape);
    // Shows that the answer came on the last key and not before it.
    EXPECT_EQ(con.KeysLeft(), 0u);
  }
}

TEST_F(MenuTest, RefusedDigitsBeepAndTheHighlightFollowsTheArrows) {
  Define(5);
  const int first = HighlightedRow();
  screen.PushKeys("9");
  screen.PushKey(K(Key::kDown));
  RunUntilWaiting([&] { ui.ReadMenuChoice(); });
  EXPECT_EQ(screen.beeps, 1);
  // One row down in all: the refused 9 beeped but left the highlight where it was.
  EXPECT_EQ(HighlightedRow(), first + 1);
}

TEST_F(MenuTest, FunctionKeysComeBackAsKeySetCharacters) {
  Define(3);
  // F1 to F10 map to these ten characters in order, so Fn is at index n - 1; the doubled backslash
  // is one character, for F4. Key class 6 tells such an answer from a typed one, which has class
  // 0.
  const std::string keySet = "@*=\\_|{}[]";
  for (int n = 1; n <= 10; ++n) {
    screen.PushKey(F(n));
    const MenuAnswer a = ui.ReadMenuChoice();
    EXPECT_EQ(a.text, std::string(1, keySet[static_cast<std::size_t>(n - 1)])) << "F" << n;
    EXPECT_EQ(a.keyClass, 6);
  }
}

TEST_F(MenuTest, EscAndCtrlC) {
  Define(3);
  // Both keys are queued together, so the first call must take only the ESC. ESC sets a flag and
  // leaves the text empty, while Ctrl+C arrives as the text itself.
  screen.PushKeys("\x1b\x03");
  const MenuAnswer esc = ui.ReadMenuChoice();
  EXPECT_TRUE(esc.escape);
  EXPECT_EQ(esc.text, "");
  EXPECT_EQ(ui.ReadMenuChoice().text, "\x03");
}

TEST_F(MenuTest, TheLastChoiceStaysHighlightedWhenTheMenuReturns) {
  Define(5);
  screen.PushKeys("4");
  ASSERT_EQ(ui.ReadMenuChoice().text, "4");
  // The lines are not defined again. ENTER then gives 4, where a menu shown for the first time
  // would give 1.
  ui.ShowMenu();
  screen.PushKeys("\r");
  EXPECT_EQ(ui.ReadMenuChoice().text, "4");
}

TEST_F(MenuTest, ManyOptionsGoInTwoColumns) {
  Define(20);
  // The space after the 1 keeps options 10 to 19 from matching.
  const int row1 = screen.FindRow("1  Option number 1 ");
  const int row17 = screen.FindRow("17  Option number 17");
  ASSERT_GE(row1, 0);
  // The second column starts at 11, so 17 is its seventh line, level with option 7 and six rows
  // below option 1. Right therefore goes from 1 to 11.
  EXPECT_EQ(row17, row1 + 6);  // 20 options: 10 per column
  screen.PushKey(K(Key::kRight));
  screen.PushKeys("\r");
  EXPECT_EQ(ui.ReadMenuChoice().text, "11");
}

class SubMenuTest : public UiTest {
 protected:
  SubMenuTest() {
    ui.Title("FINANCIAL STATEMENTS");
    ui.SubMenuTitle("WHAT DO YOU WANT TO DO");
    ui.SubMenuItem(1, "Consolidate (Group) for Report Printing");
    ui.SubMenuItem(2, "Print Support Schedules");
    ui.SubMenuItem(3, "Print Notes to Financial Statements");
  }
};

TEST_F(SubMenuTest, ChoosesAnItemAndRestoresTheScreen) {
  // Taken once, after the constructor has defined the items, and compared after each answer, so no
  // way of leaving may leave traces of the box.
  const std::string before = screen.ScreenText();
  struct Case {
    std::string keys;
    std::string text;
    bool escape;
  };
  // ENTER alone returns (nothing is lit until an arrow moves).
  const Case cases[] = {
      {"\r", "", false}, {"2", "2", false}, {"\x1b", "", true}, {"\x03", "\x03", false}};
  for (const Case& c : cases) {
    screen.PushKeys(c.keys);
    const MenuAnswer a = ui.ShowSubMenu();
    EXPECT_EQ(a.text, c.text) << c.keys;
    EXPECT_EQ(a.escape, c.escape) << c.keys;
    EXPECT_EQ(screen.ScreenText(), before);
  }
  RunUntilWaiting([&] { ui.ShowSubMenu(); });
  EXPECT_GE(screen.FindRow("WHAT DO YOU WANT TO DO"), 0);
  EXPECT_GE(screen.FindRow("2  Print Support Schedules"), 0);
}

TEST_F(SubMenuTest, ShownAgainItKeepsItsItemsAndHighlight) {
  // Arrows count from item 1 although nothing is lit yet: the first Down lands on 2 and the second
  // on 3.
  screen.PushKey(K(Key::kDown));
  screen.PushKey(K(Key::kDown));
  screen.PushKeys("\r");
  EXPECT_EQ(ui.ShowSubMenu().text, "3");
  screen.PushKey(K(Key::kUp));
  screen.PushKeys("\r");
  EXPECT_EQ(ui.ShowSubMenu().text, "2") << "arrows start from the item lit last time";
  screen.PushKeys("\r");
  EXPECT_EQ(ui.ShowSubMenu().text, "") << "ENTER alone returns";
  // A new title starts a new list. Down gives 1 here because the three old items are gone and
  // there is no second item to move to.
  ui.SubMenuTitle("Which Transaction Type do you want to print");
  ui.SubMenuItem(1, "Check");
  screen.PushKey(K(Key::kDown));
  screen.PushKeys("\r");
  EXPECT_EQ(ui.ShowSubMenu().text, "1");
}

}  // namespace
}  // namespace kp::platform::test
