#include "platform/ui.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

#include "platform/ui_text.h"

namespace kp::platform {
namespace {

// CP437 line characters.
constexpr char kH = '\xC4', kV = '\xB3', kTL = '\xDA', kTR = '\xBF', kBL = '\xC0', kBR = '\xD9';
constexpr char kDH = '\xCD', kDV = '\xBA', kDTL = '\xC9', kDTR = '\xBB', kDBL = '\xC8', kDBR = '\xBC';
constexpr char kDLT = '\xC7', kDRT = '\xB6';  // double vertical with a single tee
constexpr char kSep = '\xB3';
constexpr std::string_view kUpDown = "\x18\x19";

using ui_text::Fit;
using ui_text::Len;
using ui_text::StartsWithNoCase;
using ui_text::Upper;
using ui_text::UpperText;

// What F1..F10 stand for in a reply.
std::string FunctionText(int n) {
  if (n < 1 || n > static_cast<int>(kFunctionKeyChars.size())) return {};
  return std::string(1, kFunctionKeyChars[static_cast<std::size_t>(n - 1)]);
}

std::vector<std::string_view> SplitBars(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto bar = text.find('|', start);
    parts.push_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return parts;
}

}  // namespace

Ui::Ui(Console& console) : console_(console) {}

// --- colours ---------------------------------------------------------------

Ui::Colour Ui::Bar() const {
  const int bg = normal_.bg == 7 ? 1 : 7;
  return {bg == 7 ? 0 : 15, bg};
}

Ui::Colour Ui::Selected() const { return Bar(); }

Ui::Colour Ui::FieldColour() const { return normal_.bg == 1 ? Colour{0, 3} : Colour{15, 1}; }

void Ui::SetColours(const ScreenColours& colours) {
  normal_ = {colours.normal.fg & 15, colours.normal.bg & 15};
  highlight_ = {colours.highlight.fg & 15, colours.highlight.bg & 15};
  text_ = normal_;
}

void Ui::SetStatus(std::string program, std::string version, std::string company, std::string client,
                   std::string date) {
  program_ = std::move(program);
  version_ = std::move(version);
  company_ = std::move(company);
  client_ = std::move(client);
  date_ = std::move(date);
  DrawStatus();
}

void Ui::StatusMessage(std::string_view text) {
  statusAlert_ = std::string(text);
  alertIsError_ = false;
  DrawStatus();
}

void Ui::SetTextColour(int fg, int bg) { text_ = {fg & 15, bg & 15}; }
void Ui::HeadingText() { text_ = highlight_; }
void Ui::BodyText() { text_ = normal_; }

// --- drawing helpers ---------------------------------------------------------

void Ui::PutText(int row, int col, std::string_view cp437, Colour c, int maxWidth) {
  if (maxWidth < Len(cp437)) cp437 = cp437.substr(0, static_cast<std::size_t>(std::max(0, maxWidth)));
  console_.Put(row, col, cp437, c.fg, c.bg);
}

void Ui::PutCentred(int row, int left, int right, std::string_view cp437, Colour c) {
  const int width = right - left + 1;
  if (Len(cp437) > width) cp437 = cp437.substr(0, static_cast<std::size_t>(width));
  PutText(row, left + (width - Len(cp437)) / 2, cp437, c);
}

Ui::Saved Ui::Save(Rect r) const {
  r.top = std::max(r.top, 0);
  r.left = std::max(r.left, 0);
  r.bottom = std::min(r.bottom, Console::kRows - 1);
  r.right = std::min(r.right, Console::kCols - 1);
  Saved s{r, {}};
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int col = r.left; col <= r.right; ++col) s.cells.push_back(console_.At(row, col));
  }
  return s;
}

void Ui::Restore(const Saved& s) {
  std::size_t i = 0;
  for (int row = s.rect.top; row <= s.rect.bottom; ++row) {
    // Runs of one colour go out in one Put.
    int col = s.rect.left;
    while (col <= s.rect.right) {
      const Cell first = s.cells[i];
      std::string run;
      while (col <= s.rect.right && s.cells[i].fg == first.fg && s.cells[i].bg == first.bg) {
        run.push_back(static_cast<char>(s.cells[i].ch));
        ++i;
        ++col;
      }
      console_.Put(row, col - Len(run), run, first.fg, first.bg);
    }
  }
}

void Ui::DrawBox(Rect r, bool doubleLine, std::string_view title, bool shadow) {
  const Colour frame = Frame();
  const int width = r.right - r.left + 1;
  if (width < 2 || r.bottom <= r.top) return;
  const char h = doubleLine ? kDH : kH, v = doubleLine ? kDV : kV;
  std::string top(static_cast<std::size_t>(width), h), bottom = top;
  top.front() = doubleLine ? kDTL : kTL;
  top.back() = doubleLine ? kDTR : kTR;
  bottom.front() = doubleLine ? kDBL : kBL;
  bottom.back() = doubleLine ? kDBR : kBR;
  PutText(r.top, r.left, top, frame);
  for (int row = r.top + 1; row < r.bottom; ++row) {
    PutText(row, r.left, std::string(1, v), frame);
    console_.Fill(row, r.left + 1, row, r.right - 1, normal_.fg, normal_.bg);
    PutText(row, r.right, std::string(1, v), frame);
  }
  PutText(r.bottom, r.left, bottom, frame);
  if (!title.empty()) {
    const std::string t = " " + std::string(title.substr(0, static_cast<std::size_t>(std::max(0, width - 6)))) + " ";
    PutCentred(r.top, r.left, r.right, t, {Bar().fg, Bar().bg});
  }
  if (shadow) {
    const Colour sh = Shadow();
    auto darken = [&](int row, int col) {
      if (row > kWorkBottom || col >= Console::kCols) return;
      const Cell c = console_.At(row, col);
      console_.Put(row, col, std::string(1, static_cast<char>(c.ch)), sh.fg, sh.bg);
    };
    for (int row = r.top + 1; row <= r.bottom + 1; ++row) {
      darken(row, r.right + 1);
      darken(row, r.right + 2);
    }
    for (int col = r.left + 2; col <= r.right; ++col) darken(r.bottom + 1, col);
  }
}

