// The service's screens, drawn on a Console: the program menu with its frame
// and status line, sub-menu boxes, message windows and areas, field entry,
// the run-time error box, the output choice, the report viewer and the client
// dialogs. Texts in and out are CP437 bytes.
//
// One class, its parts in files by what they show: ui_draw.cpp (colours,
// frames, the status line, printing in the work area), ui_menu.cpp,
// ui_window.cpp (message windows, areas and boxes), ui_entry.cpp (keys and
// fields, the editing itself in field_editor.cpp), ui_dialogs.cpp (run-time
// error, output choice, notice, the report viewer of report_viewer.cpp),
// ui_client_dialogs.cpp and window_pick.cpp.
//
// Layout: rows 0-23 are the work area the programs print in (a screen title
// takes row 0); row 24 is the status line (program and version, client,
// company, statement date).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/colours.h"
#include "platform/console.h"
#include "platform/field_editor.h"
#include "platform/ui_draw.h"

namespace kp::platform {

struct MenuAnswer {
  std::string text;
  int keyClass = 0;  // 6 for a function key (text = its key-set character)
  bool escape = false;
};

class Ui {
 public:
  static constexpr int kWorkTop = 0, kWorkBottom = 23, kStatusRow = 24;

  explicit Ui(Console& console);
  // The questions below are virtual: a job answers them without a screen.
  virtual ~Ui() = default;

  Console& console() { return console_; }

  // DOS colours 0-15, as the colour rule gives them (core/colours.h).
  void SetColours(const ScreenColours& colours);
  void SetStatus(std::string program, std::string version, std::string company, std::string client,
                 std::string date);
  // A one-off note on the status line, gone at the next key.
  void StatusMessage(std::string_view text);

  // --- the work area --------------------------------------------------------
  // Print keeps a cursor; "\r\n", "\n" or a lone "\r" ends a line, lines
  // wrap at the edge of the current region (the open window or area, else
  // the work area) and the region scrolls at its bottom.
  void ClearWork();  // with a window open, clears the window only
  void Title(
      std::string_view title);    // closes windows, clears the work area, centred title on row 0
  void Locate(int row, int col);  // 0-based screen position
  void Print(std::string_view cp437);
  void NewLine();  // next line; inside an open message area, its next line
  void SetTextColour(int fg, int bg);
  void HeadingText();  // highlight colours for what follows
  void BodyText();     // normal colours for what follows
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }

  // --- menus ----------------------------------------------------------------
  void DefineMenuLine(int option, std::string label);
  void ClearMenu();
  void ShowMenu();  // frame, title (program name), options, status line
  // Number keys pick an option (at once when no longer number could follow,
  // else on ENTER); arrows and ENTER pick the highlighted one. F1..F10 come
  // back as their key-set character with keyClass 6; Esc sets escape; Ctrl+C
  // comes back as the character 3.
  virtual MenuAnswer ReadMenuChoice();

  void SubMenuTitle(std::string title);       // starts a new sub-menu
  void SubMenuItem(int n, std::string item);  // n 1..15
  const std::string& subMenuTitle() const { return subTitle_; }
  // text = item number chosen ("2"); "" with escape=true on Esc; Ctrl+C
  // and F-keys as in ReadMenuChoice.
  virtual MenuAnswer ShowSubMenu();

  // --- message windows and areas ---------------------------------------------
  // A framed window over the work area; `lines` > 1 sets its inner height.
  // Output goes inside it until it is closed; closing restores the screen
  // under it and the normal colours.
  void OpenWindow(std::string_view title, int lines = 0);
  void CloseWindow();
  void ClearWindow();
  // MessageBox 2: output goes on from line `row` (from 0) of the open
  // window, which is cleared from there down; with no window open, from
  // the start of that screen row. Returns the row.
  int WindowRow(int row);
  bool WindowOpen() const { return !windows_.empty(); }
  // MessageBox 3: a box with the text. typed: reads an answer of `width`
  // after it; seconds > 0: shown for up to that long (a key ends it early);
  // otherwise waits for ENTER.
  virtual EntryAnswer MessageReply(std::string_view text, int seconds, bool typed, int width);
  // MessageBox 4: '|' starts a new line. Inside an open window the lines go
  // at its cursor, else into a box of their own. wait: an answer is read
  // after the text.
  virtual EntryAnswer MessageLines(std::string_view text, bool wait);
  // A framed area; corners are row*100+col of its inside. Output goes into it
  // until the work area is cleared or the cursor is placed outside it.
  // Returns the area's number (1..).
  int MessageArea(int topLeft, int bottomRight, std::string_view title = "");
  void AreaNewLine();
  // MessageBox 9: prints `text` ('|' new lines, a trailing ';' dropped) in
  // the area (0: the open window or current region) and returns
  // row*100+col where the caller prints the value.
  int MessagePosition(int area, std::string_view text = "");

