// Picking an account from a list in a message window (the ledger programs'
// account lookup): Up and Down move a highlight over the listed accounts,
// ENTER offers the highlighted number to the next entry field.
#include <algorithm>

#include "core/text.h"

#include "platform/ui.h"

namespace kp::platform {

namespace {
constexpr int kNumberWidth = 10;
}  // namespace

// Finds the accounts from the screen itself: a character in the first column, blanks at offsets 10
// and 11, and a character at 12. Headings and messages that break this pattern are passed over.
std::vector<int> Ui::PickRows() const {
  std::vector<int> rows;
  if (windows_.empty()) return rows;
  const Rect r = windows_.back().inside;
  if (r.right - r.left < kNumberWidth + 2) return rows;
  for (int row = r.top; row <= r.bottom; ++row) {
    auto ch = [&](int i) { return console_.At(row, r.left + i).ch; };
    if (ch(0) != ' ' && ch(kNumberWidth) == ' ' && ch(kNumberWidth + 1) == ' ' &&
        ch(kNumberWidth + 2) != ' ') {
      rows.push_back(row);
    }
  }
  return rows;
}

void Ui::ResetPick() { pickRow_ = -1; }

// Returns false when no row is highlighted afterwards. With accounts on rows 5, 6 and 8 and the
// highlight on 6, one step down goes to 8; the next runs off the end and clears the highlight.
bool Ui::MovePick(int delta) {
  const std::vector<int> rows = PickRows();
  if (windows_.empty() || rows.empty()) return false;
  const Rect r = windows_.back().inside;
  auto paint = [&](int row, Colour c) {
    for (int col = r.left; col <= r.right; ++col) {
      // Puts the same character back in new colours, so the text PickRows reads does not change.
      const char ch = static_cast<char>(console_.At(row, col).ch);
      console_.Put(row, col, std::string_view(&ch, 1), c.fg, c.bg);
    }
  };
  const auto at = std::find(rows.begin(), rows.end(), pickRow_);
  int next = -1;
  // No highlight yet, or its row no longer holds an account: start at the end the movement comes
  // from.
  if (at == rows.end()) {
    next = delta > 0 ? rows.front() : rows.back();
  } else {
    const long index = (at - rows.begin()) + delta;
    if (index >= 0 && index < static_cast<long>(rows.size()))
      next = rows[static_cast<std::size_t>(index)];
  }
  if (at != rows.end()) paint(pickRow_, colours_.normal);
  pickRow_ = next;
  if (next < 0) return false;
  paint(next, colours_.Selected());
  console_.Refresh();
  return true;
}

// Checks the row again, since the listing may have changed after the highlight was set; then the
// result is empty.
std::string Ui::PickedAccount() const {
  const std::vector<int> rows = PickRows();
  if (windows_.empty() || std::find(rows.begin(), rows.end(), pickRow_) == rows.end()) return {};
  const int left = windows_.back().inside.left;
  std::string number;
  for (int i = 0; i < kNumberWidth; ++i)
    number.push_back(static_cast<char>(console_.At(pickRow_, left + i).ch));
  return std::string(text::TrimRight(number));
}

}  // namespace kp::platform