Ui::Rect Ui::CentredBox(int height, int width) const {
  height = std::min(height, kWorkBottom - kWorkTop);
  width = std::min(width, Console::kCols - 4);
  const int top = kWorkTop + (kWorkBottom - kWorkTop + 1 - height) / 2;
  const int left = (Console::kCols - width) / 2;
  return {top, left, top + height - 1, left + width - 1};
}

void Ui::DrawTitleBar(std::string_view text) {
  const Colour bar = Bar();
  console_.Fill(0, 0, 0, Console::kCols - 1, bar.fg, bar.bg);
  PutCentred(0, 0, Console::kCols - 1, text, bar);
}

void Ui::DrawStatus() {
  const Colour bar = Bar();
  if (!statusAlert_.empty()) {
    const Colour c = alertIsError_ ? Alert() : bar;
    console_.Fill(kStatusRow, 0, kStatusRow, Console::kCols - 1, c.fg, c.bg);
    PutCentred(kStatusRow, 0, Console::kCols - 1, statusAlert_, c);
    return;
  }
  std::string left = " " + program_;
  if (!version_.empty()) left += " " + version_;
  std::string right = date_.empty() ? std::string() : "Date " + date_ + " ";
  std::string middle = client_.empty() && company_.empty() ? std::string("No client selected")
                                                           : "Client " + client_ + "  " + company_;
  const int room = Console::kCols - Len(left) - Len(right) - 6;
  middle = middle.substr(0, static_cast<std::size_t>(std::max(0, room)));
  std::string line = left + " " + kSep + " " + middle;
  line = Fit(line, Console::kCols - Len(right) - 2);
  if (!right.empty()) line += std::string(1, kSep) + " " + right;
  console_.Put(kStatusRow, 0, Fit(line, Console::kCols), bar.fg, bar.bg);
}

// --- the work area -----------------------------------------------------------

void Ui::ClearWork() {
  if (!windows_.empty()) {
    ClearWindow();
    return;
  }
  console_.Fill(kWorkTop, 0, kWorkBottom, Console::kCols - 1, normal_.fg, normal_.bg);
  areas_.clear();
  inArea_ = false;
  currentArea_ = 0;
  region_ = WorkArea();
  row_ = kWorkTop;
  col_ = 0;
  DrawStatus();
}

void Ui::Title(std::string_view title) {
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
    region_ = windows_.empty() ? WorkArea() : windows_.back().inside;
  }
}

void Ui::ScrollUp(Rect r) {
  for (int row = r.top; row < r.bottom; ++row) {
    Saved line = Save({row + 1, r.left, row + 1, r.right});
    line.rect.top = line.rect.bottom = row;
    Restore(line);
  }
  console_.Fill(r.bottom, r.left, r.bottom, r.right, normal_.fg, normal_.bg);
}

void Ui::FlushAreaScroll() {
  if (!inArea_ || currentArea_ < 1 || currentArea_ > static_cast<int>(areas_.size())) return;
  Area& a = areas_[static_cast<std::size_t>(currentArea_ - 1)];
  if (!a.scrollPending || !a.inside.Contains(row_, col_)) return;
  ScrollUp(a.inside);
  a.scrollPending = false;
}

void Ui::Newline() {
  const bool inside = row_ >= region_.top && row_ <= region_.bottom && col_ >= region_.left;
  if (inside && inArea_ && currentArea_ >= 1 && currentArea_ <= static_cast<int>(areas_.size())) {
    AreaNewLine();
    return;
  }
  if (inside) {
    col_ = region_.left;
    if (row_ >= region_.bottom) {
      ScrollUp(region_);
    } else {
      ++row_;
    }
    return;
  }
  col_ = 0;
  if (row_ >= kWorkBottom) {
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
    Newline();
  }
}

void Ui::Print(std::string_view cp437) {
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const char c = cp437[i];
    const bool inside = row_ >= region_.top && row_ <= region_.bottom && col_ >= region_.left;
    const int left = inside ? region_.left : 0;
    const int right = inside ? region_.right : Console::kCols - 1;
    if (c == '\r') {
      // On the screen a carriage return alone also starts a new line.
      if (i + 1 < cp437.size() && cp437[i + 1] == '\n') ++i;
      Newline();
    } else if (c == '\n') {
      Newline();
    } else if (c == '\a') {
      console_.Beep();
    } else if (c == '\b') {
      if (col_ > left) --col_;
    } else if (c == '\t') {
      const int next = (col_ / 8 + 1) * 8;
      while (col_ < next && col_ <= right) PutText(row_, col_++, " ", text_);
    } else {
      // The wrap waits for the next character, so a line of full width
      // followed by a line end gives no empty line.
      if (col_ > right) Newline();
      FlushAreaScroll();
      PutText(row_, col_, std::string_view(&c, 1), text_);
      ++col_;
    }
  }
}

// --- menus ---------------------------------------------------------------------

void Ui::DefineMenuLine(int option, std::string label) {
  if (option > 0) menu_[option] = std::move(label);
}

void Ui::ClearMenu() {
  menu_.clear();
  menuSelected_ = 0;
}

// The menu box: columns of at most 16 options, centred below the title bar.
Ui::Rect Ui::MenuBox(int& columns) const {
  const int n = static_cast<int>(menu_.size());
  columns = std::max(1, (n + 15) / 16);
  const int perColumn = n == 0 ? 0 : (n + columns - 1) / columns;
  int widest = 0;
  for (const auto& [number, label] : menu_) widest = std::max(widest, Len(label));
  const int inner = std::clamp(columns * (widest + 8), 46, Console::kCols - 6);
  const int height = perColumn + 6;
  const int top = 1 + (kWorkBottom - height) / 2;
  const int left = (Console::kCols - inner - 2) / 2;
  return {top, left, top + height - 1, left + inner + 1};
}

