// The ncurses backend: the 25x80 cell screen centred in the terminal, redrawn
// from its cells after a resize, DOS colours on curses colour pairs.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"

namespace kp::platform {
namespace {

// DOS colour numbers 0-7 are blue-green-red ordered; curses' are red first.
constexpr std::array<short, 8> kDosToCurses = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                               COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                               COLOR_YELLOW, COLOR_WHITE};

// Line and block characters for terminals without a UTF-8 locale.
chtype AcsFor(unsigned char b) {
  // Double and mixed line characters collapse onto the single-line ACS symbols, so 0xC9 and 0xDA
  // both give the upper left corner. The ACS_ names read a table that curses fills when the
  // terminal is opened, so this works only after newterm. Printable ASCII passes through, and a
  // byte with no counterpart shows as '?'.
  switch (b) {
    case 0xC4:
    case 0xCD: return ACS_HLINE;
    case 0xB3:
    case 0xBA: return ACS_VLINE;
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6: return ACS_ULCORNER;
    case 0xBF:
    case 0xBB:
    case 0xB7:
    case 0xB8: return ACS_URCORNER;
    case 0xC0:
    case 0xC8:
    case 0xD3:
    case 0xD4: return ACS_LLCORNER;
    case 0xD9:
    case 0xBC:
    case 0xBD:
    case 0xBE: return ACS_LRCORNER;
    case 0xC3:
    case 0xCC:
    case 0xC6:
    case 0xC7: return ACS_LTEE;
    case 0xB4:
    case 0xB9:
    case 0xB5:
    case 0xB6: return ACS_RTEE;
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2: return ACS_TTEE;
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0: return ACS_BTEE;
    case 0xC5:
    case 0xCE:
    case 0xD7:
    case 0xD8: return ACS_PLUS;
    case 0xB0:
    case 0xB1:
    case 0xB2: return ACS_CKBOARD;
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF: return ACS_BLOCK;
    case 0x18: return ACS_UARROW;
    case 0x19: return ACS_DARROW;
    case 0x1A:
    case 0x10: return ACS_RARROW;
    case 0x1B:
    case 0x11: return ACS_LARROW;
    case 0xFE:
    case 0x07:
    case 0xF9:
    case 0xFA: return ACS_BULLET;
    case 0xF8: return ACS_DEGREE;
    case 0xF1: return ACS_PLMINUS;
    case 0xF2: return ACS_GEQUAL;
    case 0xF3: return ACS_LEQUAL;
    case 0xE3: return ACS_PI;
    case 0x00:
    case 0xFF: return ' ';
    default: return (b >= 0x20 && b < 0x7F) ? b : '?';
  }
}

// Drawing goes in two stages: Put and Fill change cells_ and mark what changed in dirty_, then
// Refresh copies the marked cells to stdscr and sends them out. PutWhole normally skips cells_ and
// draws on stdscr directly, which is why the ordinary screen can be rebuilt from cells_ after a
// whole-terminal view.
class NcursesConsole final : public Console {
 public:
  // Needs the curses screen already set up and current, since these calls work on stdscr. raw()
  // makes Ctrl+C arrive as character 3 instead of a signal, nonl() keeps Enter a carriage return,
  // and keypad() turns the escape sequences of special keys into single codes.
  explicit NcursesConsole(SCREEN* screen) : screen_(screen) {
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    // Curses waits this many milliseconds after an Esc byte to see whether a key sequence follows;
    // a lone Esc is reported after that.
    set_escdelay(25);
    leaveok(stdscr, FALSE);
    if (has_colors()) {
      start_color();
      // COLORS and COLOR_PAIRS have their values only once start_color() has run. One pair is not
      // enough, because pair 0 is reserved for the default colours.
      sixteen_ = COLORS >= 16;
      colours_ = COLORS >= 8 && COLOR_PAIRS > 1;
    }
    curs_set(0);
    Layout();
  }

  ~NcursesConsole() override {
    if (!suspended_) endwin();
    delscreen(screen_);
  }

  void Put(int row, int col, std::string_view cp437, int fg, int bg) override {
    if (row < 0 || row >= kRows) return;
    for (char c : cp437) {
      if (col >= kCols) break;
      // One byte at a time, so that the return value tells exactly which cell changed; drawing the
      // same content again marks nothing.
      if (col >= 0 && cells_.Put(row, col, std::string_view(&c, 1), fg, bg)) Dirty(row, col);
      ++col;
    }
  }

