// The report viewer on its own, on the virtual screen and on a terminal
// larger than it: paging to both ends, searching forward and backward with
// the match marked, the key list, and leaving.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/report_viewer.h"

namespace kp::platform {
namespace {

Key K(Key::Kind kind) { return {kind, 0}; }

// 60 lines "Line NN of the report"; line 41 ends in "NET INCOME".
std::vector<std::string> Report() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 60; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "Line %02d of the report", i);
    lines.emplace_back(line);
  }
  lines[40] += "   NET INCOME";
  return lines;
}

class ReportViewerTest : public ::testing::Test {
 protected:
  // Shows the report with the keys and stops where the viewer waits for the
  // next one: the screen then shows the viewer as the user sees it.
  void View(const std::vector<Key>& keys = {}, std::string_view typed = "") {
    for (const Key& k : keys) screen.PushKey(k);
    screen.PushKeys(typed);
    EXPECT_THROW(viewer.Show("Balance Sheet", lines, search), NoMoreKeys);
  }
  // The report line shown on the first text row.
  std::string TopLine() const { return screen.RowText(1).substr(0, 7); }
  std::string StatusLine() const { return screen.RowText(24); }

  std::vector<std::string> lines = Report();
  std::string search;
  VirtualConsole screen;
  UiColours colours;
  ReportViewer viewer{screen, colours};
};

TEST_F(ReportViewerTest, TheFirstPageUnderTheTitleAndTheKeysBelow) {
  View();
  EXPECT_EQ(screen.FindInRow(0, "Balance Sheet"), 1);
  EXPECT_NE(screen.RowText(0).find("Lines 1-23 of 60"), std::string::npos);
  EXPECT_EQ(screen.BgAt(0, 40), colours.Bar().bg);
  for (int row = 1; row <= 23; ++row) {
    char want[32];
    std::snprintf(want, sizeof want, "Line %02d of the report", row);
    EXPECT_EQ(screen.FindInRow(row, want), 0) << row;
  }
  EXPECT_NE(StatusLine().find("/ Search"), std::string::npos);
  EXPECT_NE(StatusLine().find("F1 Keys"), std::string::npos);
}

TEST_F(ReportViewerTest, PagingStopsAtBothEnds) {
  struct Case {
    std::vector<Key> keys;
    std::string top;
  };
  const Key down = K(Key::kDown), up = K(Key::kUp), pgdn = K(Key::kPageDown),
            pgup = K(Key::kPageUp);
  const Case cases[] = {
      {{}, "Line 01"},
      {{up, pgup}, "Line 01"},
      {{down, down}, "Line 03"},
      {{down, down, up}, "Line 02"},
      {{pgdn}, "Line 24"},
      {{pgdn, pgup}, "Line 01"},
      {{pgdn, pgdn, pgdn, down}, "Line 38"},  // the last page shows lines 38-60
      {{K(Key::kEnd)}, "Line 38"},
      {{K(Key::kEnd), down, pgdn}, "Line 38"},
      {{K(Key::kEnd), pgup}, "Line 15"},
      {{K(Key::kEnd), K(Key::kHome)}, "Line 01"},
  };
  for (const Case& c : cases) {
    VirtualConsole con;
    ReportViewer v(con, colours);
    for (const Key& k : c.keys) con.PushKey(k);
    EXPECT_THROW(v.Show("Balance Sheet", lines, search), NoMoreKeys);
    EXPECT_EQ(con.RowText(1).substr(0, 7), c.top) << c.keys.size();
  }
}

TEST_F(ReportViewerTest, TheEndOfTheReportFillsTheLastPage) {
  View({K(Key::kEnd)});
  EXPECT_EQ(TopLine(), "Line 38");
  EXPECT_EQ(screen.RowText(23).substr(0, 7), "Line 60");
  EXPECT_NE(screen.RowText(0).find("Lines 38-60 of 60"), std::string::npos);

  // A report shorter than a page: blank rows below it, and nowhere to go.
  VirtualConsole con;
  ReportViewer v(con, colours);
  con.PushKey(K(Key::kPageDown));
  con.PushKey(K(Key::kEnd));
  con.PushKey(K(Key::kDown));
  const std::vector<std::string> shortReport = {"one", "two", "three"};
  EXPECT_THROW(v.Show("Short", shortReport, search), NoMoreKeys);
  EXPECT_EQ(con.RowText(1).substr(0, 4), "one ");
  EXPECT_EQ(con.RowText(3).substr(0, 6), "three ");
  EXPECT_EQ(con.RowText(4), std::string(80, ' '));
  EXPECT_NE(con.RowText(0).find("Lines 1-3 of 3"), std::string::npos);
}

