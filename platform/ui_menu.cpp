// The program menu and the sub-menus: options picked by number or with
// the arrows.
#include "platform/ui.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/ui_text.h"

namespace kp::platform {

using ui_text::Fit;
using ui_text::Len;

// --- menus ---------------------------------------------------------------------

void Ui::DefineMenuLine(int option, std::string label) {
  // Numbers below 1 are ignored; defining an option again replaces its label.
  if (option > 0) menu_[option] = std::move(label);
}

void Ui::ClearMenu() {
  menu_.clear();
  menuSelected_ = 0;
}

// The menu box: columns of at most 16 options, centred below the title bar.
Rect Ui::MenuBox(int& columns) const {
  const int n = static_cast<int>(menu_.size());
  // 16 options fit in one column; 17 make two columns, of 9 and 8.
  columns = std::max(1, (n + 15) / 16);
  const int perColumn = n == 0 ? 0 : (n + columns - 1) / columns;
  int widest = 0;
  for (const auto& [number, label] : menu_) widest = std::max(widest, Len(label));
  // Each column gets 8 cells beyond the widest label for the number and the blanks around it.
  const int inner = std::clamp(columns * (widest + 8), 46, Console::kCols - 6);
  // The 6 rows are two borders, a blank row above and below the options, the separator and the
  // prompt.
  const int height = perColumn + 6;
  const int top = 1 + (kWorkBottom - height) / 2;
  const int left = (Console::kCols - inner - 2) / 2;
  return {top, left, top + height - 1, left + inner + 1};
}

void Ui::ShowMenu() {
  // The windows go first, or ClearWork would clear only the open one.
  windows_.clear();
  ClearWork();
  const Colour bar = colours_.Bar();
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
  PutText(box.bottom - 1, box.left + 2, "Your choice:", colours_.normal);
  const std::string hint =
      "Type the option number, or move with " + std::string(glyph::kUpDown) + " and press ENTER";
  PutCentred(kWorkBottom, 0, Console::kCols - 1, hint, colours_.normal);

  std::vector<Choice> items;
  for (const auto& [n, label] : menu_) items.push_back({label, true});
  // The menu may have fewer options than when the last one was picked; an empty menu gives 0.
  menuSelected_ = std::clamp(menuSelected_, 0, std::max(0, static_cast<int>(items.size()) - 1));
  // The first row and column width match those PickFrom works out for this box, so its redraws
  // land on the same cells.
  DrawChoices(items, menuSelected_, box, box.top + 2, columns,
              (box.right - box.left - 3) / columns);
  DrawStatus();
}

// Fills column by column: with 17 items in two columns, the tenth heads the second. The numbers
// shown are places in the list from 1, and a `selected` of -1 lights no item.
void Ui::DrawChoices(const std::vector<Choice>& items, int selected, Rect box, int firstRow,
                     int columns, int columnWidth) {
  const int n = static_cast<int>(items.size());
  const int perColumn = n == 0 ? 1 : (n + columns - 1) / columns;
  const int numberWidth = n >= 10 ? 2 : 1;
  for (int i = 0; i < n; ++i) {
    const int row = firstRow + i % perColumn;
    const int col = box.left + 2 + (i / perColumn) * columnWidth;
    char number[24];
    std::snprintf(number, sizeof number, " %*d ", numberWidth, i + 1);
    const std::string label =
        Fit(" " + items[static_cast<std::size_t>(i)].label + " ", columnWidth - Len(number) - 1);
    if (i == selected) {
      PutText(row, col, std::string(number) + label, colours_.Selected());
    } else {
      const bool on = items[static_cast<std::size_t>(i)].enabled;
      PutText(row, col, number, on ? colours_.highlight : Colour{8, colours_.normal.bg});
      PutText(row, col + Len(number), label, on ? colours_.normal : Colour{8, colours_.normal.bg});
    }
  }
}

namespace {

// Whether item `i` exists and can be chosen (the items are Ui's choices).
template <typename Items>
bool Enabled(const Items& items, int i) {
  return i >= 0 && i < static_cast<int>(items.size()) && items[static_cast<std::size_t>(i)].enabled;
}

// The first item that can be chosen `by` steps on from `from`, going round;
// `from` itself when there is none.
template <typename Items>
int NextEnabled(const Items& items, int from, int by) {
  const int n = static_cast<int>(items.size());
  for (int k = 1; k <= n; ++k) {
    // The second modulo keeps the index from going negative: from 0 by -1 among 4 items gives (-1
    // % 4 + 4) % 4 = 3. The last step comes back to `from` itself.
    const int i = ((from + by * k) % n + n) % n;
    if (Enabled(items, i)) return i;
  }
  return from;
}

}  // namespace

// Gives nothing for a key that does not move, so PickFrom handles it otherwise. A moving key with
// nowhere to go gives `selected` back, which PickFrom takes without a beep.
std::optional<int> Ui::Moved(const std::vector<Choice>& items, int selected, int perColumn,
                             Key::Kind kind) {
  const int n = static_cast<int>(items.size());
  switch (kind) {
    case Key::kUp: return n > 0 ? NextEnabled(items, selected, -1) : selected;
    case Key::kDown:
    case Key::kTab: return n > 0 ? NextEnabled(items, selected, 1) : selected;
    case Key::kHome:
    // Starting on the last item, one step on wraps to the first, so the search finds the first
    // item that can be chosen. End does the same backwards from item 0.
    case Key::kPageUp: return n > 0 ? NextEnabled(items, n - 1, 1) : selected;
    case Key::kEnd:
    case Key::kPageDown: return n > 0 ? NextEnabled(items, 0, -1) : selected;
    // Left and right need an enabled item in the same row of the next column and do not go round.
    // In a single column perColumn is the item count, so they stay put.
    case Key::kLeft: return Enabled(items, selected - perColumn) ? selected - perColumn : selected;
    case Key::kRight: return Enabled(items, selected + perColumn) ? selected + perColumn : selected;
    default: return std::nullopt;
  }
}

// Runs the choice until it is made or ended. `selected` is changed in place, so a caller that
// passes a member finds the same item lit next time. In the result `index` is a place from 0, or
// the key's value for a function key.
Ui::Pick Ui::PickFrom(const std::vector<Choice>& items, int& selected, Rect box, int firstRow,
                      int columns, std::string_view prompt, bool enterAloneReturns) {
  const int n = static_cast<int>(items.size());
  const int perColumn = n == 0 ? 1 : (n + columns - 1) / columns;
  const int columnWidth =
      columns > 1 ? (box.right - box.left - 3) / columns : box.right - box.left - 3;
  // The light may start on a disabled or vanished item; it moves on to the next one that can be
  // chosen, or stays when there is none.
  if (n > 0 && !Enabled(items, selected))
    selected = NextEnabled(items, std::clamp(selected, 0, n - 1), 1);
  std::string typed;
  const int promptRow = box.bottom - 1;
  const int fieldCol = box.left + 3 + Len(prompt);
  // With enterAloneReturns nothing is lit until a moving key is pressed, and Enter before that
  // gives index -1.
  bool moved = !enterAloneReturns;
  for (;;) {
    DrawChoices(items, moved ? selected : -1, box, firstRow, columns, columnWidth);
    if (!prompt.empty()) {
      PutText(promptRow, box.left + 2, prompt, colours_.normal);
      PutText(promptRow, fieldCol, Fit(typed, 3), colours_.Field());
      console_.SetCursor(promptRow, fieldCol + Len(typed), true);
    } else {
      console_.SetCursor(promptRow, box.left + 2, false);
    }
    const Key key = NextKey();
    if (const auto to = Moved(items, selected, perColumn, key.kind)) {
      moved = true;  // from the item lit last time
      // Moving the light drops a half-typed number, so Enter takes the lit item.
      typed.clear();
      selected = *to;
      continue;
    }
    switch (key.kind) {
      case Key::kChar: {
        const char c = static_cast<char>(key.value);
        if (c < '0' || c > '9' || typed.size() >= 2) {
          console_.Beep();
          break;
        }
        typed.push_back(c);
        const int value = std::stoi(typed);
        // Checked at every digit, so what stays in `typed` names an item that can be chosen. A 0
        // gives index -1 and is refused.
        if (!Enabled(items, value - 1)) {
          console_.Beep();
          typed.clear();
          break;
        }
        selected = value - 1;
        // A longer number could still follow only when some item has one.
        if (value * 10 > n) {
          // With 12 items a typed 2 is chosen at once, as 20 is more than 12; a typed 1 waits for
          // a second digit or Enter, as 10 is not.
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
      case Key::kEnter:
        console_.SetCursor(promptRow, fieldCol, false);
        // A typed number wins over the lit item. It needs no new check: each digit was checked
        // when typed, and Backspace only goes back to a number already accepted.
        if (!typed.empty()) return {PickEnd::kChosen, std::stoi(typed) - 1};
        if (n == 0 || !moved) return {PickEnd::kChosen, -1};
        if (Enabled(items, selected)) return {PickEnd::kChosen, selected};
        console_.Beep();
        break;
      case Key::kEsc: console_.SetCursor(promptRow, fieldCol, false); return {PickEnd::kEscape, 0};
      case Key::kCtrlC: console_.SetCursor(promptRow, fieldCol, false); return {PickEnd::kCtrlC, 0};
      case Key::kFunction:
        console_.SetCursor(promptRow, fieldCol, false);
        return {PickEnd::kFunction, key.value};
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
      // The pick is a place in the list and `numbers` turns it into the option's own number: with
      // options 1, 2 and 5, the third item gives "5". An index of -1 leaves the text empty.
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
  // The box is worked out again, not remembered, so the options must be the same as when ShowMenu
  // drew them or the choices miss the frame.
  const Rect box = MenuBox(columns);
  const Pick p = PickFrom(items, menuSelected_, box, box.top + 2, columns, "Your choice:");
  console_.Refresh();
  return AnswerOf(p, numbers);
}

void Ui::SubMenuTitle(std::string title) {
  subTitle_ = std::move(title);
  // A new title starts a new sub-menu, so it has to be set before the items are added.
  subItems_.clear();
  subSelected_ = 0;
}

void Ui::SubMenuItem(int n, std::string item) {
  // Numbers outside 1-15 are ignored, and a repeated number replaces its item.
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
  // The 7 rows are two borders, the title, two separators, a blank row and the prompt.
  const Rect box = CentredBox(count + 7, std::max(widest + 6, 40));
  const Covered covered = Cover(box);
  DrawBox(box, true, "", true);
  PutCentred(box.top + 1, box.left + 1, box.right - 1, subTitle_, colours_.highlight);
  DrawSeparator(box, box.top + 2);
  DrawSeparator(box, box.bottom - 2);
  // The last argument lets Enter alone close the sub-menu with an empty answer.
  const Pick p = PickFrom(items, subSelected_, box, box.top + 3, 1, "Your choice:", true);
  Uncover(covered);
  return AnswerOf(p, numbers);
}

// Returns the place from 1, onEscape for Esc or kCtrlCChoice for Ctrl+C. Function keys and an
// empty pick only beep, and the loop asks again from the item last lit.
int Ui::PickOption(const std::vector<Choice>& items, int selected, Rect box, int firstRow,
                   int onEscape) {
  for (;;) {
    const Pick p = PickFrom(items, selected, box, firstRow, 1, "Your choice:");
    if (p.end == PickEnd::kChosen && p.index >= 0) return p.index + 1;
    if (p.end == PickEnd::kEscape) return onEscape;
    if (p.end == PickEnd::kCtrlC) return kCtrlCChoice;
    console_.Beep();
  }
}

}  // namespace kp::platform