void Ui::DrawSeparator(Rect box, int row) {
  std::string sep(static_cast<std::size_t>(box.right - box.left + 1), kH);
  sep.front() = kDLT;
  sep.back() = kDRT;
  PutText(row, box.left, sep, Frame());
}

void Ui::ShowMenu() {
  windows_.clear();
  ClearWork();
  const Colour bar = Bar();
  console_.Fill(0, 0, 0, Console::kCols - 1, bar.fg, bar.bg);
  PutText(0, 1, "Kestrovan Plus", bar);
  PutCentred(0, 0, Console::kCols - 1, program_, bar);
  if (!version_.empty()) {
    const std::string v = "Version " + version_;
    PutText(0, Console::kCols - 1 - Len(v), v, bar);
  }

  int columns = 1;
  const Rect box = MenuBox(columns);
  DrawBox(box, true, "Menu", true);
  DrawSeparator(box, box.bottom - 2);
  PutText(box.bottom - 1, box.left + 2, "Your choice:", normal_);
  const std::string hint = "Type the option number, or move with " + std::string(kUpDown) + " and press ENTER";
  PutCentred(kWorkBottom, 0, Console::kCols - 1, hint, normal_);

  std::vector<Choice> items;
  for (const auto& [n, label] : menu_) items.push_back({label, true});
  menuSelected_ = std::clamp(menuSelected_, 0, std::max(0, static_cast<int>(items.size()) - 1));
  DrawChoices(items, menuSelected_, box, box.top + 2, columns, (box.right - box.left - 3) / columns);
  DrawStatus();
}

void Ui::DrawChoices(const std::vector<Choice>& items, int selected, Rect box, int firstRow, int columns,
                     int columnWidth) {
  const int n = static_cast<int>(items.size());
  const int perColumn = n == 0 ? 1 : (n + columns - 1) / columns;
  const int numberWidth = n >= 10 ? 2 : 1;
  for (int i = 0; i < n; ++i) {
    const int row = firstRow + i % perColumn;
    const int col = box.left + 2 + (i / perColumn) * columnWidth;
    char number[24];
    std::snprintf(number, sizeof number, " %*d ", numberWidth, i + 1);
    const std::string label = Fit(" " + items[static_cast<std::size_t>(i)].label + " ",
                                  columnWidth - Len(number) - 1);
    if (i == selected) {
      PutText(row, col, std::string(number) + label, Selected());
    } else {
      const bool on = items[static_cast<std::size_t>(i)].enabled;
      PutText(row, col, number, on ? highlight_ : Colour{8, normal_.bg});
      PutText(row, col + Len(number), label, on ? normal_ : Colour{8, normal_.bg});
    }
  }
}

Ui::Pick Ui::PickFrom(const std::vector<Choice>& items, int& selected, Rect box, int firstRow, int columns,
                      std::string_view prompt, bool enterAloneReturns) {
  const int n = static_cast<int>(items.size());
  const int perColumn = n == 0 ? 1 : (n + columns - 1) / columns;
  const int columnWidth = columns > 1 ? (box.right - box.left - 3) / columns : box.right - box.left - 3;
  auto enabled = [&](int i) { return i >= 0 && i < n && items[static_cast<std::size_t>(i)].enabled; };
  auto step = [&](int from, int by) {
    for (int k = 1; k <= n; ++k) {
      const int i = ((from + by * k) % n + n) % n;
      if (enabled(i)) return i;
    }
    return from;
  };
  if (n > 0 && !enabled(selected)) selected = step(std::clamp(selected, 0, n - 1), 1);
  std::string typed;
  const int promptRow = box.bottom - 1;
  const int fieldCol = box.left + 3 + Len(prompt);
  bool moved = !enterAloneReturns;
  for (;;) {
    DrawChoices(items, moved ? selected : -1, box, firstRow, columns, columnWidth);
    if (!prompt.empty()) {
      PutText(promptRow, box.left + 2, prompt, normal_);
      PutText(promptRow, fieldCol, Fit(typed, 3), FieldColour());
      console_.SetCursor(promptRow, fieldCol + Len(typed), true);
    } else {
      console_.SetCursor(promptRow, box.left + 2, false);
    }
    const Key key = NextKey();
    const bool arrow = key.kind == Key::kUp || key.kind == Key::kDown || key.kind == Key::kTab ||
                       key.kind == Key::kHome || key.kind == Key::kEnd || key.kind == Key::kPageUp ||
                       key.kind == Key::kPageDown || key.kind == Key::kLeft || key.kind == Key::kRight;
    if (arrow) moved = true;  // from the item lit last time
    switch (key.kind) {
      case Key::kChar: {
        const char c = static_cast<char>(key.value);
        if (c < '0' || c > '9' || typed.size() >= 2) {
          console_.Beep();
          break;
        }
        typed.push_back(c);
        const int value = std::stoi(typed);
        if (!enabled(value - 1)) {
          console_.Beep();
          typed.clear();
          break;
        }
        selected = value - 1;
        // A longer number could still follow only when some item has one.
        if (value * 10 > n) {
          console_.SetCursor(promptRow, fieldCol, false);
          DrawChoices(items, selected, box, firstRow, columns, columnWidth);
          return {PickEnd::kChosen, selected};
        }
        break;
      }
      case Key::kBackspace:
        if (typed.empty()) console_.Beep();
        else typed.pop_back();
        break;
      case Key::kUp: typed.clear(); if (n > 0) selected = step(selected, -1); break;
      case Key::kDown:
      case Key::kTab: typed.clear(); if (n > 0) selected = step(selected, 1); break;
      case Key::kHome:
      case Key::kPageUp: typed.clear(); if (n > 0) selected = step(n - 1, 1); break;
      case Key::kEnd:
      case Key::kPageDown: typed.clear(); if (n > 0) selected = step(0, -1); break;
      case Key::kLeft:
        typed.clear();
        if (enabled(selected - perColumn)) selected -= perColumn;
        break;
      case Key::kRight:
        typed.clear();
        if (enabled(selected + perColumn)) selected += perColumn;
        break;
      case Key::kEnter:
        console_.SetCursor(promptRow, fieldCol, false);
        if (!typed.empty()) return {PickEnd::kChosen, std::stoi(typed) - 1};
        if (n == 0 || !moved) return {PickEnd::kChosen, -1};
        if (enabled(selected)) return {PickEnd::kChosen, selected};
        console_.Beep();
        break;
      case Key::kEsc: console_.SetCursor(promptRow, fieldCol, false); return {PickEnd::kEscape, 0};
      case Key::kCtrlC: console_.SetCursor(promptRow, fieldCol, false); return {PickEnd::kCtrlC, 0};
      case Key::kFunction: console_.SetCursor(promptRow, fieldCol, false); return {PickEnd::kFunction, key.value};
      default: console_.Beep(); break;
    }
  }
}