TEST_F(ReportViewerTest, SearchFindsTheLineAndMarksTheMatch) {
  View({}, "/net income\r");  // any case
  EXPECT_EQ(search, "net income");
  // Line 41 goes to the top as far as the last page lets it: lines 38-60.
  const int row = screen.FindRow("NET INCOME");
  EXPECT_EQ(row, 4);
  const int col = screen.FindInRow(row, "NET INCOME");
  ASSERT_EQ(col, 24);
  // The line is lit; the match itself black on yellow; other lines plain.
  EXPECT_EQ(screen.BgAt(row, 0), colours.Selected().bg);
  EXPECT_EQ(screen.BgAt(row, col - 1), colours.Selected().bg);
  for (int c = col; c < col + 10; ++c) {
    EXPECT_EQ(screen.FgAt(row, c), 0) << c;
    EXPECT_EQ(screen.BgAt(row, c), 14) << c;
  }
  EXPECT_EQ(screen.BgAt(row, col + 10), colours.Selected().bg);
  EXPECT_EQ(screen.BgAt(row + 1, 0), colours.normal.bg);
  EXPECT_EQ(screen.BgAt(row - 1, 0), colours.normal.bg);
}

TEST_F(ReportViewerTest, NextAndPreviousMatchGoRoundTheReport) {
  // Lines 10-19 match "Line 1": / finds 10, n 11, N back to 10, N wraps to 19.
  struct Case {
    std::string keys;
    std::string top;
    std::string note;
  };
  const Case cases[] = {
      {"/Line 1\r", "Line 10", ""},
      {"/Line 1\rn", "Line 11", ""},
      {"/Line 1\rnn", "Line 12", ""},
      {"/Line 1\rnN", "Line 10", ""},
      {"/Line 1\rN", "Line 19", "Search went on from the bottom"},
      {"/Line 1\rNn", "Line 10", "Search went on from the top"},
      {"/Line 0\rnnnnnnnnn", "Line 01",
       "Search went on from the top"},  // lines 1-9: the tenth n goes round
  };
  for (const Case& c : cases) {
    VirtualConsole con;
    ReportViewer v(con, colours);
    std::string s;
    con.PushKeys(c.keys);
    EXPECT_THROW(v.Show("T", lines, s), NoMoreKeys);
    EXPECT_EQ(con.RowText(1).substr(0, 7), c.top) << c.keys;
    EXPECT_EQ(con.BgAt(1, 20), colours.Selected().bg) << c.keys;  // the match found is the one lit
    EXPECT_EQ(con.BgAt(1, 0), 14) << c.keys;
    if (!c.note.empty()) {
      EXPECT_NE(con.RowText(24).find(c.note), std::string::npos) << c.keys;
    }
  }
  // From the last page a search goes on from the top.
  View({K(Key::kEnd)}, "/Line 02\r");
  EXPECT_EQ(TopLine(), "Line 02");
  EXPECT_NE(StatusLine().find("Search went on from the top"), std::string::npos);
}

TEST_F(ReportViewerTest, NothingFoundIsSaidAndTheViewStays) {
  View({K(Key::kPageDown)}, "/no such text\r");
  EXPECT_NE(StatusLine().find("Not found: no such text"), std::string::npos);
  EXPECT_EQ(screen.BgAt(24, 0), colours.Alert().bg);
  EXPECT_EQ(screen.beeps, 1);
  EXPECT_EQ(TopLine(), "Line 24");
  // The note goes at the next key.
  VirtualConsole con;
  ReportViewer v(con, colours);
  con.PushKeys("/no such text\r");
  con.PushKey(K(Key::kDown));
  EXPECT_THROW(v.Show("T", lines, search), NoMoreKeys);
  EXPECT_EQ(con.RowText(24).find("Not found"), std::string::npos);
  EXPECT_NE(con.RowText(24).find("F1 Keys"), std::string::npos);
  // n without a search beeps and moves nothing.
  VirtualConsole none;
  ReportViewer w(none, colours);
  std::string empty;
  none.PushKeys("nN");
  EXPECT_THROW(w.Show("T", lines, empty), NoMoreKeys);
  EXPECT_EQ(none.beeps, 2);
  EXPECT_EQ(none.RowText(1).substr(0, 7), "Line 01");
}

