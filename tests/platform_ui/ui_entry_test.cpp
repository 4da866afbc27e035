#include <string>

#include "tests/platform_ui/ui_fixture.h"

namespace kp::platform::test {
namespace {

using EntryTest = UiTest;

// The vertical frame lines ("\u2502") of a row.
int CountBorders(const std::string& row) {
  int n = 0;
  for (std::size_t at = row.find("\xE2\x94\x82"); at != std::string::npos;
       at = row.find("\xE2\x94\x82", at + 3))
    ++n;
  return n;
}

TEST_F(EntryTest, AFieldToTheEndOfTheRowStopsAtTheFrameItIsIn) {
  // Two areas, the second inside the first: a line-long entry after a
  // prompt keeps both right borders.
  ui.MessageArea(503, 1577, "Completed");
  ui.MessageArea(1420, 1460);
  ui.Print("Press ENTER to continue :");
  const std::string before = screen.RowText(14);
  screen.PushKeys("abc\r");
  EXPECT_EQ(ui.ReadField(ui.CursorRow(), ui.CursorCol(), 0).text, "abc");
  const std::string after = screen.RowText(14);
  EXPECT_EQ(after.substr(after.rfind("\xE2\x94\x82")), before.substr(before.rfind("\xE2\x94\x82")));
  EXPECT_EQ(CountBorders(after), CountBorders(before));
}

// The editing keys themselves: field_editor_test.cpp.
TEST_F(EntryTest, AnOfferedTextStartsTheNextFieldOnly) {
  ui.OfferEntry("1010");
  screen.PushKeys("\r");
  EXPECT_EQ(ui.ReadField(5, 0, 10).text, "1010");
  screen.PushKeys("\r");
  EXPECT_EQ(ui.ReadField(5, 0, 10).text, "");  // used once
  ui.OfferEntry("1010");
  screen.PushKeys("2\r");
  EXPECT_EQ(ui.ReadField(5, 0, 10).text, "2");  // typing replaces it
  ui.OfferEntry("1010");
  screen.PushKeys("\r");
  EXPECT_EQ(ui.ReadField(5, 0, 10, "03/31/88").text, "03/31/88");  // a field's own text comes first
  screen.PushKeys("\r");
  EXPECT_EQ(ui.ReadField(5, 0, 10).text, "");
}

TEST_F(EntryTest, EscCtrlCAndFunctionKeysEndAField) {
  screen.PushKeys("abc\x1b");
  const EntryAnswer esc = ui.ReadField(3, 0, 10);
  EXPECT_TRUE(esc.escape);
  EXPECT_EQ(esc.text, "");

  screen.PushKeys("abc\x03");
  const EntryAnswer stop = ui.ReadField(3, 0, 10);
  EXPECT_TRUE(stop.ctrlC);
  EXPECT_EQ(stop.text, "\x03");

  const std::string keySet = "@*=\\_|{}[]";
  for (int n = 1; n <= 10; ++n) {
    screen.PushKeys("12");
    screen.PushKey(F(n));
    const EntryAnswer a = ui.ReadField(3, 0, 10);
    EXPECT_EQ(a.text, std::string(1, keySet[static_cast<std::size_t>(n - 1)])) << "F" << n;
    EXPECT_FALSE(a.escape || a.ctrlC);
  }
}

TEST_F(EntryTest, TheEntryStaysShownAndTheCursorFollowsIt) {
  screen.PushKeys("1250-\r");
  ui.ReadField(17, 58, 10);
  EXPECT_EQ(screen.RowText(17).substr(58, 10), "1250-     ");
  EXPECT_EQ(screen.BgAt(17, 58), 0);  // field colour gone
  EXPECT_EQ(ui.CursorRow(), 17);
  EXPECT_EQ(ui.CursorCol(), 63);
  // A field that ran into the right edge is cut there.
  screen.PushKeys(std::string(30, 'x') + "\r");
  EXPECT_EQ(ui.ReadField(2, 70, 30).text, std::string(10, 'x'));
}

TEST_F(EntryTest, WhileTypingTheFieldIsMarkedAndTheCursorShown) {
  screen.PushKeys("ab");
  RunUntilWaiting([&] { ui.ReadField(4, 20, 6); });
  EXPECT_EQ(screen.RowText(4).substr(20, 6), "ab    ");
  EXPECT_NE(screen.BgAt(4, 25), 0);
  EXPECT_TRUE(screen.cursorVisible);
  EXPECT_EQ(screen.cursorRow, 4);
  EXPECT_EQ(screen.cursorCol, 22);
}

TEST_F(EntryTest, AskValidate) {
  screen.PushKeys("x\r");
  screen.PushKey(F(1));
  screen.PushKeys("\x1b");
  ui.Locate(20, 0);
  EXPECT_EQ(ui.AskValidate("Press ENTER to validate, F1 to redo :").text, "");
  EXPECT_EQ(screen.beeps, 1);  // the x
  EXPECT_EQ(screen.RowText(20).substr(0, 37), "Press ENTER to validate, F1 to redo :");
  EXPECT_EQ(ui.AskValidate("").text, "@");
  EXPECT_TRUE(ui.AskValidate("").escape);
}

TEST_F(EntryTest, SignalInvalidBeepsAndMarksTheStatusLineUntilTheNextKey) {
  const std::string status = screen.RowText(24);
  ui.SignalInvalid();
  EXPECT_EQ(screen.beeps, 1);
  EXPECT_NE(screen.RowText(24), status);
  EXPECT_EQ(screen.BgAt(24, 0), 4);
  screen.PushKeys("a");
  ui.ReadOneKey();
  EXPECT_EQ(screen.RowText(24), status);
}

TEST_F(EntryTest, PrintWrapsAndScrollsTheWorkArea) {
  ui.ClearWork();
  for (int i = 0; i < 30; ++i) ui.Print("line " + std::to_string(i) + "\r\n");
  // 24 rows: the last line printed sits above the row the cursor is on.
  EXPECT_EQ(screen.RowText(22).substr(0, 8), "line 29 ");
  EXPECT_EQ(screen.RowText(0).substr(0, 7), "line 7 ");
  EXPECT_EQ(ui.CursorRow(), 23);
  EXPECT_NE(screen.RowText(24).find("FINRPT"), std::string::npos);  // the status line stays

  ui.Locate(5, 75);
  ui.Print("abcdefgh");
  EXPECT_EQ(screen.RowText(5).substr(75), "abcde");
  EXPECT_EQ(screen.RowText(6).substr(0, 3), "fgh");
  // A full line and its line end take one row, not two.
  ui.Locate(10, 0);
  ui.Print(std::string(80, '-') + "\r\nnext");
  EXPECT_EQ(screen.RowText(11).substr(0, 4), "next");
  // A carriage return alone also starts a line.
  ui.Print("\r\rtwo down");
  EXPECT_EQ(screen.RowText(13).substr(0, 8), "two down");
}

TEST_F(EntryTest, TitleClearsTheWorkAreaAndCentres) {
  ui.Locate(10, 0);
  ui.Print("old text");
  ui.Title("INPUT MEMO LINES");
  EXPECT_EQ(screen.FindRow("old text"), -1);
  EXPECT_EQ(screen.FindInRow(0, "INPUT MEMO LINES"), 32);
}

}  // namespace
}  // namespace kp::platform::test