// What a pick in a menu or sub-menu gives back: the chosen option's number,
// Esc, Ctrl+C, or a function key's key-set character (key class 6).
MenuAnswer Ui::AnswerOf(const Pick& p, const std::vector<int>& numbers) {
  MenuAnswer a;
  switch (p.end) {
    case PickEnd::kChosen:
      if (p.index >= 0) a.text = std::to_string(numbers[static_cast<std::size_t>(p.index)]);
      break;
    case PickEnd::kEscape: a.escape = true; break;
    case PickEnd::kCtrlC: a.text = std::string(1, '\x03'); break;
    case PickEnd::kFunction:
      a.text = FunctionText(p.index);
      a.keyClass = 6;
      break;
  }
  return a;
}

MenuAnswer Ui::ReadMenuChoice() {
  std::vector<Choice> items;
  std::vector<int> numbers;
  for (const auto& [n, label] : menu_) {
    items.push_back({label, true});
    numbers.push_back(n);
  }
  int columns = 1;
  const Rect box = MenuBox(columns);
  const Pick p = PickFrom(items, menuSelected_, box, box.top + 2, columns, "Your choice:");
  console_.Refresh();
  return AnswerOf(p, numbers);
}

void Ui::SubMenuTitle(std::string title) {
  subTitle_ = std::move(title);
  subItems_.clear();
  subSelected_ = 0;
}

void Ui::SubMenuItem(int n, std::string item) {
  if (n >= 1 && n <= 15) subItems_[n] = std::move(item);
}

MenuAnswer Ui::ShowSubMenu() {
  std::vector<Choice> items;
  std::vector<int> numbers;
  int widest = Len(subTitle_);
  for (const auto& [n, item] : subItems_) {
    items.push_back({item, true});
    numbers.push_back(n);
    widest = std::max(widest, Len(item) + 6);
  }
  const int count = static_cast<int>(items.size());
  const Rect box = CentredBox(count + 7, std::max(widest + 6, 40));
  const Saved under = Save({box.top, box.left, box.bottom + 1, box.right + 2});
  DrawBox(box, true, "", true);
  PutCentred(box.top + 1, box.left + 1, box.right - 1, subTitle_, highlight_);
  DrawSeparator(box, box.top + 2);
  DrawSeparator(box, box.bottom - 2);
  const Pick p = PickFrom(items, subSelected_, box, box.top + 3, 1, "Your choice:", true);
  Restore(under);
  console_.Refresh();
  return AnswerOf(p, numbers);
}

// --- windows and areas ---------------------------------------------------------

void Ui::OpenWindow(std::string_view title, int lines) {
  const int height = std::clamp(lines > 1 ? lines : 9, 1, 19);
  const Rect box = CentredBox(height + 2, 72);
  Window w;
  w.under = Save({box.top, box.left, box.bottom + 1, box.right + 2});
  w.inside = {box.top + 1, box.left + 2, box.bottom - 1, box.right - 2};
  w.previousRegion = region_;
  w.previousRow = row_;
  w.previousCol = col_;
  w.previousInArea = inArea_;
  DrawBox(box, true, title, true);
  region_ = w.inside;
  inArea_ = false;
  row_ = w.inside.top;
  col_ = w.inside.left;
  text_ = normal_;
  windows_.push_back(std::move(w));
}

void Ui::CloseWindow() {
  if (!windows_.empty()) {
    Window w = std::move(windows_.back());
    windows_.pop_back();
    Restore(w.under);
    region_ = w.previousRegion;
    row_ = w.previousRow;
    col_ = w.previousCol;
    inArea_ = w.previousInArea;
  }
  text_ = normal_;
}

void Ui::ClearWindow() {
  if (windows_.empty()) {
    ClearWork();
    return;
  }
  const Rect r = windows_.back().inside;
  console_.Fill(r.top, r.left, r.bottom, r.right, normal_.fg, normal_.bg);
  region_ = r;
  inArea_ = false;
  row_ = r.top;
  col_ = r.left;
}

int Ui::WindowRow(int row) {
  if (windows_.empty()) {
    row_ = std::clamp(row, kWorkTop, kWorkBottom);
    col_ = 0;
    return row;
  }
  const Rect r = windows_.back().inside;
  const int top = std::clamp(r.top + row, r.top, r.bottom);
  console_.Fill(top, r.left, r.bottom, r.right, normal_.fg, normal_.bg);
  region_ = r;
  inArea_ = false;
  row_ = top;
  col_ = r.left;
  return row;
}