TEST_F(ReportViewerTest, TheSearchPromptOffersTheLastSearch) {
  search = "NET";
  View({}, "/");
  EXPECT_NE(StatusLine().find("Search for: NET"), std::string::npos);
  EXPECT_TRUE(screen.cursorVisible);
  // ENTER searches for it again; a typed text replaces it; Esc keeps it.
  View({}, "/\r");
  EXPECT_EQ(screen.FindRow("NET INCOME"), 4);
  std::string s = "NET";
  VirtualConsole con;
  ReportViewer v(con, colours);
  con.PushKeys("/Line 3\r");
  EXPECT_THROW(v.Show("T", lines, s), NoMoreKeys);
  EXPECT_EQ(s, "Line 3");
  EXPECT_EQ(con.RowText(1).substr(0, 7), "Line 30");
  con.PushKeys("/abc\x1b");
  EXPECT_THROW(v.Show("T", lines, s), NoMoreKeys);
  EXPECT_EQ(s, "Line 3");
  EXPECT_EQ(con.RowText(1).substr(0, 7), "Line 01");  // a new Show starts at the top
}

// The prompt's keys are every entry's: the cursor moves and a character
// goes in where it stands; a function key only beeps.
TEST_F(ReportViewerTest, TheSearchPromptEditsAsEveryEntryDoes) {
  View({Key::Char('/'),
        Key::Char('L'),
        Key::Char('n'),
        Key::Char(' '),
        Key::Char('3'),
        K(Key::kLeft),
        K(Key::kLeft),
        K(Key::kLeft),
        Key::Char('i'),
        K(Key::kRight),
        Key::Char('e'),
        {Key::kFunction, 1},
        K(Key::kHome),
        K(Key::kDelete),
        Key::Char('l'),
        K(Key::kEnter)});
  EXPECT_EQ(search, "line 3");
  EXPECT_EQ(TopLine(), "Line 30");
  EXPECT_EQ(screen.beeps, 1);
}

// Each key of the prompt is read with the field as typed on the terminal.
TEST_F(ReportViewerTest, TheSearchPromptIsOnTheTerminalAtEveryKey) {
  const std::vector<Key> keys = {Key::Char('/'), Key::Char('a'), Key::Char('b'), K(Key::kEnter),
                                 K(Key::kEsc)};
  std::size_t next = 0;
  std::vector<int> refreshed;  // the refreshes before each read
  ReportViewer reader(screen, colours, [&] {
    refreshed.push_back(screen.refreshes);
    return keys.at(next++);
  });
  std::string s;
  reader.Show("T", lines, s);
  EXPECT_EQ(s, "ab");
  ASSERT_EQ(refreshed.size(), keys.size());
  for (std::size_t i = 1; i < refreshed.size(); ++i)
    EXPECT_GT(refreshed[i], refreshed[i - 1]) << "before key " << i;
}

TEST_F(ReportViewerTest, AMatchPastTheRightEdgeScrollsIntoView) {
  lines[5] = std::string(100, '.') + "TARGET";
  View({}, "/target\r");
  // Scrolled as far as the widest line lets it: 106 - 80 = 26 columns.
  EXPECT_EQ(screen.FindInRow(1, "TARGET"), 74);
  EXPECT_EQ(screen.BgAt(1, 74), 14);
  EXPECT_EQ(screen.BgAt(1, 79), 14);
}

TEST_F(ReportViewerTest, WideLinesScrollSidewaysAndTabsAreExpanded) {
  lines[0] = std::string(100, '.') + "END";
  lines[1] =
      "a\tb\x01"
      "c";
  View({K(Key::kRight), K(Key::kRight), K(Key::kRight)});
  EXPECT_EQ(screen.FindInRow(1, "END"), 77);  // scrolled by the widest line less one screen: 23
  View({K(Key::kRight), K(Key::kLeft)});
  EXPECT_EQ(screen.RowText(2).substr(0, 11), "a       b c");
  EXPECT_EQ(screen.FindInRow(1, "END"), -1);
}