  void Fill(int top, int left, int bottom, int right, int fg, int bg) override {
    if (!CellBuffer::Clip(top, left, bottom, right)) return;
    const std::string blanks(static_cast<std::size_t>(right - left + 1), ' ');
    for (int r = top; r <= bottom; ++r) Put(r, left, blanks, fg, bg);
  }

  Cell At(int row, int col) const override { return cells_.SafeAt(row, col); }

  void SetCursor(int row, int col, bool visible) override {
    cursorRow_ = row;
    cursorCol_ = col;
    cursorVisible_ = visible;
  }

  std::pair<int, int> WholeSize() const override {
    int lines = 0, cols = 0;
    getmaxyx(stdscr, lines, cols);
    if (lines < kRows || cols < kCols) return {kRows, kCols};
    return {lines, cols};
  }

  void BeginWhole() override {
    whole_ = true;
    werase(stdscr);
  }

  void PutWhole(int row, int col, std::string_view cp437, int fg, int bg) override {
    if (!whole_ || tooSmall_) {
      Put(row, col, cp437, fg, bg);
      return;
    }
    int lines = 0, cols = 0;
    getmaxyx(stdscr, lines, cols);
    if (row < 0 || row >= lines) return;
    for (char c : cp437) {
      if (col >= cols) break;
      if (col >= 0)
        DrawAt(row, col,
               Cell{static_cast<unsigned char>(c), static_cast<unsigned char>(fg & 15),
                    static_cast<unsigned char>(bg & 15)});
      ++col;
    }
  }

  void EndWhole() override {
    if (!whole_) return;
    // Cleared before Refresh, which would otherwise take the whole-view branch. The view has drawn
    // over stdscr without touching cells_, so Layout erases it and marks each cell for redrawing.
    whole_ = false;
    Layout();
    Refresh();
  }