int Ui::MessageArea(int topLeft, int bottomRight, std::string_view title) {
  int top = topLeft / 100, left = topLeft % 100, bottom = bottomRight / 100, right = bottomRight % 100;
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  // The frame goes round the inside; at the screen's edge it takes a row or
  // column of it.
  Rect frame{std::clamp(top - 1, kWorkTop, kWorkBottom), std::clamp(left - 2, 0, Console::kCols - 1),
             std::clamp(bottom + 1, kWorkTop, kWorkBottom), std::clamp(right + 2, 0, Console::kCols - 1)};
  if (frame.bottom - frame.top < 2) frame.bottom = std::min(frame.top + 2, kWorkBottom);
  if (frame.bottom - frame.top < 2) frame.top = frame.bottom - 2;
  if (frame.right - frame.left < 4) frame.right = std::min(frame.left + 4, Console::kCols - 1);
  DrawBox(frame, false, title, false);
  Area a;
  a.inside = {frame.top + 1, frame.left + 2, frame.bottom - 1, frame.right - 2};
  areas_.push_back(a);
  currentArea_ = static_cast<int>(areas_.size());
  inArea_ = true;
  region_ = a.inside;
  row_ = a.inside.top;
  col_ = a.inside.left;
  return currentArea_;
}

void Ui::AreaNewLine() {
  if (currentArea_ < 1 || currentArea_ > static_cast<int>(areas_.size())) {
    Newline();
    return;
  }
  Area& a = areas_[static_cast<std::size_t>(currentArea_ - 1)];
  const int height = a.inside.bottom - a.inside.top + 1;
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

std::vector<std::string> Ui::Wrap(std::string_view text, int width) const {
  std::vector<std::string> out;
  width = std::max(width, 1);
  for (std::string_view part : SplitBars(text)) {
    do {
      if (Len(part) <= width) {
        out.emplace_back(part);
        break;
      }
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
    if (p > 0) Newline();
    std::string_view part = parts[p];
    while (!part.empty()) {
      const int room = inside.right - col_ + 1;
      if (Len(part) <= room) {
        Print(part);
        break;
      }
      auto cut = room > 0 ? part.substr(0, static_cast<std::size_t>(room) + 1).rfind(' ') : std::string_view::npos;
      if (cut == std::string_view::npos || cut == 0) {
        if (col_ > inside.left) {
          Newline();
          continue;
        }
        cut = static_cast<std::size_t>(std::max(room, 1));
      }
      Print(part.substr(0, cut));
      part.remove_prefix(cut);
      if (!part.empty() && part.front() == ' ') part.remove_prefix(1);
      Newline();
    }
  }
}

EntryAnswer Ui::ModalBox(std::string_view title, std::string_view text, bool typed, int width, int seconds) {
  const int maxText = 66;
  std::vector<std::string> lines = Wrap(text, maxText);
  if (lines.empty()) lines.emplace_back();
  if (typed && width <= 0) width = 20;
  width = std::min(width, maxText);
  int widest = Len(title) + 4;
  for (const auto& l : lines) widest = std::max(widest, Len(l));
  bool fieldOwnLine = false;
  if (typed) {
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
  const Saved under = Save({box.top, box.left, box.bottom + 1, box.right + 2});
  const int savedRow = row_, savedCol = col_;
  DrawBox(box, true, title, true);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    PutText(box.top + 2 + static_cast<int>(i), box.left + 3, lines[i], normal_, box.right - box.left - 5);
  }
  EntryAnswer answer;
  if (typed) {
    const int row = box.top + 1 + static_cast<int>(lines.size()) + (fieldOwnLine ? 1 : 0);
    const int col = fieldOwnLine ? box.left + 3 : box.left + 3 + Len(lines.back()) + 1;
    answer = ReadField(row, col, width);
  } else {
    const std::string hint = seconds > 0 ? "" : " Press ENTER ";
    if (!hint.empty()) PutCentred(box.bottom, box.left, box.right, hint, Frame());
    console_.SetCursor(box.bottom, box.left, false);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    for (bool done = false; !done;) {
      int wait = -1;
      if (seconds > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        wait = static_cast<int>(std::max<long long>(0, left));
      }
      const Key key = NextKey(wait);
      done = true;
      switch (key.kind) {
        case Key::kNone: break;  // the time is up
        case Key::kEsc: answer.escape = true; break;
        case Key::kCtrlC: answer.ctrlC = true; answer.text = std::string(1, '\x03'); break;
        case Key::kFunction:
          answer.text = FunctionText(key.value);
          break;
        case Key::kEnter: break;
        default:
          if (seconds <= 0 && !(key.kind == Key::kChar && key.value == ' ')) {
            console_.Beep();
            done = false;
          }
          break;
      }
    }
  }
  Restore(under);
  row_ = savedRow;
  col_ = savedCol;
  console_.Refresh();
  return answer;
}

EntryAnswer Ui::MessageReply(std::string_view text, int seconds, bool typed, int width) {
  return ModalBox("", text, typed, width, typed ? 0 : seconds);
}

EntryAnswer Ui::MessageLines(std::string_view text, bool wait) {
  if (!windows_.empty() || inArea_) {
    const Rect r = region_;
    if (!r.Contains(row_, std::min(col_, r.right))) {
      row_ = r.top;
      col_ = r.left;
    }
    WriteLines(text, r);
    if (!wait) {
      Newline();
      return {};
    }
    if (!text.empty() && text.back() != ' ') ++col_;
    if (r.right - col_ + 1 < 4) Newline();
    const int width = std::min(20, region_.right - col_ + 1);
    return ReadField(row_, col_, width);
  }
  if (wait) return ModalBox("", text, true, 12, 0);
  // A box that stays while the program works on.
  std::vector<std::string> lines = Wrap(text, 66);
  int widest = 0;
  for (const auto& l : lines) widest = std::max(widest, Len(l));
  const Rect box = CentredBox(static_cast<int>(lines.size()) + 4, std::max(widest + 6, 30));
  DrawBox(box, true, "", true);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    PutText(box.top + 2 + static_cast<int>(i), box.left + 3, lines[i], normal_, box.right - box.left - 5);
  }
  console_.Refresh();
  return {};
}

int Ui::MessagePosition(int area, std::string_view text) {
  if (area >= 1 && area <= static_cast<int>(areas_.size())) {
    const Area& a = areas_[static_cast<std::size_t>(area - 1)];
    if (!(inArea_ && currentArea_ == area && a.inside.Contains(row_, std::min(col_, a.inside.right)))) {
      row_ = a.inside.top + a.line;
      col_ = a.inside.left;
    }
    currentArea_ = area;
    inArea_ = true;
    region_ = a.inside;
  }
  if (!text.empty() && text.back() == ';') text.remove_suffix(1);
  WriteLines(text, region_);
  return row_ * 100 + col_;
}

// --- entry ---------------------------------------------------------------------

Key Ui::ReadKeyOrStop(int timeoutMs) {
  if (TakeStop()) return {Key::kCtrlC, 3};
  return console_.ReadKey(timeoutMs);
}

Key Ui::NextKey(int timeoutMs) {
  for (;;) {
    console_.Refresh();
    const Key key = ReadKeyOrStop(timeoutMs);
    if (key.kind == Key::kResize) continue;
    if (key.kind == Key::kNone && timeoutMs < 0) continue;
    if (key.kind != Key::kNone && !statusAlert_.empty()) {
      statusAlert_.clear();
      DrawStatus();
    }
    return key;
  }
}

void Ui::WaitForKey() {
  if (NextKey().kind == Key::kCtrlC) stopAsked_ = true;
}

Key Ui::ReadOneKey() {
  console_.SetCursor(row_, col_, false);
  return NextKey();
}

EntryAnswer Ui::ReadKeyAnswer() {
  EntryAnswer answer;
  for (;;) {
    console_.SetCursor(row_, col_, true);
    const Key key = NextKey();
    switch (key.kind) {
      case Key::kChar:
        answer.text = std::string(1, static_cast<char>(key.value));
        Print(answer.text);
        return answer;
      case Key::kEnter: return answer;
      case Key::kEsc: answer.escape = true; return answer;
      case Key::kCtrlC: answer.ctrlC = true; answer.text = std::string(1, '\x03'); return answer;
      case Key::kFunction: answer.text = FunctionText(key.value); return answer;
      default: console_.Beep(); break;
    }
  }
}

EntryAnswer Ui::ReadField(int row, int col, int width, std::string_view initial) {
  row = std::clamp(row, 0, Console::kRows - 1);
  col = std::clamp(col, 0, Console::kCols - 1);
  // Width 0 runs to the end of the row inside the window or area the field
  // is in, so the field never blanks a frame's right border.
  const int end = region_.Contains(row, col) ? region_.right + 1 : Console::kCols;
  if (width <= 0) width = end - col;
  if (width > Console::kCols - col) width = Console::kCols - col;
  if (initial.empty() && !offered_.empty()) initial = offered_;
  std::string text(initial.substr(0, static_cast<std::size_t>(width)));
  offered_.clear();
  int pos = Len(text);
  bool insert = true;
  bool replace = !text.empty();
  bool function = false;
  EntryAnswer answer;
  const Colour field = FieldColour();
  for (bool done = false; !done;) {
    PutText(row, col, Fit(text, width), field);
    console_.SetCursor(row, col + std::min(pos, width - 1), true);
    const Key key = NextKey();
    const bool wasReplace = replace;
    replace = false;
    switch (key.kind) {
      case Key::kChar: {
        const char c = static_cast<char>(key.value);
        if (wasReplace) {
          text.clear();
          pos = 0;
        }
        if (insert && Len(text) < width) {
          text.insert(static_cast<std::size_t>(pos), 1, c);
          ++pos;
        } else if (!insert && pos < width) {
          if (pos < Len(text)) text[static_cast<std::size_t>(pos)] = c;
          else text.push_back(c);
          ++pos;
        } else {
          console_.Beep();
        }
        break;
      }
      case Key::kLeft: if (pos > 0) --pos; break;
      case Key::kRight: if (pos < Len(text)) ++pos; break;
      case Key::kHome: pos = 0; break;
      case Key::kEnd: pos = Len(text); break;
      case Key::kBackspace:
        if (pos > 0) {
          text.erase(static_cast<std::size_t>(pos - 1), 1);
          --pos;
        } else {
          console_.Beep();
        }
        break;
      case Key::kDelete:
        if (pos < Len(text)) text.erase(static_cast<std::size_t>(pos), 1);
        else console_.Beep();
        break;
      case Key::kInsert: insert = !insert; break;
      case Key::kEnter: answer.text = text; done = true; break;
      case Key::kEsc: answer.escape = true; done = true; break;
      case Key::kCtrlC: answer.ctrlC = true; answer.text = std::string(1, '\x03'); done = true; break;
      case Key::kFunction:
        answer.text = FunctionText(key.value);
        function = true;
        done = true;
        break;
      default: console_.Beep(); break;
    }
  }
  // The entry stays on the screen as printed text; an abandoned one goes.
  const std::string shown = (answer.escape || answer.ctrlC || function) ? std::string() : answer.text;
  PutText(row, col, Fit(shown, width), text_);
  console_.SetCursor(row, col, false);
  row_ = row;
  col_ = col + Len(shown);
  console_.Refresh();
  return answer;
}

EntryAnswer Ui::AskValidate(std::string_view prompt) {
  Print(prompt);
  EntryAnswer answer;
  for (;;) {
    console_.SetCursor(row_, std::min(col_, Console::kCols - 1), true);
    const Key key = NextKey();
    switch (key.kind) {
      case Key::kEnter: break;
      case Key::kEsc: answer.escape = true; break;
      case Key::kCtrlC: answer.ctrlC = true; answer.text = std::string(1, '\x03'); break;
      case Key::kFunction:
        answer.text = FunctionText(key.value);
        break;
      default: console_.Beep(); continue;
    }
    console_.SetCursor(row_, col_, false);
    return answer;
  }
}

void Ui::SignalInvalid() {
  console_.Beep();
  statusAlert_ = "Invalid entry - please try again";
  alertIsError_ = true;
  DrawStatus();
  console_.Refresh();
}

// --- dialogs ---------------------------------------------------------------------

int Ui::ShowRunError(int number, std::string_view meaning, std::string_view fileName) {
  std::string first = "Error " + std::to_string(number);
  if (!meaning.empty()) first += ": " + std::string(meaning);
  const std::string file = fileName.empty() ? std::string() : "File: " + std::string(fileName);
  const std::vector<Choice> items = {{"Continue", true}, {"Retry", true}, {"Return to the Menu", true}};
  const int width = std::max({Len(first), Len(file), 30}) + 8;
  const int textRows = file.empty() ? 1 : 2;
  const Rect box = CentredBox(textRows + 9, width);
  const Saved under = Save({box.top, box.left, box.bottom + 1, box.right + 2});
  DrawBox(box, true, "Run-time error", true);
  PutText(box.top + 2, box.left + 3, first, highlight_, box.right - box.left - 5);
  if (!file.empty()) PutText(box.top + 3, box.left + 3, file, normal_, box.right - box.left - 5);
  DrawSeparator(box, box.bottom - 2);
  int selected = 1;
  int result = 0;
  while (result == 0) {
    const Pick p = PickFrom(items, selected, box, box.top + 3 + textRows, 1, "Your choice:");
    if (p.end == PickEnd::kChosen && p.index >= 0) result = p.index + 1;
    else if (p.end == PickEnd::kEscape) result = 3;
    else if (p.end == PickEnd::kCtrlC) result = kCtrlCChoice;
    else console_.Beep();
  }
  Restore(under);
  console_.Refresh();
  return result;
}

int Ui::ChooseOutput(bool printerAvailable, std::string_view printerNote) {
  // A note that names the printer itself stands for the whole label.
  std::string printer = "Printer";
  if (StartsWithNoCase(printerNote, "Printer")) printer = std::string(printerNote);
  else if (!printerNote.empty()) printer += " (" + std::string(printerNote) + ")";
  const std::vector<Choice> items = {
      {"Screen (view and scroll)", true}, {"Text file", true}, {printer, printerAvailable}, {"PDF file", true}};
  int widest = 0;
  for (const auto& it : items) widest = std::max(widest, Len(it.label));
  const Rect box = CentredBox(11, std::max(widest + 14, 40));
  const Saved under = Save({box.top, box.left, box.bottom + 1, box.right + 2});
  DrawBox(box, true, "Report Output", true);
  PutText(box.top + 2, box.left + 3, "Send the report to:", highlight_);
  DrawSeparator(box, box.bottom - 2);
  int selected = 0;
  int result = -1;
  while (result < 0) {
    const Pick p = PickFrom(items, selected, box, box.top + 4, 1, "Your choice:");
    if (p.end == PickEnd::kChosen && p.index >= 0) result = p.index + 1;
    else if (p.end == PickEnd::kEscape) result = 0;
    else if (p.end == PickEnd::kCtrlC) result = kCtrlCChoice;
    else console_.Beep();
  }
  Restore(under);
  console_.Refresh();
  return result;
}

void Ui::Notice(std::string_view text) {
  const std::vector<std::string> lines = Wrap(text, 66);
  int widest = 0;
  for (const auto& l : lines) widest = std::max(widest, Len(l));
  const Rect box = CentredBox(static_cast<int>(lines.size()) + 4, std::max(widest + 6, 30));
  const Saved under = Save({box.top, box.left, box.bottom + 1, box.right + 2});
  DrawBox(box, true, "", true);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    PutText(box.top + 2 + static_cast<int>(i), box.left + 3, lines[i], normal_, box.right - box.left - 5);
  }
  PutCentred(box.bottom, box.left, box.right, " Press any key ", Frame());
  console_.SetCursor(box.bottom, box.left, false);
  WaitForKey();
  Restore(under);
  console_.Refresh();
}