// A report one column wider than the screen whose lines all start with the
// report margin (a register's credit column ends at column 81): the view
// starts past the blank margin, so the credit's minus sign shows; Home keeps
// it so, and Left shows the margin.
TEST_F(ReportViewerTest, AReportJustTooWideStartsPastItsBlankMargin) {
  for (std::string& line : lines) line = "  " + line;
  lines[2] = " ";                                      // a blank line does not count
  lines[3] = "  " + std::string(72, ' ') + "$45.25-";  // 81 columns
  View();
  EXPECT_EQ(screen.RowText(4).substr(73), "$45.25-");
  EXPECT_EQ(screen.RowText(1).substr(0, 8), " Line 01");
  View({K(Key::kEnd), K(Key::kHome)});
  EXPECT_EQ(screen.RowText(4).substr(73), "$45.25-");
  View({K(Key::kLeft)});
  EXPECT_EQ(screen.RowText(1).substr(0, 9), "  Line 01");
  // Wider than the margin can make up for: the view starts at the left.
  lines[3] = std::string(100, '.');
  View();
  EXPECT_EQ(screen.RowText(1).substr(0, 9), "  Line 01");
}

TEST_F(ReportViewerTest, F1ListsTheKeysUntilAKeyIsPressed) {
  View({Key::Function(1)});
  EXPECT_GE(screen.FindRow("Keys of the report viewer"), 0);
  for (const char* key :
       {"a line up or down", "a page up or down", "the first or the last page",
        "scroll wide lines sideways", "the next match", "the match before", "leave the report"}) {
    EXPECT_GE(screen.FindRow(key), 0) << key;
  }
  View({Key::Function(1), Key::Char('x')});
  EXPECT_EQ(screen.FindRow("Keys of the report viewer"), -1);
  EXPECT_EQ(TopLine(), "Line 01");
  // Other function keys are refused.
  View({Key::Function(2)});
  EXPECT_EQ(screen.FindRow("Keys of the report viewer"), -1);
  EXPECT_EQ(screen.beeps, 1);
}

TEST_F(ReportViewerTest, LeavingPutsTheScreenBack) {
  screen.Put(3, 5, "SOMETHING UNDER THE VIEWER", 14, 1);
  const std::string before = screen.ScreenText();
  struct Case {
    std::vector<Key> keys;
    bool stop;
  };
  const Case cases[] = {
      {{Key::Char('q')}, false},
      {{Key::Char('Q')}, false},
      {{K(Key::kEsc)}, false},
      {{{Key::kCtrlC, 3}}, true},
      {{Key::Char('/'), Key::Char('x'), {Key::kCtrlC, 3}}, true},  // in the search prompt
      {{Key::Function(1), {Key::kCtrlC, 3}}, true},                // in the key list
  };
  for (const Case& c : cases) {
    screen.PushKey(K(Key::kPageDown));
    for (const Key& k : c.keys) screen.PushKey(k);
    EXPECT_EQ(viewer.Show("Balance Sheet", lines, search), c.stop) << c.keys.size();
    EXPECT_EQ(screen.KeysLeft(), 0u);
    EXPECT_EQ(screen.ScreenText(), before);
    EXPECT_EQ(screen.BgAt(3, 5), 1);
  }
}

// A terminal larger than 80x25: the viewer uses all of it. A resize key
// can change its size, as a real terminal's does.
class LargeTerminal : public VirtualConsole {
 public:
  LargeTerminal(int rows, int cols) { Resize(rows, cols); }
  void Resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    whole_.assign(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(cols), ' '));
  }
  // The next resize key makes the terminal this size.
  void ResizeTo(int rows, int cols) { next_ = {rows, cols}; }
  Key ReadKey(int timeoutMs = -1) override {
    const Key key = VirtualConsole::ReadKey(timeoutMs);
    if (key.kind == Key::kResize) Resize(next_.first, next_.second);
    return key;
  }
  std::pair<int, int> WholeSize() const override { return {rows_, cols_}; }
  void BeginWhole() override { ++begins; }
  void EndWhole() override { ++ends; }
  void PutWhole(int row, int col, std::string_view cp437, int, int) override {
    if (row < 0 || row >= rows_) return;
    for (char c : cp437) {
      if (col >= 0 && col < cols_)
        whole_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = c;
      ++col;
    }
  }
  std::string WholeRow(int row) const {
    return Cp437ToUtf8Glyphs(whole_[static_cast<std::size_t>(row)]);
  }
  int begins = 0, ends = 0;

 private:
  int rows_ = 25, cols_ = 80;
  std::pair<int, int> next_{25, 80};
  std::vector<std::string> whole_;
};