  void Refresh() override {
    // After endwin() a doupdate() would put the terminal back into curses mode under the program
    // that is using it.
    if (suspended_) return;
    if (whole_ && !tooSmall_) {
      curs_set(0);
      wnoutrefresh(stdscr);
      doupdate();
      return;
    }
    if (tooSmall_) {
      DrawTooSmall();
    } else {
      for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
          auto& d = dirty_[static_cast<std::size_t>(r * kCols + c)];
          if (d) {
            DrawCell(r, c);
            d = false;
          }
        }
      }
      const int row = cursorRow_ < 0 ? 0 : (cursorRow_ >= kRows ? kRows - 1 : cursorRow_);
      const int col = cursorCol_ < 0 ? 0 : (cursorCol_ >= kCols ? kCols - 1 : cursorCol_);
      curs_set(cursorVisible_ ? 1 : 0);
      // Drawing cells moves the curses cursor, so it is placed last, relative to the centred
      // screen.
      wmove(stdscr, offRow_ + row, offCol_ + col);
    }
    wnoutrefresh(stdscr);
    doupdate();
  }

  Key ReadKey(int timeoutMs) override {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so dropped keys and signals don't stretch the wait: with 500 ms,
    // a dropped key at 200 ms leaves 300.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    Refresh();
    for (;;) {
      int wait = -1;
      if (timeoutMs >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        wait = left.count() < 0 ? 0 : static_cast<int>(left.count());
      }
      wtimeout(stdscr, wait);
      wint_t wch = 0;
      const int rc = wget_wch(stdscr, &wch);
      if (rc == ERR) {
        // ERR alone doesn't prove a timeout, since a signal gives it too, so the clock decides.
        if (timeoutMs >= 0 && Clock::now() >= deadline) return Key{};
        continue;  // interrupted by a signal
      }
      Key key = rc == KEY_CODE_YES ? MapCode(static_cast<int>(wch)) : MapChar(wch);
      if (key.kind == Key::kResize) {
        Layout();
        Refresh();
        // While the terminal is too small the caller hears nothing of resizes. The one that makes
        // it large enough is returned, with the cells already redrawn.
        if (tooSmall_) continue;
        return key;
      }
      // Keys without a mapping are dropped here, because kNone tells the caller that the time ran
      // out.
      if (key.kind == Key::kNone) continue;
      // Only Ctrl+C passes while the notice covers the screen; other keys would act on something
      // the user can't see.
      if (tooSmall_ && key.kind != Key::kCtrlC) {
        beep();
        continue;
      }
      return key;
    }
  }

  void Beep() override {
    if (!suspended_) beep();
  }

  void Suspend() override {
    if (suspended_) return;
    // Saves the curses terminal modes for reset_prog_mode() in Resume, so it must come before
    // endwin() restores the ordinary ones.
    def_prog_mode();
    endwin();
    std::fflush(stdout);
    suspended_ = true;
  }

  void Resume() override {
    if (!suspended_) return;
    suspended_ = false;
    reset_prog_mode();
    // Whatever ran meanwhile may have written on the terminal, so curses is told to repaint it in
    // full rather than send differences.
    clearok(curscr, TRUE);
    Layout();
    Refresh();
  }

 private:
  void Dirty(int row, int col) { dirty_[static_cast<std::size_t>(row * kCols + col)] = true; }

  // Centres the screen in the terminal and marks everything for redrawing.
  void Layout() {
    int lines = 0, cols = 0;
    getmaxyx(stdscr, lines, cols);
    tooSmall_ = lines < kRows || cols < kCols;
    // A terminal of 30 rows and 100 columns gives offsets 2 and 10; an odd row or column left over
    // goes below or to the right.
    offRow_ = tooSmall_ ? 0 : (lines - kRows) / 2;
    offCol_ = tooSmall_ ? 0 : (cols - kCols) / 2;
    werase(stdscr);
    dirty_.fill(true);
  }

  void DrawTooSmall() {
    int lines = 0, cols = 0;
    getmaxyx(stdscr, lines, cols);
    werase(stdscr);
    curs_set(0);
    const std::string text[] = {
        "Kestrovan Plus needs a terminal of at least 80 columns and 25 rows.",
        "This one has " + std::to_string(cols) + " columns and " + std::to_string(lines) + " rows.",
        "Please enlarge the window.",
    };
    int row = lines > 3 ? (lines - 3) / 2 : 0;
    for (const std::string& line : text) {
      if (row >= lines) break;
      const int len = static_cast<int>(line.size());
      const int col = len < cols ? (cols - len) / 2 : 0;
      wattron(stdscr, A_BOLD);
      mvwaddnstr(stdscr, row++, col, line.c_str(), cols - col);
      wattroff(stdscr, A_BOLD);
    }
  }

  // Colours come out in three grades: reverse and bold without colour, 8 colours with bold for
  // bright text, or 16 colours. `pair` stays 0, the terminal's default, when no pair can be had.
  void ColourFor(int fg, int bg, attr_t& attr, short& pair) {
    attr = A_NORMAL;
    pair = 0;
    if (!colours_) {
      // Light backgrounds (bars, selections) in reverse video.
      if ((bg & 7) >= 2) attr |= A_REVERSE;
      if (fg >= 8) attr |= A_BOLD;
      return;
    }
    // Without 16 colours the bright foregrounds are bold and the bright
    // backgrounds (the old blink bit) plain.
    if (!sixteen_) {
      if (fg & 8) attr |= A_BOLD;
      fg &= 7;
      bg &= 7;
    }
    // Pairs are numbered in the order the screen first needs them, so a
    // terminal with few pairs still gets every combination in use.
    const auto key = static_cast<std::size_t>((fg & 15) * 16 + (bg & 15));
    // A 0 in pairs_ means that none is allotted yet. nextPair_ moves on only when init_pair
    // succeeds, so a failure uses up no number and is tried again at the next cell with these
    // colours.
    if (pairs_[key] == 0 && nextPair_ < COLOR_PAIRS) {
      // DOS 9, bright blue, has the low bits 1: COLOR_BLUE, which is 4, plus 8 gives curses colour
      // 12.
      const auto f =
          static_cast<short>(kDosToCurses[static_cast<std::size_t>(fg & 7)] + ((fg & 8) ? 8 : 0));
      const auto b =
          static_cast<short>(kDosToCurses[static_cast<std::size_t>(bg & 7)] + ((bg & 8) ? 8 : 0));
      if (init_pair(static_cast<short>(nextPair_), f, b) == OK)
        pairs_[key] = static_cast<short>(nextPair_++);
    }
    pair = pairs_[key];
    if (pair == 0 && (bg & 7) >= 2) attr |= A_REVERSE;
  }

  void DrawCell(int r, int c) { DrawAt(offRow_ + r, offCol_ + c, cells_.At(r, c)); }

  // One cell at a terminal position.
  void DrawAt(int row, int col, const Cell& cell) {
    attr_t attr = A_NORMAL;
    short pair = 0;
    ColourFor(cell.fg, cell.bg, attr, pair);
    if (utf8_) {
      wchar_t wc[2] = {static_cast<wchar_t>(Cp437Glyph(cell.ch)), 0};
      cchar_t cc;
      setcchar(&cc, wc, attr, pair, nullptr);
      mvwadd_wch(stdscr, row, col, &cc);
    } else {
      mvwaddch(stdscr, row, col, AcsFor(cell.ch) | attr | COLOR_PAIR(pair));
    }
  }

  static Key MapCode(int code) {
    if (code >= KEY_F(1) && code <= KEY_F(10)) return Key::Function(code - KEY_F(0));
    switch (code) {
      case KEY_UP: return {Key::kUp, 0};
      case KEY_DOWN: return {Key::kDown, 0};
      case KEY_LEFT: return {Key::kLeft, 0};
      case KEY_RIGHT: return {Key::kRight, 0};
      case KEY_PPAGE:
      case KEY_A3: return {Key::kPageUp, 0};
      case KEY_NPAGE:
      case KEY_C3: return {Key::kPageDown, 0};
      case KEY_HOME:
      case KEY_A1:
      case KEY_FIND: return {Key::kHome, 0};
      case KEY_END:
      case KEY_C1:
      case KEY_SELECT: return {Key::kEnd, 0};
      case KEY_BACKSPACE: return {Key::kBackspace, 8};
      case KEY_DC: return {Key::kDelete, 0};
      case KEY_IC: return {Key::kInsert, 0};
      case KEY_ENTER: return {Key::kEnter, 13};
      case KEY_RESIZE: return {Key::kResize, 0};
      default: return Key{};
    }
  }

  static Key MapChar(wint_t ch) {
    switch (ch) {
      case 13:
      case 10: return {Key::kEnter, 13};
      case 27: return {Key::kEsc, 27};
      case 3: return {Key::kCtrlC, 3};
      case 9: return {Key::kTab, 9};
      case 8:
      case 127: return {Key::kBackspace, 8};
      default: break;
    }
    if (ch < 32) return Key{};
    const int byte = CodePointToCp437(static_cast<char32_t>(ch));
    // Results below 32, negative ones included, are dropped, so that a typed character doesn't put
    // a control code into a field.
    if (byte < 32) return Key{};
    return Key::Char(static_cast<unsigned char>(byte));
  }

  SCREEN* screen_;
  CellBuffer cells_;
  std::array<bool, kRows * kCols> dirty_{};
  // Curses pair numbers, indexed by fg * 16 + bg.
  std::array<short, 16 * 16> pairs_{};
  int nextPair_ = 1;
  int offRow_ = 0, offCol_ = 0;
  bool whole_ = false;  // a view on the whole terminal is up
  bool tooSmall_ = false;
  bool utf8_ = false;
  bool colours_ = false;
  bool sixteen_ = false;
  bool suspended_ = false;
  int cursorRow_ = 0, cursorCol_ = 0;
  bool cursorVisible_ = false;
};

}  // namespace

std::unique_ptr<Console> MakeNcursesConsole() {
  // Must precede newterm: curses takes its character handling from the locale, and the constructor
  // asks the locale for its code set.
  std::setlocale(LC_ALL, "");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw std::runtime_error(
        "Kestrovan Plus needs a terminal: standard input and output must not be redirected.");
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    throw std::runtime_error(
        "The terminal type is not set: set TERM (for example TERM=xterm-256color).");
  }
  // Unlike initscr(), which ends the program on an unknown terminal type, newterm() returns null,
  // so the caller gets an exception with a text.
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    throw std::runtime_error(
        std::string("The terminal type \"") + term +
        "\" is unknown: set TERM to your terminal (for example TERM=xterm-256color).");
  }
  set_term(screen);
  return std::make_unique<NcursesConsole>(screen);
}

}  // namespace kp::platform
