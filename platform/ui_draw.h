// What every screen of the service draws with: its colours, rectangles of
// the 25x80 screen, the cells under a box kept to put back, and the CP437
// line characters of the frames.
#pragma once

#include <string_view>
#include <vector>

#include "platform/console.h"

namespace kp::platform {

// CP437 line characters.
namespace glyph {
inline constexpr char kH = '\xC4', kV = '\xB3', kTL = '\xDA', kTR = '\xBF', kBL = '\xC0',
                      kBR = '\xD9';
inline constexpr char kDH = '\xCD', kDV = '\xBA', kDTL = '\xC9', kDTR = '\xBB', kDBL = '\xC8',
                      kDBR = '\xBC';
inline constexpr char kDLT = '\xC7', kDRT = '\xB6';  // double vertical with a single tee
inline constexpr char kSep = '\xB3';
inline constexpr std::string_view kUpDown = "\x18\x19";
}  // namespace glyph

// DOS colours 0-15.
struct Colour {
  int fg = 7, bg = 0;
};

// The two pairs the colour rule gives (core/colours.h) and the ones the
// screens derive from them.
struct UiColours {
  Colour normal{7, 0};
  Colour highlight{15, 0};

  // Title and status bars, and the highlighted choice.
  Colour Bar() const {
    const int bg = normal.bg == 7 ? 1 : 7;
    return {bg == 7 ? 0 : 15, bg};
  }
  Colour Selected() const { return Bar(); }
  // An entry field while it is typed in.
  Colour Field() const { return normal.bg == 1 ? Colour{0, 3} : Colour{15, 1}; }
  // Frames: the highlight foreground on the window's background; when the
  // rule made the highlight white on black, that pair.
  Colour Frame() const {
    return highlight.bg == normal.bg ? Colour{highlight.fg, normal.bg} : highlight;
  }
  Colour Shadow() const { return {8, 0}; }
  Colour Alert() const { return {15, 4}; }
};

// Rows and columns 0-based, both ends included.
struct Rect {
  int top = 0, left = 0, bottom = 0, right = 0;
  bool Contains(int r, int c) const { return r >= top && r <= bottom && c >= left && c <= right; }
};

// The cells of a rectangle, to put back when what covered them goes.
struct SavedCells {
  Rect rect;
  std::vector<Cell> cells;
};

// The part of `r` on the screen, as it is now.
SavedCells SaveCells(const Console& console, Rect r);
void RestoreCells(Console& console, const SavedCells& saved);

}  // namespace kp::platform
