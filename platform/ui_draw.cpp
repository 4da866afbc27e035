// The Ui's drawing: colours, frames and boxes, the title and status bars,
// and printing in the work area with its wrap and scroll.
#include "platform/ui.h"

#include <algorithm>

#include "platform/ui_text.h"

namespace kp::platform {

using ui_text::Fit;
using ui_text::Len;

Ui::Ui(Console& console) : console_(console) {}

// --- colours and the status line ----------------------------------------------

void Ui::SetColours(const ScreenColours& colours) {
  // The mask keeps each colour within 0-15: 23 becomes 7.
  colours_.normal = {colours.normal.fg & 15, colours.normal.bg & 15};
  colours_.highlight = {colours.highlight.fg & 15, colours.highlight.bg & 15};
  text_ = colours_.normal;
}

void Ui::SetStatus(std::string program, std::string version, std::string company,
                   std::string client, std::string date) {
  program_ = std::move(program);
  version_ = std::move(version);
  company_ = std::move(company);
  client_ = std::move(client);
  date_ = std::move(date);
  DrawStatus();
}

void Ui::StatusMessage(std::string_view text) {
  // The message replaces the status line until NextKey gets a key; an empty text brings the normal
  // line back at once.
  statusAlert_ = std::string(text);
  alertIsError_ = false;
  DrawStatus();
}

void Ui::SetTextColour(int fg, int bg) { text_ = {fg & 15, bg & 15}; }
void Ui::HeadingText() { text_ = colours_.highlight; }
void Ui::BodyText() { text_ = colours_.normal; }

// --- drawing helpers ---------------------------------------------------------

void Ui::PutText(int row, int col, std::string_view cp437, Colour c, int maxWidth) {
  // One byte is one screen cell in CP437, so cutting bytes cuts columns. A negative width prints
  // nothing.
  if (maxWidth < Len(cp437))
    cp437 = cp437.substr(0, static_cast<std::size_t>(std::max(0, maxWidth)));
  console_.Put(row, col, cp437, c.fg, c.bg);
}

void Ui::PutCentred(int row, int left, int right, std::string_view cp437, Colour c) {
  const int width = right - left + 1;
  if (Len(cp437) > width) cp437 = cp437.substr(0, static_cast<std::size_t>(width));
  // An odd cell left over goes to the right: 5 characters in 80 columns start at column 37, with
  // 37 blanks before and 38 after.
  PutText(row, left + (width - Len(cp437)) / 2, cp437, c);
}

// The rectangle is clipped first and stored clipped, so RestoreCells walks exactly the cells saved
// here, row by row from the left. A rectangle wholly off the screen gives no cells.
SavedCells SaveCells(const Console& console, Rect r) {
  r.top = std::max(r.top, 0);
  r.left = std::max(r.left, 0);
  r.bottom = std::min(r.bottom, Console::kRows - 1);
  r.right = std::min(r.right, Console::kCols - 1);
  SavedCells s{r, {}};
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int col = r.left; col <= r.right; ++col) s.cells.push_back(console.At(row, col));
  }
  return s;
}

void RestoreCells(Console& console, const SavedCells& s) {
  std::size_t i = 0;
  for (int row = s.rect.top; row <= s.rect.bottom; ++row) {
    // Runs of one colour go out in one Put.
    int col = s.rect.left;
    while (col <= s.rect.right) {
      const Cell first = s.cells[i];
      std::string run;
      // The first cell matches itself, so each run takes at least one cell and the outer loop
      // moves on.
      while (col <= s.rect.right && s.cells[i].fg == first.fg && s.cells[i].bg == first.bg) {
        run.push_back(static_cast<char>(s.cells[i].ch));
        ++i;
        ++col;
      }
      // `col` is already past the run, so its length is taken off to find where the run began.
      console.Put(row, col - Len(run), run, first.fg, first.bg);
    }
  }
}

Ui::Covered Ui::Cover(Rect box) const {
  // One more row and two more columns are saved for the shadow DrawBox adds. The print position is
  // kept with them, so Cover must come before anything is drawn.
  return {SaveCells(console_, {box.top, box.left, box.bottom + 1, box.right + 2}), row_, col_};
}

void Ui::Uncover(const Covered& covered) {
  RestoreCells(console_, covered.under);
  // What is drawn or printed inside the box may move the position; putting it back lets the
  // program's output go on where it was.
  row_ = covered.row;
  col_ = covered.col;
  console_.Refresh();
}

