/*
 * Keeps the 25x80 screen in memory, with the clipping rules both backends share, and adds a
 * console that tests drive with scripted keys. Drawing lands in a CellBuffer, and the row and text
 * searches read it back as UTF-8. Keys wait in a queue in the order they were pushed, and must be
 * there before a read without a timeout.
 */
#include "platform/console.h"
#include "platform/cp437.h"

namespace kp::platform {

bool CellBuffer::Put(int row, int col, std::string_view cp437, int fg, int bg) {
  if (row < 0 || row >= kRows) return false;
  bool changed = false;
  for (char c : cp437) {
    if (col >= kCols) break;
    // A start left of the screen cuts the text but still counts its columns: "ABCD" at column -2
    // leaves C at 0 and D at 1.
    if (col >= 0) {
      Cell cell{static_cast<unsigned char>(c), static_cast<unsigned char>(fg & 15),
                static_cast<unsigned char>(bg & 15)};
      Cell& at = cells_[static_cast<std::size_t>(row * kCols + col)];
      if (!(at == cell)) {
        at = cell;
        changed = true;
      }
    }
    ++col;
  }
  return changed;
}

// All four edges are inclusive. The arguments are cut in place, so after a false result they may
// hold a crossed range and must not be used.
bool CellBuffer::Clip(int& top, int& left, int& bottom, int& right) {
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (bottom >= kRows) bottom = kRows - 1;
  if (right >= kCols) right = kCols - 1;
  return top <= bottom && left <= right;
}

bool CellBuffer::Fill(int top, int left, int bottom, int right, int fg, int bg) {
  if (!Clip(top, left, bottom, right)) return false;
  const std::string blanks(static_cast<std::size_t>(right - left + 1), ' ');
  bool changed = false;
  // Put stands first in the || so that it runs for each row; the other order would stop filling
  // after the first row that changed.
  for (int r = top; r <= bottom; ++r) changed = Put(r, left, blanks, fg, bg) || changed;
  return changed;
}

Cell CellBuffer::SafeAt(int row, int col) const {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return Cell{};
  return At(row, col);
}

void VirtualConsole::Put(int row, int col, std::string_view cp437, int fg, int bg) {
  cells_.Put(row, col, cp437, fg, bg);
}

void VirtualConsole::Fill(int top, int left, int bottom, int right, int fg, int bg) {
  cells_.Fill(top, left, bottom, right, fg, bg);
}

void VirtualConsole::SetCursor(int row, int col, bool visible) {
  cursorRow = row;
  cursorCol = col;
  cursorVisible = visible;
}

Key VirtualConsole::ReadKey(int timeoutMs) {
  if (keys_.empty()) {
    if (timeoutMs >= 0) return Key{};
    throw NoMoreKeys("the screen waits for a key the test did not script");
  }
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void VirtualConsole::PushKeys(std::string_view typed) {
  for (char c : Utf8ToCp437(typed)) {
    switch (c) {
      case '\r':
      case '\n': keys_.push_back({Key::kEnter, 13}); break;
      case '\x1b': keys_.push_back({Key::kEsc, 27}); break;
      case '\x03': keys_.push_back({Key::kCtrlC, 3}); break;
      case '\t': keys_.push_back({Key::kTab, 9}); break;
      case '\b':
      case '\x7f': keys_.push_back({Key::kBackspace, 8}); break;
      default: keys_.push_back(Key::Char(static_cast<unsigned char>(c))); break;
    }
  }
}

void VirtualConsole::PushKey(Key key) { keys_.push_back(key); }

std::string VirtualConsole::RowText(int row) const {
  std::string bytes;
  for (int c = 0; c < kCols; ++c) bytes.push_back(static_cast<char>(cells_.SafeAt(row, c).ch));
  return Cp437ToUtf8Glyphs(bytes);
}

std::string VirtualConsole::ScreenText() const {
  std::string out;
  for (int r = 0; r < kRows; ++r) {
    if (r > 0) out.push_back('\n');
    out += RowText(r);
  }
  return out;
}

int VirtualConsole::FindInRow(int row, std::string_view text) const {
  const std::string utf8 = RowText(row);
  const auto at = utf8.find(text);
  if (at == std::string::npos) return -1;
  // Count characters, not bytes, up to the hit.
  int col = 0;
  // UTF-8 continuation bytes have the top bits 10 and are skipped. A hit after a three-byte line
  // character and a blank is at byte 4 but column 2.
  for (std::size_t i = 0; i < at; ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) ++col;
  }
  return col;
}

int VirtualConsole::FindRow(std::string_view text) const {
  for (int r = 0; r < kRows; ++r) {
    if (FindInRow(r, text) >= 0) return r;
  }
  return -1;
}

}  // namespace kp::platform