  // --- entry ----------------------------------------------------------------
  // A field of `width` at row/col: characters insert (Insert toggles
  // overwrite), Left/Right/Home/End move, Backspace/Delete remove. With an
  // initial text, a typed character first replaces it. ENTER ends it; Esc
  // and Ctrl+C end it with their flags; F1..F10 end it with their key-set
  // character as the text. Width 0 runs to the end of the row.
  virtual EntryAnswer ReadField(int row, int col, int width, std::string_view initial = "");
  virtual Key ReadOneKey();
  // A one-key answer at the cursor: the first character typed is the answer
  // (shown), ENTER alone an empty one; Esc, Ctrl+C and F-keys as in a field.
  virtual EntryAnswer ReadKeyAnswer();
  virtual EntryAnswer AskValidate(std::string_view prompt);  // "" for ENTER, "@" for F1
  virtual void SignalInvalid();                              // flashes the status line and beeps

  // --- the emergency stop -------------------------------------------------------
  // Ctrl+C at a screen that has no answer to give back (a notice, the report
  // viewer) asks for the emergency stop: that screen closes, and the next
  // key any screen reads is Ctrl+C, so the next entry ends the program.
  bool stopAsked() const { return stopAsked_; }
  // True once after Ctrl+C was asked for and not yet given to a screen.
  bool TakeStop() {
    const bool asked = stopAsked_;
    stopAsked_ = false;
    return asked;
  }

  // --- dialogs ----------------------------------------------------------------
  // What the two dialogs below return for Ctrl+C: the emergency stop.
  static constexpr int kCtrlCChoice = 1003;
  // 2 retry, 3 menu (also Esc), 1 continue; kCtrlCChoice.
  virtual int ShowRunError(int number, std::string_view meaning, std::string_view fileName);
  // 1 screen, 2 file, 3 printer (refused when not available), 0 Esc;
  // kCtrlCChoice. The note follows "Printer" in brackets, or is the whole
  // label when it starts with "Printer".
  virtual int ChooseOutput(bool printerAvailable, std::string_view printerNote);
  // Scrollable viewer: Up/Down/PgUp/PgDn/Home/End, Left/Right for wide
  // lines, '/' search, n next, Esc or q leaves. The screen is restored.
  virtual void ViewReport(std::string_view title, const std::vector<std::string>& lines);
  virtual void Notice(
      std::string_view text);  // a box with the text ('|' new lines); waits for a key
  // The clients as code and company: a typed code or one picked from the
  // list (upper case); F-keys come back as their key-set character.
  virtual EntryAnswer ChooseClient(const std::vector<std::pair<std::string, std::string>>& clients,
                                   int width);
  // "1" changes the statement date: text = the new date as MM/DD/YY (an
  // invalid date is refused and asked again); "2" gives "" (choose another
  // client); Esc sets escape.
  // `client` is the client line as the service knows it ("" shows the status
  // line's client); `suggestedDate`, when given, fills the date field.
  virtual EntryAnswer ClientDateDialog(std::string_view text, std::string_view currentDate,
                                       std::string_view client = {},
                                       std::string_view suggestedDate = {});

  // --- picking a listed account in a window (window_pick.cpp) -------------------
  // The rows of the open window that list an account: a 10-character number
  // that starts with no blank, two blanks, then the name.
  std::vector<int> PickRows() const;
  // Moves the highlight by `delta` rows among them (from the first or last
  // when none is highlighted). False, with no highlight left, when it would
  // leave them: the caller lists the next or the previous ones.
  bool MovePick(int delta);
  void ResetPick();
  // The highlighted row's account number, trimmed; empty when none.
  std::string PickedAccount() const;
  // The next entry field starts with `text` (ENTER takes it, typing
  // replaces it).
  void OfferEntry(std::string text) { offered_ = std::move(text); }

  // A date typed as M/D/YY, MM-DD-YY, MMDDYY...: as "MM/DD/YY", or "" when
  // it is no valid date.
  static std::string NormaliseDate(std::string_view typed);

 private:
  struct Window {
    SavedCells under;
    Rect inside;
    Rect previousRegion;
    int previousRow = 0, previousCol = 0;
    bool previousInArea = false;
  };
  struct Area {
    Rect inside;
    int line = 0;  // current line, 0-based inside
    // A line end on the last line scrolls only when more text follows, so
    // a closing line end leaves the area's first line in view.
    bool scrollPending = false;
  };
  struct Choice {
    std::string label;
    bool enabled = true;
  };
  enum class PickEnd { kChosen, kEscape, kCtrlC, kFunction };
  struct Pick {
    PickEnd end = PickEnd::kChosen;
    int index = 0;  // chosen item, or the function key number
  };
  // What a dialog box covers: the cells under it and its shadow, and the
  // print cursor.
  struct Covered {
    SavedCells under;
    int row = 0, col = 0;
  };