void Ui::DrawBox(Rect r, bool doubleLine, std::string_view title, bool shadow) {
  const Colour frame = colours_.Frame();
  const int width = r.right - r.left + 1;
  // A frame needs two separate corners on each side, so anything under two rows or two columns is
  // not drawn.
  if (width < 2 || r.bottom <= r.top) return;
  const char h = doubleLine ? glyph::kDH : glyph::kH, v = doubleLine ? glyph::kDV : glyph::kV;
  std::string top(static_cast<std::size_t>(width), h), bottom = top;
  top.front() = doubleLine ? glyph::kDTL : glyph::kTL;
  top.back() = doubleLine ? glyph::kDTR : glyph::kTR;
  bottom.front() = doubleLine ? glyph::kDBL : glyph::kBL;
  bottom.back() = doubleLine ? glyph::kDBR : glyph::kBR;
  PutText(r.top, r.left, top, frame);
  for (int row = r.top + 1; row < r.bottom; ++row) {
    PutText(row, r.left, std::string(1, v), frame);
    console_.Fill(row, r.left + 1, row, r.right - 1, colours_.normal.fg, colours_.normal.bg);
    PutText(row, r.right, std::string(1, v), frame);
  }
  PutText(r.bottom, r.left, bottom, frame);
  if (!title.empty()) {
    // Cutting to width - 6 and adding two blanks leaves a corner and at least one line character
    // at each end: a box 20 wide shows up to 14 characters of title.
    const std::string t =
        " " + std::string(title.substr(0, static_cast<std::size_t>(std::max(0, width - 6)))) + " ";
    PutCentred(r.top, r.left, r.right, t, colours_.Bar());
  }
  if (shadow) {
    const Colour sh = colours_.Shadow();
    auto darken = [&](int row, int col) {
      // The shadow stops at the work area's last row, so it does not darken the status line, and
      // at the screen's right edge.
      if (row > kWorkBottom || col >= Console::kCols) return;
      // Only the colours change; the character under the shadow stays readable.
      const Cell c = console_.At(row, col);
      console_.Put(row, col, std::string(1, static_cast<char>(c.ch)), sh.fg, sh.bg);
    };
    // The shadow starts one row down and two columns in. This loop also covers the corner below
    // the right border, so the next one ends at r.right.
    for (int row = r.top + 1; row <= r.bottom + 1; ++row) {
      darken(row, r.right + 1);
      darken(row, r.right + 2);
    }
    for (int col = r.left + 2; col <= r.right; ++col) darken(r.bottom + 1, col);
  }
}

// The tees replace the box's side borders on that row, so this is called after DrawBox, which
// would otherwise fill over the line.
void Ui::DrawSeparator(Rect box, int row) {
  std::string sep(static_cast<std::size_t>(box.right - box.left + 1), glyph::kH);
  sep.front() = glyph::kDLT;
  sep.back() = glyph::kDRT;
  PutText(row, box.left, sep, colours_.Frame());
}

Rect Ui::CentredBox(int height, int width) const {
  // The limits leave room for the shadow: one row under the box and two columns beside it. A width
  // of 100 becomes 76, columns 2 to 77, with the shadow in 78 and 79.
  height = std::min(height, kWorkBottom - kWorkTop);
  width = std::min(width, Console::kCols - 4);
  const int top = kWorkTop + (kWorkBottom - kWorkTop + 1 - height) / 2;
  const int left = (Console::kCols - width) / 2;
  return {top, left, top + height - 1, left + width - 1};
}

void Ui::DrawTitleBar(std::string_view text) {
  const Colour bar = colours_.Bar();
  console_.Fill(0, 0, 0, Console::kCols - 1, bar.fg, bar.bg);
  PutCentred(0, 0, Console::kCols - 1, text, bar);
}

void Ui::DrawStatus() {
  const Colour bar = colours_.Bar();
  // A pending message takes the whole row and hides the program, client and date until it is
  // cleared.
  if (!statusAlert_.empty()) {
    const Colour c = alertIsError_ ? colours_.Alert() : bar;
    console_.Fill(kStatusRow, 0, kStatusRow, Console::kCols - 1, c.fg, c.bg);
    PutCentred(kStatusRow, 0, Console::kCols - 1, statusAlert_, c);
    return;
  }
  std::string left = " " + program_;
  if (!version_.empty()) left += " " + version_;
  std::string right = date_.empty() ? std::string() : "Date " + date_ + " ";
  std::string middle = client_.empty() && company_.empty() ? std::string("No client selected")
                                                           : "Client " + client_ + "  " + company_;
  // The 6 cells are the separator with a blank on each side, one blank before the second
  // separator, and that separator with its blank. With 20 cells on the left and 16 on the right,
  // 38 remain for the client.
  const int room = Console::kCols - Len(left) - Len(right) - 6;
  middle = middle.substr(0, static_cast<std::size_t>(std::max(0, room)));
  std::string line = left + " " + glyph::kSep + " " + middle;
  line = Fit(line, Console::kCols - Len(right) - 2);
  if (!right.empty()) line += std::string(1, glyph::kSep) + " " + right;
  console_.Put(kStatusRow, 0, Fit(line, Console::kCols), bar.fg, bar.bg);
}

// --- the work area -----------------------------------------------------------