EntryAnswer Ui::ChooseClient(const std::vector<std::pair<std::string, std::string>>& clients, int width) {
  if (width <= 0) width = 2;
  const int count = static_cast<int>(clients.size());
  const int visible = std::clamp(count, 2, 12);
  int widest = 0;
  for (const auto& [code, company] : clients) widest = std::max(widest, Len(code) + Len(company) + 4);
  const Rect box = CentredBox(visible + 7, std::clamp(widest + 8, 46, 76));
  const Saved under = Save({box.top, box.left, box.bottom + 1, box.right + 2});
  DrawBox(box, true, "Select a Client", true);
  const int listTop = box.top + 2;
  const int inner = box.right - box.left - 5;
  int codeWidth = 4;
  for (const auto& [code, company] : clients) codeWidth = std::max(codeWidth, Len(code) + 2);
  const std::string prompt = "Client code:";
  const int promptRow = box.bottom - 1;
  const int fieldCol = box.left + 3 + Len(prompt) + 1;
  DrawSeparator(box, promptRow - 1);
  PutText(promptRow, box.left + 3, prompt, normal_);
  const std::string keys = std::string(kUpDown) + " ENTER";
  PutText(promptRow, box.right - 2 - Len(keys), keys, normal_);

  int selected = 0, first = 0;
  std::string typed;
  EntryAnswer answer;
  for (;;) {
    if (count == 0) {
      PutText(listTop, box.left + 3, "No client charts were found", normal_, inner);
      PutText(listTop + 1, box.left + 3, "on the data drive.", normal_, inner);
    }
    first = std::clamp(first, std::max(0, selected - visible + 1), selected);
    for (int r = 0; r < visible && count > 0; ++r) {
      const int i = first + r;
      std::string line;
      if (i < count) {
        const auto& [code, company] = clients[static_cast<std::size_t>(i)];
        line = " " + Fit(code, codeWidth) + company;
      }
      const Colour c = i == selected ? Selected() : normal_;
      PutText(listTop + r, box.left + 3, Fit(line, inner), c);
    }
    PutText(promptRow, fieldCol, Fit(typed, width), FieldColour());
    console_.SetCursor(promptRow, fieldCol + std::min(Len(typed), width - 1), true);
    const Key key = NextKey();
    bool done = false;
    switch (key.kind) {
      case Key::kChar:
        // A client code holds letters and digits: the key-set characters
        // of the function keys never become part of one.
        if (Len(typed) < width && std::isalnum(key.value) != 0 && key.value < 0x80) {
          typed.push_back(Upper(static_cast<char>(key.value)));
          for (int i = 0; i < count; ++i) {
            if (StartsWithNoCase(clients[static_cast<std::size_t>(i)].first, typed)) {
              selected = i;
              break;
            }
          }
        } else {
          console_.Beep();
        }
        break;
      case Key::kBackspace:
        if (typed.empty()) console_.Beep();
        else typed.pop_back();
        break;
      case Key::kUp: typed.clear(); selected = std::max(0, selected - 1); break;
      case Key::kDown: typed.clear(); selected = std::min(std::max(0, count - 1), selected + 1); break;
      case Key::kPageUp: typed.clear(); selected = std::max(0, selected - visible); break;
      case Key::kPageDown: typed.clear(); selected = std::min(std::max(0, count - 1), selected + visible); break;
      case Key::kHome: typed.clear(); selected = 0; break;
      case Key::kEnd: typed.clear(); selected = std::max(0, count - 1); break;
      case Key::kEnter:
        answer.text = !typed.empty() ? typed
                      : count > 0    ? UpperText(clients[static_cast<std::size_t>(selected)].first)
                                     : std::string();
        done = true;
        break;
      case Key::kEsc: answer.escape = true; done = true; break;
      case Key::kCtrlC: answer.ctrlC = true; answer.text = std::string(1, '\x03'); done = true; break;
      case Key::kFunction:
        // No function key is a command here, and none is a client code.
        StatusMessage("F-keys choose no client: type a code or pick one with " + std::string(kUpDown) +
                      " and ENTER.");
        console_.Beep();
        break;
      default: console_.Beep(); break;
    }
    if (done) break;
  }
  console_.SetCursor(promptRow, fieldCol, false);
  Restore(under);
  console_.Refresh();
  return answer;
}

