/*
 * Answers the run-error, output and notice dialogs and the report viewer with scripted keys, and
 * checks the result and the screen left behind. Where restoring matters, the screen text is saved
 * before the call and compared after it. Because an answered dialog is wiped away, its wording is
 * checked in a second call that runs out of keys and stays drawn. Ctrl+C is followed further, from
 * the viewer into the next field entry.
 */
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
  // The highlight starts on choice 2, so Down then ENTER gives 3 and Up then ENTER gives 1. ESC
  // gives the same result as choice 3.
  const Case cases[] = {
      {{Key::Char('1')}, 1},
      {{Key::Char('2')}, 2},
      {{Key::Char('3')}, 3},
      {{enter}, 2},  // retry is offered first
      {{K(Key::kDown), enter}, 3},
      {{K(Key::kUp), enter}, 1},
      {{K(Key::kEsc)}, 3},
      {{K(Key::kCtrlC)}, Ui::kCtrlCChoice},         // the emergency stop, not the menu
      {{Key::Char('7'), F(2), Key::Char('1')}, 1},  // refused keys beep
  };
  for (const Case& c : cases) {
    for (const Key& k : c.keys) screen.PushKey(k);
    EXPECT_EQ(ui.ShowRunError(53, "File not found", "ABCHART.DAT"), c.result);
  }
  // This is the total over all the cases: 7 and F2 in the last one make the two beeps, so the
  // others must be silent.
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
  // ESC gives 0. With no printer, 3 beeps and the dialog keeps waiting, so "32" ends with 2 after
  // one beep.
  const Case cases[] = {
      {true, "1", 1, 0},    {true, "2", 2, 0},
      {true, "3", 3, 0},    {true, "\r", 1, 0},
      {true, "\x1b", 0, 0}, {false, "3\x1b", 0, 1},
      {false, "32", 2, 1},  {true, "\x03", Ui::kCtrlCChoice, 0},
  };
  for (const Case& c : cases) {
    // A new console per case starts the beep count at zero.
    VirtualConsole con;
    Ui u(con);
    con.PushKeys(c.keys);
    EXPECT_EQ(u.ChooseOutput(c.printer, c.printer ? "" : "no printer"), c.result) << c.keys;
    EXPECT_EQ(con.beeps, c.beeps) << c.keys;
  }
  RunUntilWaiting([&] { ui.ChooseOutput(false, "lp is not installed"); });
  EXPECT_GE(screen.FindRow("Printer (lp is not installed)"), 0);
}

TEST_F(DialogTest, NoticeWaitsForAKeyAndRestores) {
  const std::string before = screen.ScreenText();
  screen.PushKeys(" ");
  ui.Notice("Report saved as|REPORTS/FINRPT-001.TXT");
  EXPECT_EQ(screen.ScreenText(), before);
  RunUntilWaiting([&] { ui.Notice("Report saved as|REPORTS/FINRPT-001.TXT"); });
  const int row = screen.FindRow("Report saved as");
  ASSERT_GE(row, 0);
  // The bar in the text is a line break, so the second part stands one row lower.
  EXPECT_EQ(screen.FindRow("REPORTS/FINRPT-001.TXT"), row + 1);
}

class ViewerTest : public UiTest {
 protected:
  ViewerTest() {
    // Adding 100 and dropping the first digit pads the number to two places: 7 becomes "107", then
    // "07". Sixty lines are more than one screen holds, so paging has somewhere to go.
    for (int i = 1; i <= 60; ++i)
      lines.push_back("Line " + std::to_string(100 + i).substr(1) + " of the report");
  }
  std::vector<std::string> lines;
};

TEST_F(ViewerTest, LeavingRestoresTheScreen) {
  ui.Title("SOMETHING UNDER THE VIEWER");
  const std::string before = screen.ScreenText();
  for (const char* leave : {"q", "\x1b", "Q"}) {
    // Paging first makes sure the screen is restored from further down the report too.
    screen.PushKey(K(Key::kPageDown));
    screen.PushKeys(leave);
    ui.ViewReport("Balance Sheet", lines);
    EXPECT_EQ(screen.ScreenText(), before);
    EXPECT_FALSE(ui.stopAsked());
  }
}

TEST_F(ViewerTest, TheSearchIsKeptFromOneReportToTheNext) {
  // The search text ends with ENTER and q closes the viewer. The next report gets only "/", so the
  // text in its prompt must come from this search.
  screen.PushKeys("/Line 42\rq");
  ui.ViewReport("Balance Sheet", lines);
  screen.PushKeys("/");
  RunUntilWaiting([&] { ui.ViewReport("Income Statement", lines); });
  EXPECT_NE(screen.RowText(24).find("Search for: Line 42"), std::string::npos);
}

// The viewer hands Ctrl+C on through a flag: stopAsked() stays true, later reports return at once,
// and the next ReadField reports ctrlC and clears it.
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
  // Nothing was queued after the Ctrl+C, so a later call that tried to read a key would have
  // thrown NoMoreKeys.
  EXPECT_EQ(screen.KeysLeft(), 0u);
}

}  // namespace
}  // namespace kp::platform::test