void Ui::ClearWork() {
  // With a window open only that window is cleared; the areas and the print position are reset
  // here only when there is none.
  if (!windows_.empty()) {
    ClearWindow();
    return;
  }
  console_.Fill(kWorkTop, 0, kWorkBottom, Console::kCols - 1, colours_.normal.fg,
                colours_.normal.bg);
  areas_.clear();
  inArea_ = false;
  currentArea_ = 0;
  region_ = WorkArea();
  row_ = kWorkTop;
  col_ = 0;
  DrawStatus();
}

void Ui::Title(std::string_view title) {
  // Must come before ClearWork, which would otherwise clear just the open window and leave the
  // rest of the screen.
  windows_.clear();
  ClearWork();
  DrawTitleBar(title);
  row_ = 2;
  col_ = 0;
}

void Ui::Locate(int row, int col) {
  row_ = std::clamp(row, 0, Console::kRows - 1);
  col_ = std::clamp(col, 0, Console::kCols - 1);
  // Placing the cursor outside an open area leaves it: what follows is the
  // program's own layout.
  if (inArea_ && !region_.Contains(row_, col_)) {
    inArea_ = false;
    // Output falls back to the innermost open window, the last in the list, or to the whole work
    // area.
    region_ = windows_.empty() ? WorkArea() : windows_.back().inside;
  }
}

void Ui::ScrollUp(Rect r) {
  // Going from the top down, each row is read before the next step overwrites it.
  for (int row = r.top; row < r.bottom; ++row) {
    SavedCells line = SaveCells(console_, {row + 1, r.left, row + 1, r.right});
    // The saved row is pointed one row up, so RestoreCells writes it there.
    line.rect.top = line.rect.bottom = row;
    RestoreCells(console_, line);
  }
  console_.Fill(r.bottom, r.left, r.bottom, r.right, colours_.normal.fg, colours_.normal.bg);
}

// Carries out a scroll the current area still owes, just before Print puts a character in it;
// until then the area's top line stays visible. currentArea_ counts from 1.
void Ui::FlushAreaScroll() {
  if (!inArea_ || currentArea_ < 1 || currentArea_ > static_cast<int>(areas_.size())) return;
  Area& a = areas_[static_cast<std::size_t>(currentArea_ - 1)];
  if (!a.scrollPending || !a.inside.Contains(row_, col_)) return;
  ScrollUp(a.inside);
  a.scrollPending = false;
}

void Ui::NextLine() {
  // The right edge is left out on purpose: after a full line col_ is region_.right + 1, and that
  // position must still count as inside for the wrap to stay in the region.
  const bool inside = row_ >= region_.top && row_ <= region_.bottom && col_ >= region_.left;
  if (inside && inArea_ && currentArea_ >= 1 && currentArea_ <= static_cast<int>(areas_.size())) {
    AreaNewLine();
    return;
  }
  if (inside) {
    col_ = region_.left;
    if (row_ >= region_.bottom) {
      // On the region's last row the text moves up and row_ stays.
      ScrollUp(region_);
    } else {
      ++row_;
    }
    return;
  }
  col_ = 0;
  if (row_ >= kWorkBottom) {
    // Outside the region the whole work area scrolls, and a position below it is pulled back, so
    // the status row is not scrolled away.
    row_ = kWorkBottom;
    ScrollUp(WorkArea());
  } else {
    ++row_;
  }
}

void Ui::NewLine() {
  if (inArea_) {
    AreaNewLine();
  } else {
    NextLine();
  }
}

void Ui::Print(std::string_view cp437) {
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const char c = cp437[i];
    // Worked out again for each character, because a line end or wrap can move the position in or
    // out of the region.
    const bool inside = row_ >= region_.top && row_ <= region_.bottom && col_ >= region_.left;
    const int left = inside ? region_.left : 0;
    const int right = inside ? region_.right : Console::kCols - 1;
    if (c == '\r') {
      // On the screen a carriage return alone also starts a new line.
      if (i + 1 < cp437.size() && cp437[i + 1] == '\n') ++i;
      NextLine();
    } else if (c == '\n') {
      NextLine();
    } else if (c == '\a') {
      console_.Beep();
    } else if (c == '\b') {
      // Moves back without erasing, and stops at the left edge.
      if (col_ > left) --col_;
    } else if (c == '\t') {
      // Tab stops are every 8 screen columns, not counted from the region's edge: column 10 goes
      // to 16. The blanks stop at the right edge and do not wrap.
      const int next = (col_ / 8 + 1) * 8;
      while (col_ < next && col_ <= right) PutText(row_, col_++, " ", text_);
    } else {
      // The wrap waits for the next character, so a line of full width
      // followed by a line end gives no empty line.
      if (col_ > right) NextLine();
      // Comes after the wrap, since the check needs the position where the character will land.
      FlushAreaScroll();
      PutText(row_, col_, std::string_view(&c, 1), text_);
      ++col_;
    }
  }
}

}  // namespace kp::platform