std::string Ui::NormaliseDate(std::string_view typed) {
  while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
  while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
  std::vector<std::string> parts(1);
  for (char c : typed) {
    if (c >= '0' && c <= '9') {
      parts.back().push_back(c);
    } else if (c == '/' || c == '-' || c == '.') {
      parts.emplace_back();
    } else {
      return {};
    }
  }
  if (parts.size() == 1 && parts[0].size() == 6) {
    parts = {parts[0].substr(0, 2), parts[0].substr(2, 2), parts[0].substr(4, 2)};
  }
  if (parts.size() != 3) return {};
  for (const auto& p : parts) {
    if (p.empty()) return {};
  }
  if (parts[0].size() > 2 || parts[1].size() > 2) return {};
  if (parts[2].size() == 4) parts[2] = parts[2].substr(2);
  if (parts[2].size() != 2) return {};
  const int month = std::stoi(parts[0]), day = std::stoi(parts[1]), year = std::stoi(parts[2]);
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return {};
  if (month == 2 && day == 29 && year % 4 != 0) return {};
  char out[40];
  std::snprintf(out, sizeof out, "%02d/%02d/%02d", month, day, year);
  return out;
}

EntryAnswer Ui::ClientDateDialog(std::string_view text, std::string_view currentDate, std::string_view clientLine,
                                 std::string_view suggestedDate) {
  const std::vector<std::string> lines = text.empty() ? std::vector<std::string>{} : Wrap(text, 60);
  const int extra = lines.empty() ? 0 : static_cast<int>(lines.size()) + 1;
  const int savedRow = row_, savedCol = col_;
  const Rect box = CentredBox(extra + 13, 66);
  const Saved under = Save({box.top, box.left, box.bottom + 1, box.right + 2});
  DrawBox(box, true, "Client and Statement Date", true);
  const int inner = box.right - box.left - 5;
  int row = box.top + 2;
  for (const auto& l : lines) PutText(row++, box.left + 3, l, highlight_, inner);
  if (!lines.empty()) ++row;
  const std::string client = !clientLine.empty() ? std::string(clientLine)
                             : client_.empty()   ? std::string("(none)")
                                                 : client_ + "  " + company_;
  PutText(row++, box.left + 3, "Client:          " + client, normal_, inner);
  PutText(row++, box.left + 3, "Statement date:  " + std::string(currentDate), normal_, inner);
  const std::vector<Choice> items = {{"Change the statement date", true}, {"Choose another client", true}};
  const int choicesTop = row + 1;
  const int dateRow = choicesTop + 3;
  const int messageRow = dateRow + 1;
  DrawSeparator(box, box.bottom - 2);
  int selected = 0;
  EntryAnswer answer;
  for (bool done = false; !done;) {
    const Pick p = PickFrom(items, selected, box, choicesTop, 1, "Your choice:");
    if (p.end == PickEnd::kEscape) {
      answer.escape = true;
      break;
    }
    if (p.end == PickEnd::kCtrlC) {
      answer.ctrlC = true;
      answer.text = std::string(1, '\x03');
      break;
    }
    if (p.end != PickEnd::kChosen || p.index < 0) {
      console_.Beep();
      continue;
    }
    if (p.index == 1) break;  // another client: an empty answer
    const std::string label = "New statement date (MM/DD/YY):";
    PutText(dateRow, box.left + 3, label, normal_);
    std::string initial(suggestedDate.empty() ? currentDate : suggestedDate);
    for (;;) {
      const EntryAnswer a = ReadField(dateRow, box.left + 4 + Len(label), 8, initial);
      if (a.escape || a.ctrlC) {
        answer = a;
        done = true;
        break;
      }
      const std::string date = NormaliseDate(a.text);
      if (!date.empty()) {
        answer.text = date;
        done = true;
        break;
      }
      PutText(messageRow, box.left + 3, Fit("Not a valid date: type it as MM/DD/YY, e.g. " + std::string(currentDate), inner),
              {Alert().fg, Alert().bg});
      SignalInvalid();
      initial = a.text;
    }
  }
  Restore(under);
  row_ = savedRow;
  col_ = savedCol;
  console_.Refresh();
  return answer;
}

}  // namespace kp::platform
