// The colour rule of the screens, the same for the programs and the
// service: cells 91 and 92 give the normal colours, cells 93 and 92 the
// highlight colours, and a pair whose two cells are equal (text that could
// not be read) is white (7) on black (0).
#pragma once

namespace kp {

struct ColourPair {
  int fg = 7;
  int bg = 0;
  friend constexpr bool operator==(const ColourPair&, const ColourPair&) = default;
};

constexpr ColourPair ColourRule(int foreground, int background) {
  return foreground == background ? ColourPair{7, 0} : ColourPair{foreground, background};
}

struct ScreenColours {
  ColourPair normal;
  ColourPair highlight;
};

// From the values of cells 91 (normal foreground), 92 (background) and 93
// (highlight foreground).
constexpr ScreenColours ColoursFromCells(int normalFg, int background, int highlightFg) {
  return {ColourRule(normalFg, background), ColourRule(highlightFg, background)};
}

}  // namespace kp