// The search field is typed on the terminal's own last row, beyond the
// 25x80 screen.
TEST_F(ReportViewerTest, OnALargerTerminalTheSearchIsTypedOnItsLastRow) {
  LargeTerminal large(40, 120);
  ReportViewer v(large, colours);
  large.PushKeys("/ne");
  std::string s;
  EXPECT_THROW(v.Show("T", lines, s), NoMoreKeys);
  EXPECT_EQ(large.WholeRow(39).substr(0, 16), " Search for: ne ");
  EXPECT_EQ(large.cursorRow, 39);
  EXPECT_EQ(large.cursorCol, 15);
}

// A resize while the search is typed ends it: the last search stays and
// the report is drawn at the new size, its key hints on the new last row.
TEST_F(ReportViewerTest, AResizeInTheSearchPromptEndsItAndRedraws) {
  LargeTerminal term(30, 100);
  ReportViewer v(term, colours);
  term.PushKeys("/ab");
  term.PushKey(K(Key::kResize));
  term.ResizeTo(40, 120);
  std::string s = "NET";
  EXPECT_THROW(v.Show("T", lines, s), NoMoreKeys);
  EXPECT_EQ(s, "NET");
  EXPECT_NE(term.WholeRow(39).find("F1 Keys"), std::string::npos);
  EXPECT_EQ(term.WholeRow(39).find("Search for"), std::string::npos);
}

TEST_F(ReportViewerTest, ALargerTerminalShowsMoreOfTheReport) {
  lines[0] = std::string(120, '.') + "END";
  {
    LargeTerminal big(40, 132);
    ReportViewer v(big, colours);
    big.PushKey(K(Key::kRight));  // 123 columns fit in 132: nothing to scroll
    EXPECT_THROW(v.Show("Balance Sheet", lines, search), NoMoreKeys);
    EXPECT_EQ(big.WholeRow(1).find("END"), 120u);
    EXPECT_NE(big.WholeRow(0).find("Lines 1-38 of 60"), std::string::npos);
  }
  LargeTerminal big(40, 132);
  ReportViewer v(big, colours);
  big.PushKey(K(Key::kEnd));
  EXPECT_THROW(v.Show("Balance Sheet", lines, search), NoMoreKeys);
  EXPECT_NE(big.WholeRow(0).find("Lines 23-60 of 60"), std::string::npos);
  EXPECT_EQ(big.WholeRow(1).substr(0, 7), "Line 23");
  EXPECT_EQ(big.WholeRow(38).substr(0, 7), "Line 60");
  EXPECT_NE(big.WholeRow(39).find("F1 Keys"), std::string::npos);
}

TEST_F(ReportViewerTest, AResizeRedrawsAtTheNewSize) {
  struct Case {
    const char* name;
    int rows, cols;
    Key::Kind move;
    int newRows, newCols;
    const char* where;  // the title bar's lines after the resize
  };
  const Case cases[] = {
      // At the end on 25 rows, grown to 40: the last page takes the new rows.
      {"grown", 25, 80, Key::kEnd, 40, 132, "Lines 23-60 of 60"},
      // Made smaller, the view keeps its first line and shows fewer.
      {"shrunk", 40, 132, Key::kPageDown, 30, 100, "Lines 23-50 of 60"},
  };
  for (const Case& c : cases) {
    LargeTerminal term(c.rows, c.cols);
    ReportViewer v(term, colours);
    term.PushKey(K(c.move));
    term.PushKey(K(Key::kResize));
    term.ResizeTo(c.newRows, c.newCols);
    EXPECT_THROW(v.Show("Balance Sheet", lines, search), NoMoreKeys);
    EXPECT_NE(term.WholeRow(0).find(c.where), std::string::npos) << c.name;
    EXPECT_EQ(term.WholeRow(1).substr(0, 7), "Line 23") << c.name;
    EXPECT_NE(term.WholeRow(c.newRows - 1).find("F1 Keys"), std::string::npos) << c.name;
  }
}

TEST_F(ReportViewerTest, TheWholeTerminalIsGivenBackOnLeaving) {
  LargeTerminal big(40, 132);
  ReportViewer v(big, colours);
  big.PushKeys("q");
  EXPECT_FALSE(v.Show("Balance Sheet", lines, search));
  EXPECT_EQ(big.begins, 1);
  EXPECT_EQ(big.ends, 1);
}

}  // namespace
}  // namespace kp::platform