  // --- drawing (ui_draw.cpp) ---
  void DrawBox(Rect r, bool doubleLine, std::string_view title, bool shadow);
  void DrawStatus();
  void DrawTitleBar(std::string_view text);
  void DrawSeparator(Rect box, int row);
  void PutText(int row, int col, std::string_view cp437, Colour c, int maxWidth = 80);
  void PutCentred(int row, int left, int right, std::string_view cp437, Colour c);
  Rect CentredBox(int height, int width) const;
  Covered Cover(Rect box) const;
  // Puts back what the box covered, and shows the screen.
  void Uncover(const Covered& covered);
  Rect WorkArea() const { return {kWorkTop, 0, kWorkBottom, Console::kCols - 1}; }
  void ScrollUp(Rect r);
  void FlushAreaScroll();
  // The cursor to the start of the next line: an open area's next line,
  // else the current region's (scrolling it at its bottom), or the work
  // area's when the cursor is outside the region.
  void NextLine();

  // --- menus (ui_menu.cpp) ---
  Rect MenuBox(int& columns) const;
  // Picks one of `items` shown in rows from `firstRow` of `box` (numbered
  // 1..n by their index + 1). `columns` > 1 lays them out in columns.
  // enterAloneReturns (sub-menus): no item is lit until an arrow moves, and
  // ENTER before that picks nothing (index -1).
  Pick PickFrom(const std::vector<Choice>& items, int& selected, Rect box, int firstRow,
                int columns, std::string_view prompt, bool enterAloneReturns = false);
  void DrawChoices(const std::vector<Choice>& items, int selected, Rect box, int firstRow,
                   int columns, int columnWidth);
  static MenuAnswer AnswerOf(const Pick& p, const std::vector<int>& numbers);
  // Where an arrow key moves the highlight from `selected` among the
  // enabled `items` (Left and Right by a column of `perColumn`); none for a
  // key that is no arrow.
  static std::optional<int> Moved(const std::vector<Choice>& items, int selected, int perColumn,
                                  Key::Kind kind);
  // A dialog's choice among `items` (one column from `firstRow`): the
  // item's number from 1, `onEscape` for Esc, kCtrlCChoice for Ctrl+C;
  // function keys are refused.
  int PickOption(const std::vector<Choice>& items, int selected, Rect box, int firstRow,
                 int onEscape);

  // --- windows, areas and boxes (ui_window.cpp) ---
  // Prints word-wrapped text at the cursor inside `inside`; '|' starts a
  // new line.
  void WriteLines(std::string_view text, Rect inside);
  // `text` in lines of at most `width`: '|' and the wraps at blanks end them.
  static std::vector<std::string> Wrap(std::string_view text, int width);
  // A centred box that holds `lines` from its third row, and no more.
  Rect BoxFor(const std::vector<std::string>& lines) const;
  // A box's text lines, from its third row.
  void PutLines(Rect box, const std::vector<std::string>& lines);
  EntryAnswer ModalBox(std::string_view title, std::string_view text, bool typed, int width,
                       int seconds);
  // The ending of a box that shows a text and waits (up to `seconds` when
  // given) for ENTER or a blank, Esc, Ctrl+C or a function key.
  EntryAnswer WaitInBox(int seconds);

  // --- the client dialogs (ui_client_dialogs.cpp) ---
  // The statement date typed on `row` of the date dialog's `box` until it
  // is a valid date, or Esc or Ctrl+C.
  EntryAnswer AskStatementDate(Rect box, int row, std::string_view initial,
                               std::string_view currentDate);

  // --- keys (ui_entry.cpp) ---
  // The one key read of every screen: Ctrl+C asked for at an earlier
  // screen comes first, then the console's next key.
  Key ReadKeyOrStop(int timeoutMs = -1);
  // Next key, skipping resize events; clears a status-line alert.
  Key NextKey(int timeoutMs = -1);
  // A screen that only waits for a key ("Press any key"): Ctrl+C there asks
  // for the emergency stop.
  void WaitForKey();

  Console& console_;
  UiColours colours_;
  Colour text_{7, 0};
  std::string program_, version_, company_, client_, date_;
  std::string statusAlert_;
  bool alertIsError_ = false;

  int row_ = 0, col_ = 0;
  Rect region_ = WorkArea();
  bool inArea_ = false;
  int currentArea_ = 0;

  std::map<int, std::string> menu_;
  int menuSelected_ = 0;
  std::string subTitle_;
  std::map<int, std::string> subItems_;
  int subSelected_ = 0;
  std::vector<Window> windows_;
  std::vector<Area> areas_;
  std::string lastSearch_;
  int pickRow_ = -1;     // the highlighted row of a window's list
  std::string offered_;  // the next entry field's initial text
  bool stopAsked_ = false;
};

}  // namespace kp::platform
