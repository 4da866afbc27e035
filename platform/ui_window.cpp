// Message windows, message areas and the boxes that show a text and wait.
#include "platform/ui.h"

#include <algorithm>
#include <chrono>

#include "platform/ui_text.h"

namespace kp::platform {

using ui_text::Len;

namespace {

// The parts are views into `text`, so the caller's string must outlive them. There is one part
// more than there are bars: "a||b" gives "a", "" and "b", and an empty text gives one empty part.
std::vector<std::string_view> SplitBars(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto bar = text.find('|', start);
    parts.push_back(
        text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return parts;
}

}  // namespace

// --- windows and areas ---------------------------------------------------------

void Ui::OpenWindow(std::string_view title, int lines) {
  // A count of 1 or less opens 9 rows, and anything above 19 is held at 19.
  const int height = std::clamp(lines > 1 ? lines : 9, 1, 19);
  const Rect box = CentredBox(height + 2, 72);
  Window w;
  // Saved before anything is drawn. The saved cells reach one row below and two columns right of
  // the box, so that strip is put back on closing too.
  w.under = SaveCells(console_, {box.top, box.left, box.bottom + 1, box.right + 2});
  w.inside = {box.top + 1, box.left + 2, box.bottom - 1, box.right - 2};
  // Each window keeps the region and cursor it was opened from, so nested windows unwind one level
  // at a time.
  w.previousRegion = region_;
  w.previousRow = row_;
  w.previousCol = col_;
  w.previousInArea = inArea_;
  DrawBox(box, true, title, true);
  region_ = w.inside;
  inArea_ = false;
  row_ = w.inside.top;
  col_ = w.inside.left;
  text_ = colours_.normal;
  windows_.push_back(std::move(w));
}

// Takes the newest window first, as its saved cells show the screen with the older windows still
// on it. With no window open, only the text colour is reset.
void Ui::CloseWindow() {
  if (!windows_.empty()) {
    Window w = std::move(windows_.back());
    windows_.pop_back();
    RestoreCells(console_, w.under);
    region_ = w.previousRegion;
    row_ = w.previousRow;
    col_ = w.previousCol;
    inArea_ = w.previousInArea;
  }
  text_ = colours_.normal;
}

void Ui::ClearWindow() {
  if (windows_.empty()) {
    ClearWork();
    return;
  }
  const Rect r = windows_.back().inside;
  console_.Fill(r.top, r.left, r.bottom, r.right, colours_.normal.fg, colours_.normal.bg);
  region_ = r;
  inArea_ = false;
  row_ = r.top;
  col_ = r.left;
}

// `row` counts from 0 at the window's top, and everything from there to the window's bottom is
// blanked. In an inside of rows 5 to 13, row 2 is screen row 7 and row 20 is held at 13; the
// result is still the number passed in. With no window the row is a screen row, and nothing is
// blanked.
int Ui::WindowRow(int row) {
  if (windows_.empty()) {
    row_ = std::clamp(row, kWorkTop, kWorkBottom);
    col_ = 0;
    return row;
  }
  const Rect r = windows_.back().inside;
  const int top = std::clamp(r.top + row, r.top, r.bottom);
  console_.Fill(top, r.left, r.bottom, r.right, colours_.normal.fg, colours_.normal.bg);
  region_ = r;
  inArea_ = false;
  row_ = top;
  col_ = r.left;
  return row;
}

int Ui::MessageArea(int topLeft, int bottomRight, std::string_view title) {
  // Corners come packed as row * 100 + column: 510 is row 5, column 10. They may be given in
  // either order.
  int top = topLeft / 100, left = topLeft % 100, bottom = bottomRight / 100,
      right = bottomRight % 100;
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  // The frame goes round the inside; at the screen's edge it takes a row or
  // column of it.
  Rect frame{
      std::clamp(top - 1, kWorkTop, kWorkBottom), std::clamp(left - 2, 0, Console::kCols - 1),
      std::clamp(bottom + 1, kWorkTop, kWorkBottom), std::clamp(right + 2, 0, Console::kCols - 1)};
  // An inside of one row needs a frame of three. The bottom moves down first; where kWorkBottom
  // stops it, the next line moves the top up.
  if (frame.bottom - frame.top < 2) frame.bottom = std::min(frame.top + 2, kWorkBottom);
  if (frame.bottom - frame.top < 2) frame.top = frame.bottom - 2;
  if (frame.right - frame.left < 4) frame.right = std::min(frame.left + 4, Console::kCols - 1);
  DrawBox(frame, false, title, false);
  Area a;
  a.inside = {frame.top + 1, frame.left + 2, frame.bottom - 1, frame.right - 2};
  areas_.push_back(a);
  // Area numbers start at 1, so the new area's number is the count after the push, and lookups
  // subtract 1.
  currentArea_ = static_cast<int>(areas_.size());
  inArea_ = true;
  region_ = a.inside;
  row_ = a.inside.top;
  col_ = a.inside.left;
  return currentArea_;
}

void Ui::AreaNewLine() {
  if (currentArea_ < 1 || currentArea_ > static_cast<int>(areas_.size())) {
    NextLine();
    return;
  }
  Area& a = areas_[static_cast<std::size_t>(currentArea_ - 1)];
  const int height = a.inside.bottom - a.inside.top + 1;
  // Printing may have moved the cursor down since the last call, so the area's line is taken from
  // the cursor while that is inside the area.
  if (row_ >= a.inside.top && row_ <= a.inside.bottom) a.line = row_ - a.inside.top;
  if (a.scrollPending) {
    ScrollUp(a.inside);
    a.scrollPending = false;
  }
  if (a.line + 1 >= height) {
    a.scrollPending = true;
    a.line = height - 1;
  } else {
    ++a.line;
  }
  inArea_ = true;
  region_ = a.inside;
  row_ = a.inside.top + a.line;
  col_ = a.inside.left;
}

// Gives at least one line for each part between bars, so an empty part stays as an empty line.
std::vector<std::string> Ui::Wrap(std::string_view text, int width) {
  std::vector<std::string> out;
  width = std::max(width, 1);
  for (std::string_view part : SplitBars(text)) {
    do {
      if (Len(part) <= width) {
        out.emplace_back(part);
        break;
      }
      // Looks one character past the width, so a blank just after a full line counts as a break:
      // "hello world" at width 5 gives "hello" and "world". A word longer than the width is cut at
      // the width.
      auto cut = part.substr(0, static_cast<std::size_t>(width) + 1).rfind(' ');
      if (cut == std::string_view::npos || cut == 0) cut = static_cast<std::size_t>(width);
      out.emplace_back(part.substr(0, cut));
      part.remove_prefix(cut);
      if (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    } while (!part.empty());
  }
  return out;
}

void Ui::WriteLines(std::string_view text, Rect inside) {
  // Text starts at the cursor; each '|' and each wrap goes to the next line
  // of the region.
  const auto parts = SplitBars(text);
  for (std::size_t p = 0; p < parts.size(); ++p) {
    if (p > 0) NextLine();
    std::string_view part = parts[p];
    while (!part.empty()) {
      const int room = inside.right - col_ + 1;
      if (Len(part) <= room) {
        Print(part);
        break;
      }
      auto cut = room > 0 ? part.substr(0, static_cast<std::size_t>(room) + 1).rfind(' ')
                          : std::string_view::npos;
      // A word that does not fit behind earlier text is tried again on a fresh line, and only one
      // too long for a whole line is cut. With columns 0 to 9 and the cursor at 7, "ledger" moves
      // down whole. NextLine must bring col_ back to the left edge, or this loop would not end.
      if (cut == std::string_view::npos || cut == 0) {
        if (col_ > inside.left) {
          NextLine();
          continue;
        }
        cut = static_cast<std::size_t>(std::max(room, 1));
      }
      Print(part.substr(0, cut));
      part.remove_prefix(cut);
      if (!part.empty() && part.front() == ' ') part.remove_prefix(1);
      NextLine();
    }
  }
}

Rect Ui::BoxFor(const std::vector<std::string>& lines) const {
  int widest = 0;
  for (const auto& l : lines) widest = std::max(widest, Len(l));
  // The 4 rows and 6 columns of margin go with PutLines, which starts two rows down and three
  // columns in; change them together.
  return CentredBox(static_cast<int>(lines.size()) + 4, std::max(widest + 6, 30));
}

void Ui::PutLines(Rect box, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    PutText(box.top + 2 + static_cast<int>(i), box.left + 3, lines[i], colours_.normal,
            box.right - box.left - 5);
  }
}

EntryAnswer Ui::ModalBox(std::string_view title, std::string_view text, bool typed, int width,
                         int seconds) {
  const int maxText = 66;
  std::vector<std::string> lines = Wrap(text, maxText);
  if (lines.empty()) lines.emplace_back();
  if (typed && width <= 0) width = 20;
  width = std::min(width, maxText);
  int widest = Len(title) + 4;
  for (const auto& l : lines) widest = std::max(widest, Len(l));
  // The answer follows the last line, or takes a line of its own when it
  // does not fit there.
  bool fieldOwnLine = false;
  if (typed) {
    // The last line, a blank and the field must fit in 66 columns. With a field of 20, a last line
    // of 40 makes 61 and the field follows it; one of 50 makes 71 and the field moves down.
    const int last = Len(lines.back()) + 1 + width;
    if (last > maxText) {
      fieldOwnLine = true;
      widest = std::max(widest, width);
    } else {
      widest = std::max(widest, last);
    }
  }
  const int height = static_cast<int>(lines.size()) + (fieldOwnLine ? 1 : 0) + 4;
  const Rect box = CentredBox(height, std::max(widest + 6, 30));
  // Covered before the box is drawn and uncovered only after the answer is in, so the screen
  // beneath comes back.
  const Covered covered = Cover(box);
  DrawBox(box, true, title, true);
  PutLines(box, lines);
  EntryAnswer answer;
  if (typed) {
    // With one line and no field row of its own this is box.top + 2, the row where PutLines put
    // the text.
    const int row = box.top + 1 + static_cast<int>(lines.size()) + (fieldOwnLine ? 1 : 0);
    const int col = fieldOwnLine ? box.left + 3 : box.left + 3 + Len(lines.back()) + 1;
    answer = ReadField(row, col, width);
  } else {
    if (seconds <= 0)
      PutCentred(box.bottom, box.left, box.right, " Press ENTER ", colours_.Frame());
    console_.SetCursor(box.bottom, box.left, false);
    answer = WaitInBox(seconds);
  }
  Uncover(covered);
  return answer;
}

EntryAnswer Ui::WaitInBox(int seconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int wait = -1;
    if (seconds > 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // The floor at 0 matters: a deadline passed by a millisecond would otherwise give -1, the
      // value used for a box without a time limit.
      wait = static_cast<int>(std::max<long long>(0, left));
    }
    const Key key = NextKey(wait);
    // Tested before the other keys, so an ending key is reported as such even in a timed box,
    // where any key closes.
    if (const auto ending = EndingAnswer(key)) return *ending;
    // The time is up, ENTER, or any key of a box shown for a time; a box
    // that waits also takes a blank.
    if (key.kind == Key::kNone || key.kind == Key::kEnter || seconds > 0) return {};
    if (key.kind == Key::kChar && key.value == ' ') return {};
    console_.Beep();
  }
}

EntryAnswer Ui::MessageReply(std::string_view text, int seconds, bool typed, int width) {
  return ModalBox("", text, typed, width, typed ? 0 : seconds);
}

EntryAnswer Ui::MessageLines(std::string_view text, bool wait) {
  if (!windows_.empty() || inArea_) {
    const Rect r = region_;
    // After a full row the cursor may stand one past the right edge; limiting the column keeps
    // that from counting as outside the region.
    if (!r.Contains(row_, std::min(col_, r.right))) {
      row_ = r.top;
      col_ = r.left;
    }
    WriteLines(text, r);
    if (!wait) {
      NextLine();
      return {};
    }
    // Leaves a blank between text and entry unless the text ends with one. With fewer than 4
    // columns left, the entry starts on the next line.
    if (!text.empty() && text.back() != ' ') ++col_;
    if (r.right - col_ + 1 < 4) NextLine();
    const int width = std::min(20, region_.right - col_ + 1);
    return ReadField(row_, col_, width);
  }
  if (wait) return ModalBox("", text, true, 12, 0);
  // A box that stays while the program works on.
  const std::vector<std::string> lines = Wrap(text, 66);
  const Rect box = BoxFor(lines);
  DrawBox(box, true, "", true);
  PutLines(box, lines);
  console_.Refresh();
  return {};
}

int Ui::MessagePosition(int area, std::string_view text) {
  if (area >= 1 && area <= static_cast<int>(areas_.size())) {
    const Area& a = areas_[static_cast<std::size_t>(area - 1)];
    // If the cursor is already in this area, the text goes on from there; otherwise it starts at
    // the area's remembered line. An unknown area number leaves the current region in use.
    if (!(inArea_ && currentArea_ == area &&
          a.inside.Contains(row_, std::min(col_, a.inside.right)))) {
      row_ = a.inside.top + a.line;
      col_ = a.inside.left;
    }
    currentArea_ = area;
    inArea_ = true;
    region_ = a.inside;
  }
  if (!text.empty() && text.back() == ';') text.remove_suffix(1);
  WriteLines(text, region_);
  // Packed like MessageArea's corners: row 12, column 5 is 1205.
  return row_ * 100 + col_;
}

}  // namespace kp::platform
