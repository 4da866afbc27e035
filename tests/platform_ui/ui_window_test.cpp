/*
 * Drives the text-mode Ui, with its windows, message areas and reply boxes, against a virtual
 * console and checks where text lands and which answer comes back. Keys are queued on the console
 * before the call that reads them. Positions travel as one number, row times 100 plus column, both
 * into MessageArea and out of MessagePosition. The tests share the fixture's ui and screen between
 * calls, so the cursor and area left by one call decide where the next Print or NewLine goes.
 */
#include <string>
#include <vector>

#include "tests/platform_ui/ui_fixture.h"

namespace kp::platform::test {
namespace {

using MessageTest = UiTest;

TEST_F(MessageTest, WarningWindowPlacesTheValueAfterTheText) {
  ui.ClearWork();
  // The screen is kept from before the window opens, so that CloseWindow can be held to restoring
  // what it covered.
  const std::string before = screen.ScreenText();
  ui.OpenWindow("Warning");
  const int titleRow = screen.FindRow("Warning");
  ASSERT_GE(titleRow, 0);
  ui.MessageLines("The Chart of Accounts for this company,|    ACME CORPORATION", false);
  // Each bar starts a new line: the call before filled titleRow + 1 and + 2, and this one adds
  // three more with a blank one in the middle, so the label lands on titleRow + 5. The position
  // returned is right after the label, ready for the value.
  const int pos = ui.MessagePosition(
      0, "    is not in balance.  Please check before proceeding. |    |       The balance is  ;");
  const int row = pos / 100, col = pos % 100;
  EXPECT_EQ(row, titleRow + 5);
  // The label is 16 characters long with its two closing blanks.
  EXPECT_EQ(screen.FindInRow(row, "The balance is  ") + 16, col);
  EXPECT_EQ(screen.FindInRow(titleRow + 2, "ACME CORPORATION"),
            screen.FindInRow(titleRow + 1, "The") + 4);
  ui.Locate(row, col);
  ui.Print("$1,234.00");
  // The first line end leaves the value's row and the second leaves a blank one, which puts the
  // prompt on row + 2.
  ui.NewLine();
  ui.NewLine();
  screen.PushKeys("\r");
  EXPECT_EQ(ui.MessageLines("Press ENTER to continue ::", true).text, "");
  EXPECT_EQ(screen.FindRow("Press ENTER to continue ::"), row + 2);
  ui.CloseWindow();
  EXPECT_EQ(screen.ScreenText(), before);
}

TEST_F(MessageTest, LongWindowLinesWrapAtWords) {
  ui.OpenWindow("Action required before Financials can be printed");
  screen.PushKeys("\x1b");
  const EntryAnswer a = ui.MessageLines(
      "You should review a print-out of the Chart of Accounts to resolve mismatches. Press ENTER to print an "
      "error listing, or Esc to return to the Menu :",
      true);
  EXPECT_TRUE(a.escape);
  const int first = screen.FindRow("You should review");
  ASSERT_GE(first, 0);
  // Each line breaks between words and starts at the window's left edge.
  const int left = screen.FindInRow(first, "You");
  EXPECT_EQ(screen.FindInRow(first + 1, "mismatches. Press"), left);
  EXPECT_EQ(screen.FindInRow(first + 2, "to the Menu :"), left);
}

TEST_F(MessageTest, AreasKeepTheirLines) {
  ui.Title("Send Trial Balance Data to LOTUS 1-2-3");
  // The text runs from row 3, column 3 to row 6, column 77, and the frame lies outside it, with
  // its corner at row 2, column 1. The title is centred: the middle of 3 and 77 is 40, less half
  // of four letters is 38.
  const int area = ui.MessageArea(303, 677, "Note");
  EXPECT_EQ(area, 1);
  EXPECT_EQ(ui.CursorRow(), 3);
  EXPECT_EQ(ui.CursorCol(), 3);
  ui.Print("This routine allows you to create an ASCII type data file which can be");
  ui.AreaNewLine();
  ui.Print("  read by the 1-2-3 spreadsheet system and most word processors,");
  ui.NewLine();  // inside an area: its next line
  EXPECT_EQ(screen.FindInRow(3, "This routine"), 3);
  EXPECT_EQ(screen.FindInRow(4, "  read by"), 3);
  EXPECT_EQ(ui.CursorRow(), 5);
  EXPECT_EQ(screen.FindInRow(2, "Note"), 38);
  EXPECT_EQ(screen.FindInRow(2, "┌"), 1);
  // MessageBox 9 in the area: printed on its current line.
  EXPECT_EQ(ui.MessagePosition(area, "Total :"), 5 * 100 + 3 + 7);
  // Placing the cursor elsewhere leaves the area.
  ui.Locate(12, 0);
  // With no current area a line end goes to column 0; inside the area it would go back to column
  // 3.
  ui.NewLine();
  EXPECT_EQ(ui.CursorRow(), 13);
  EXPECT_EQ(ui.CursorCol(), 0);
}

TEST_F(MessageTest, AFullAreaScrolls) {
  ui.ClearWork();
  // Row 5 is both the top and the bottom of this area, so a second line has to push the first one
  // out.
  ui.MessageArea(510, 570);
  ui.Print("first");
  ui.AreaNewLine();
  ui.Print("second");
  EXPECT_EQ(screen.FindInRow(5, "second"), 10);
  EXPECT_EQ(screen.FindRow("first"), -1);
  // Line ends printed inside an area count as its lines too.
  ui.MessageArea(1020, 1260);
  // Four lines go into rows 10 to 12: a, b and c fill them, then d moves the others up and a is
  // lost.
  ui.Print("a\r\nb");
  ui.AreaNewLine();
  ui.Print("c");
  ui.AreaNewLine();
  ui.Print("d");
  EXPECT_EQ(screen.FindInRow(10, "b"), 20);
  EXPECT_EQ(screen.FindInRow(11, "c"), 20);
  EXPECT_EQ(screen.FindInRow(12, "d"), 20);
}

TEST_F(MessageTest, ALineEndAfterTheLastLineKeepsTheFirstInView) {
  ui.ClearWork();
  ui.MessageArea(303, 677, "Note");  // four lines, rows 3 to 6
  // The line end after "four" has no row left to go to and is held back until text follows.
  // Scrolling at once would lose "one" although the four lines fit exactly.
  for (const char* line : {"one", "two", "three", "four"}) {
    ui.Print(line);
    ui.AreaNewLine();
  }
  EXPECT_EQ(screen.FindInRow(3, "one"), 3);
  EXPECT_EQ(screen.FindInRow(6, "four"), 3);
  // Only more text scrolls the area.
  ui.Print("five");
  EXPECT_EQ(screen.FindRow("one"), -1);
  EXPECT_EQ(screen.FindInRow(3, "two"), 3);
  EXPECT_EQ(screen.FindInRow(6, "five"), 3);
}

TEST_F(MessageTest, MessageReplyForms) {
  // Timed: no key within the time.
  EXPECT_EQ(ui.MessageReply("Report grouping must be performed prior to printing financials.", 1,
                            false, 0)
                .text,
            "");
  // Typed.
  screen.PushKeys("1010\r");
  EXPECT_EQ(ui.MessageReply("Acct. Number : ", 0, true, 10).text, "1010");
  // Waits for ENTER; other keys beep; Esc.
  screen.PushKeys("x\r");
  EXPECT_EQ(
      ui.MessageReply("There are no transactions on file to print for this period :", 0, false, 0)
          .text,
      "");
  // The x is refused with a beep, stays out of the answer and does not end the box.
  EXPECT_EQ(screen.beeps, 1);
  screen.PushKeys("\x1b");
  EXPECT_TRUE(ui.MessageReply("Now ready to return to the Menu.", 0, false, 0).escape);
  screen.PushKeys("\x03");
  EXPECT_TRUE(ui.MessageReply("{13}", 0, true, 5).ctrlC);
}

// ENTER and a blank both give empty text with the flags clear, so Esc, whose text is empty too, is
// told from them by its flag alone. Ctrl+C gives both its character and its flag.
TEST_F(MessageTest, WhatEndsABoxThatWaits) {
  struct Case {
    const char* name;
    int seconds;
    std::vector<Key> keys;
    std::string text;
    bool escape, ctrlC;
    int beeps;
  };
  const Case cases[] = {
      {"ENTER", 0, {{Key::kEnter, 13}}, "", false, false, 0},
      {"a blank", 0, {Key::Char(' ')}, "", false, false, 0},
      {"refused keys, then ENTER",
       0,
       {Key::Char('x'), K(Key::kUp), {Key::kEnter, 13}},
       "",
       false,
       false,
       2},
      {"a function key", 0, {F(3)}, "=", false, false, 0},
      {"Esc", 0, {K(Key::kEsc)}, "", true, false, 0},
      {"Ctrl+C", 0, {{Key::kCtrlC, 3}}, "\x03", false, true, 0},
      {"any key ends a timed box early", 30, {Key::Char('x')}, "", false, false, 0},
      {"a timed box gives a function key back", 30, {F(1)}, "@", false, false, 0},
  };
  for (const Case& c : cases) {
    // A new console for each case starts the beeps and the key queue afresh, so no case can pass
    // on what another left.
    VirtualConsole con;
    Ui u(con);
    const std::string before = con.ScreenText();
    for (const Key& k : c.keys) con.PushKey(k);
    const EntryAnswer a = u.MessageReply("Now ready to return to the Menu.", c.seconds, false, 0);
    EXPECT_EQ(a.text, c.text) << c.name;
    EXPECT_EQ(a.escape, c.escape) << c.name;
    EXPECT_EQ(a.ctrlC, c.ctrlC) << c.name;
    EXPECT_EQ(con.beeps, c.beeps) << c.name;
    // A key left in the queue would answer a later prompt the user has not seen yet.
    EXPECT_EQ(con.KeysLeft(), 0u) << c.name;
    EXPECT_EQ(con.ScreenText(), before) << c.name;  // the box is gone
  }
  // A box that waits says so; a timed one does not.
  RunUntilWaiting([&] { ui.MessageReply("Now ready to return to the Menu.", 0, false, 0); });
  // An answered box takes itself off the screen, so its prompt has to be looked for while it still
  // waits.
  EXPECT_GE(screen.FindRow("Press ENTER"), 0);
}

}  // namespace
}  // namespace kp::platform::test
