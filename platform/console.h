// The terminal behind one small interface: a 25x80 cell screen in DOS colours
// and a key reader. Everything else draws on it; the ncurses backend shows it
// centred in a real terminal, the virtual one keeps it for tests.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace kp::platform {

struct Key {
  enum Kind {
    kChar,
    kEnter,
    kEsc,
    kCtrlC,
    kFunction,
    kUp,
    kDown,
    kLeft,
    kRight,
    kPageUp,
    kPageDown,
    kHome,
    kEnd,
    kTab,
    kBackspace,
    kDelete,
    kInsert,
    kResize,
    kNone
  };
  Kind kind = kNone;
  int value = 0;  // kChar: the CP437 byte; kFunction: 1..10

  static Key Char(unsigned char c) { return {kChar, c}; }
  static Key Function(int n) { return {kFunction, n}; }
  bool operator==(const Key&) const = default;
};

// One screen cell: a CP437 byte and DOS colours (fg 0-15, bg 0-15).
struct Cell {
  unsigned char ch = ' ';
  unsigned char fg = 7;
  unsigned char bg = 0;
  bool operator==(const Cell&) const = default;
};

// The cells both backends keep (the ncurses one redraws from it on resize).
class CellBuffer {
 public:
  static constexpr int kRows = 25, kCols = 80;
  // Returns whether anything changed.
  bool Put(int row, int col, std::string_view cp437, int fg, int bg);
  bool Fill(int top, int left, int bottom, int right, int fg, int bg);
  // Cuts a rectangle to the screen; false when none of it is on the screen.
  static bool Clip(int& top, int& left, int& bottom, int& right);
  const Cell& At(int row, int col) const {
    return cells_[static_cast<std::size_t>(row * kCols + col)];
  }
  // Rows and columns outside the screen read as a blank.
  Cell SafeAt(int row, int col) const;

 private:
  std::array<Cell, kRows * kCols> cells_{};
};

class Console {  // a 25x80 cell screen; rows/cols 0-based
 public:
  static constexpr int kRows = 25, kCols = 80;
  virtual ~Console() = default;
  virtual void Put(int row, int col, std::string_view cp437, int fg,
                   int bg) = 0;  // clipped at the edge
  virtual void Fill(int top, int left, int bottom, int right, int fg, int bg) = 0;  // blanks
  // The cell as last drawn; outside the screen a blank.
  virtual Cell At(int row, int col) const = 0;
  virtual void SetCursor(int row, int col, bool visible) = 0;
  virtual void Refresh() = 0;
  virtual Key ReadKey(int timeoutMs = -1) = 0;  // kNone on timeout
  virtual void Beep() = 0;
  virtual void Suspend() {}  // leave curses mode (before exec / running lp); Resume re-enters
  virtual void Resume() {}

  // The whole terminal, for a view that uses all of it (the report viewer):
  // its rows and columns, never less than the 25x80 screen. Between
  // BeginWhole and EndWhole, PutWhole draws at terminal positions outside
  // the 25x80 screen's cells; EndWhole shows the screen again as it was. By
  // default the whole terminal is the 25x80 screen itself.
  virtual std::pair<int, int> WholeSize() const { return {kRows, kCols}; }
  virtual void BeginWhole() {}
  virtual void PutWhole(int row, int col, std::string_view cp437, int fg, int bg) {
    Put(row, col, cp437, fg, bg);
  }
  virtual void EndWhole() {}
};

// Where a screen takes its keys from: the console's own, or the service's
// reader that puts a pending emergency stop first.
using KeyReader = std::function<Key()>;

// Sets the locale and takes over the terminal (raw keys: Ctrl+C arrives as a
// key). Throws std::runtime_error with a clear text when there is no usable
// terminal.
std::unique_ptr<Console> MakeNcursesConsole();

// Thrown by VirtualConsole::ReadKey when a test did not script enough keys,
// so the test fails instead of hanging.
struct NoMoreKeys : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class VirtualConsole : public Console {  // for tests
 public:
  void Put(int row, int col, std::string_view cp437, int fg, int bg) override;
  void Fill(int top, int left, int bottom, int right, int fg, int bg) override;
  Cell At(int row, int col) const override { return cells_.SafeAt(row, col); }
  void SetCursor(int row, int col, bool visible) override;
  void Refresh() override { ++refreshes; }
  // Takes the next scripted key. An empty queue is a timeout when a timeout
  // is given, and throws NoMoreKeys when the read would wait for ever.
  Key ReadKey(int timeoutMs = -1) override;
  void Beep() override { ++beeps; }
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }

  // Typed text, UTF-8: plain characters; "\r" (or "\n") Enter, "\x1b" Esc,
  // "\x03" Ctrl+C, "\t" Tab, "\b" (or "\x7f") Backspace.
  void PushKeys(std::string_view typed);
  void PushKey(Key key);
  std::size_t KeysLeft() const { return keys_.size(); }

  std::string RowText(int row) const;  // UTF-8 text of a row, trailing blanks kept
  std::string ScreenText() const;      // 25 rows joined by '\n'
  int FgAt(int row, int col) const { return cells_.SafeAt(row, col).fg; }
  int BgAt(int row, int col) const { return cells_.SafeAt(row, col).bg; }
  // Where the row holds `text` (UTF-8), or -1.
  int FindInRow(int row, std::string_view text) const;
  // The first row holding `text`, or -1.
  int FindRow(std::string_view text) const;

  int cursorRow = 0, cursorCol = 0;
  bool cursorVisible = false;
  int beeps = 0;
  int refreshes = 0;
  int suspends = 0, resumes = 0;

 private:
  CellBuffer cells_;
  std::deque<Key> keys_;
};

}  // namespace kp::platform
