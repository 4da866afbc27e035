#include <string>
#include <vector>

#include "tests/platform_ui/ui_fixture.h"

namespace kp::platform::test {
namespace {

using DialogTest = UiTest;

TEST_F(DialogTest, RunErrorChoices) {
  struct Case {
    std::vector<Key> keys;
    int result;
  };
  const Key enter{Key::kEnter, 13};
  const Case cases[] = {
      {{Key::Char('1')}, 1},
      {{Key::Char('2')}, 2},
      {{Key::Char('3')}, 3},
      {{enter}, 2},  // retry is offered first
      {{K(Key::kDown), enter}, 3},
      {{K(Key::kUp), enter}, 1},
      {{K(Key::kEsc)}, 3},
      {{K(Key::kCtrlC)}, Ui::kCtrlCChoice},  // the emergency stop, not the menu
      {{Key::Char('7'), F(2), Key::Char('1')}, 1},  // refused keys beep
  };
  for (const Case& c : cases) {
    for (const Key& k : c.keys) screen.PushKey(k);
    EXPECT_EQ(ui.ShowRunError(53, "File not found", "ABCHART.DAT"), c.result);
  }
  EXPECT_EQ(screen.beeps, 2);
}

TEST_F(DialogTest, RunErrorShowsNumberMeaningAndFile) {
  const std::string before = screen.ScreenText();
  screen.PushKeys("3");
  ui.ShowRunError(61, "Disk full", "AB0388.TRN");
  EXPECT_EQ(screen.ScreenText(), before);
  RunUntilWaiting([&] { ui.ShowRunError(61, "Disk full", "AB0388.TRN"); });
  EXPECT_GE(screen.FindRow("Error 61: Disk full"), 0);
  EXPECT_GE(screen.FindRow("File: AB0388.TRN"), 0);
}

TEST_F(DialogTest, ChooseOutput) {
  struct Case {
    bool printer;
    std::string keys;
    int result;
    int beeps;
  };
  const Case cases[] = {
      {true, "1", 1, 0},     {true, "2", 2, 0},     {true, "3", 3, 0}, {true, "\r", 1, 0},
      {true, "\x1b", 0, 0},  {false, "3\x1b", 0, 1}, {false, "32", 2, 1}, {true, "\x03", Ui::kCtrlCChoice, 0},
  };
  for (const Case& c : cases) {
    VirtualConsole con;
    Ui u(con);
    con.PushKeys(c.keys);
    EXPECT_EQ(u.ChooseOutput(c.printer, c.printer ? "" : "no printer"), c.result) << c.keys;
    EXPECT_EQ(con.beeps, c.beeps) << c.keys;
  }
  RunUntilWaiting([&] { ui.ChooseOutput(false, "lp is not installed"); });
  EXPECT_GE(screen.FindRow("Printer (lp is not installed)"), 0);
}

TEST_F(DialogTest, DateDialogRefusesAnInvalidDateThenTakesAValidOne) {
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
  screen.PushKeys("4/30/88\r");
  const EntryAnswer a = ui.ClientDateDialog("", "03/31/88");
  EXPECT_EQ(a.text, "04/30/88");
  EXPECT_FALSE(a.escape);
  EXPECT_EQ(screen.FindRow("Not a valid date"), -1);
}

TEST_F(DialogTest, DateDialogOtherAnswers) {
  screen.PushKeys("2");
  EXPECT_EQ(ui.ClientDateDialog("", "03/31/88").text, "");
  screen.PushKeys("\x1b");
  EXPECT_TRUE(ui.ClientDateDialog("", "03/31/88").escape);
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
  const Case cases[] = {
      {"03/31/88", "03/31/88"}, {"3/31/88", "03/31/88"}, {" 1-2-90 ", "01/02/90"}, {"033188", "03/31/88"},
      {"12.31.1999", "12/31/99"}, {"02/29/88", "02/29/88"}, {"02/29/00", "02/29/00"},
      {"02/29/89", ""}, {"04/31/88", ""}, {"13/01/88", ""}, {"00/10/88", ""}, {"01/00/88", ""},
      {"1/1/8", ""}, {"", ""}, {"03/31", ""}, {"ab/cd/ef", ""}, {"3/31/88/1", ""}, {"123/1/88", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Ui::NormaliseDate(c.typed), c.date) << c.typed;
}

// The viewer as the service shows it (its keys: report_viewer_test.cpp).
class ViewerTest : public UiTest {
 protected:
  ViewerTest() {
    for (int i = 1; i <= 60; ++i) lines.push_back("Line " + std::to_string(100 + i).substr(1) + " of the report");
  }
  std::vector<std::string> lines;
};

TEST_F(ViewerTest, LeavingRestoresTheScreen) {
  ui.Title("SOMETHING UNDER THE VIEWER");
  const std::string before = screen.ScreenText();
  for (const char* leave : {"q", "\x1b", "Q"}) {
    screen.PushKey(K(Key::kPageDown));
    screen.PushKeys(leave);
    ui.ViewReport("Balance Sheet", lines);
    EXPECT_EQ(screen.ScreenText(), before);
    EXPECT_FALSE(ui.stopAsked());
  }
}

TEST_F(ViewerTest, TheSearchIsKeptFromOneReportToTheNext) {
  screen.PushKeys("/Line 42\rq");
  ui.ViewReport("Balance Sheet", lines);
  screen.PushKeys("/");
  RunUntilWaiting([&] { ui.ViewReport("Income Statement", lines); });
  EXPECT_NE(screen.RowText(24).find("Search for: Line 42"), std::string::npos);
}

TEST_F(ViewerTest, CtrlCClosesTheViewerAndStopsTheProgramAtTheNextEntry) {
  const std::string before = screen.ScreenText();
  screen.PushKeys("\x03");
  ui.ViewReport("Balance Sheet", lines);
  EXPECT_EQ(screen.ScreenText(), before);
  EXPECT_TRUE(ui.stopAsked());
  // A report asked for after the stop is not shown.
  ui.ViewReport("Balance Sheet", lines);
  EXPECT_EQ(screen.ScreenText(), before);
  // The next entry ends with Ctrl+C without a key typed.
  const EntryAnswer a = ui.ReadField(5, 0, 10);
  EXPECT_TRUE(a.ctrlC);
  EXPECT_FALSE(ui.stopAsked());
  EXPECT_EQ(screen.KeysLeft(), 0u);
}

class MessageTest : public UiTest {};

TEST_F(MessageTest, WarningWindowPlacesTheValueAfterTheText) {
  ui.ClearWork();
  const std::string before = screen.ScreenText();
  ui.OpenWindow("Warning");
  const int titleRow = screen.FindRow("Warning");
  ASSERT_GE(titleRow, 0);
  ui.MessageLines("The Chart of Accounts for this company,|    ACME CORPORATION", false);
  const int pos = ui.MessagePosition(0, "    is not in balance.  Please check before proceeding. |    |       The balance is  ;");
  const int row = pos / 100, col = pos % 100;
  EXPECT_EQ(row, titleRow + 5);
  EXPECT_EQ(screen.FindInRow(row, "The balance is  ") + 16, col);
  EXPECT_EQ(screen.FindInRow(titleRow + 2, "ACME CORPORATION"), screen.FindInRow(titleRow + 1, "The") + 4);
  ui.Locate(row, col);
  ui.Print("$1,234.00");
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
  ui.NewLine();
  EXPECT_EQ(ui.CursorRow(), 13);
  EXPECT_EQ(ui.CursorCol(), 0);
}

TEST_F(MessageTest, AFullAreaScrolls) {
  ui.ClearWork();
  ui.MessageArea(510, 570);
  ui.Print("first");
  ui.AreaNewLine();
  ui.Print("second");
  EXPECT_EQ(screen.FindInRow(5, "second"), 10);
  EXPECT_EQ(screen.FindRow("first"), -1);
  // Line ends printed inside an area count as its lines too.
  ui.MessageArea(1020, 1260);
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
  EXPECT_EQ(ui.MessageReply("Report grouping must be performed prior to printing financials.", 1, false, 0).text, "");
  // Typed.
  screen.PushKeys("1010\r");
  EXPECT_EQ(ui.MessageReply("Acct. Number : ", 0, true, 10).text, "1010");
  // Waits for ENTER; other keys beep; Esc.
  screen.PushKeys("x\r");
  EXPECT_EQ(ui.MessageReply("There are no transactions on file to print for this period :", 0, false, 0).text, "");
  EXPECT_EQ(screen.beeps, 1);
  screen.PushKeys("\x1b");
  EXPECT_TRUE(ui.MessageReply("Now ready to return to the Menu.", 0, false, 0).escape);
  screen.PushKeys("\x03");
  EXPECT_TRUE(ui.MessageReply("{13}", 0, true, 5).ctrlC);
}

TEST_F(DialogTest, ChooseClientByListOrTypedCode) {
  const std::vector<std::pair<std::string, std::string>> clients = {
      {"AB", "ACME CORPORATION"}, {"CD", "CANDID DENTAL"}, {"Z1", "ZEBRA ONE LTD"}};
  struct Case {
    std::vector<Key> keys;
    std::string text;
    int beeps;
  };
  const Key enter{Key::kEnter, 13};
  auto c = [](char ch) { return Key::Char(static_cast<unsigned char>(ch)); };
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

TEST_F(DialogTest, NoticeWaitsForAKeyAndRestores) {
  const std::string before = screen.ScreenText();
  screen.PushKeys(" ");
  ui.Notice("Report saved as|REPORTS/FINRPT-001.TXT");
  EXPECT_EQ(screen.ScreenText(), before);
  RunUntilWaiting([&] { ui.Notice("Report saved as|REPORTS/FINRPT-001.TXT"); });
  const int row = screen.FindRow("Report saved as");
  ASSERT_GE(row, 0);
  EXPECT_EQ(screen.FindRow("REPORTS/FINRPT-001.TXT"), row + 1);
}

}  // namespace
}  // namespace kp::platform::test
