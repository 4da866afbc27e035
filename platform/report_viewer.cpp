// The report viewer: a report shown on the screen, on the whole terminal
// when it is larger than 80x25. Lines scroll up and down and sideways; "/"
// searches and marks the match, n finds the next one and N the one before,
// as in less; F1 lists the keys.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <tuple>

#include "platform/ui.h"
#include "platform/ui_text.h"

namespace kp::platform {

using ui_text::FindNoCase;
using ui_text::Fit;
using ui_text::Len;

namespace {

// Tabs to the next multiple of 8, other control bytes as blanks.
std::string ViewerLine(std::string_view line) {
  std::string out;
  for (char c : line) {
    if (c == '\t') {
      out.append(8 - out.size() % 8, ' ');
    } else if (static_cast<unsigned char>(c) < 32) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

constexpr const char* kViewerKeys[] = {
    "\x18 \x19           a line up or down",
    "PgUp PgDn     a page up or down",
    "Home End      the first or the last page",
    "\x1B \x1A           scroll wide lines sideways",
    "/             search (any case); the match is marked",
    "n             the next match",
    "N             the match before",
    "F1            these keys",
    "Esc  q        leave the report",
};

}  // namespace

void Ui::ViewReport(std::string_view title, const std::vector<std::string>& lines) {
  const Saved under = Save({0, 0, Console::kRows - 1, Console::kCols - 1});
  const int savedRow = row_, savedCol = col_;
  console_.BeginWhole();
  auto leave = [&] {
    console_.EndWhole();
    Restore(under);
    row_ = savedRow;
    col_ = savedCol;
    console_.Refresh();
  };
  const int count = static_cast<int>(lines.size());
  std::vector<std::string> shown;
  shown.reserve(lines.size());
  int widest = 0;
  for (const auto& l : lines) {
    shown.push_back(ViewerLine(l));
    widest = std::max(widest, Len(shown.back()));
  }
  int rows = 0, cols = 0, page = 0, lastTop = 0, lastLeft = 0;
  auto measure = [&] {
    std::tie(rows, cols) = console_.WholeSize();
    page = rows - 2;
    lastTop = std::max(0, count - page);
    lastLeft = std::max(0, widest - cols);
  };
  measure();
  int top = 0, left = 0, match = -1, matchAt = 0;
  std::string note;
  const Colour bar = Bar();
  const Colour found{0, 14};  // the match itself: black on yellow
  const std::string hints =
      " \x18\x19 PgUp PgDn Home End  \x1B\x1A Scroll  / Search  n N Next Back  F1 Keys  Esc Leave";

  // The next match from line `from` on, forward or backward, going round.
  auto find = [&](int from, bool forward) {
    for (int k = 0; k < count; ++k) {
      const int i = forward ? (from + k) % count : ((from - k) % count + count) % count;
      const auto at = FindNoCase(shown[static_cast<std::size_t>(i)], lastSearch_);
      if (at == std::string_view::npos) continue;
      match = i;
      matchAt = static_cast<int>(at);
      top = std::min(i, lastTop);  // as less does: the match's line at the top
      if (matchAt < left || matchAt + Len(lastSearch_) > left + cols) left = std::clamp(matchAt - 10, 0, lastLeft);
      if (forward && i < from) note = "Search went on from the top";
      if (!forward && i > from) note = "Search went on from the bottom";
      return;
    }
    note = "Not found: " + lastSearch_;
    console_.Beep();
  };

  auto draw = [&] {
    console_.PutWhole(0, 0, std::string(static_cast<std::size_t>(cols), ' '), bar.fg, bar.bg);
    char where[48];
    std::snprintf(where, sizeof where, "Lines %d-%d of %d ", count == 0 ? 0 : top + 1, std::min(top + page, count),
                  count);
    console_.PutWhole(0, 1, Fit(title, cols - Len(where) - 3), bar.fg, bar.bg);
    console_.PutWhole(0, cols - Len(where), where, bar.fg, bar.bg);
    for (int r = 0; r < page; ++r) {
      const int i = top + r;
      std::string text;
      if (i < count) {
        const std::string& s = shown[static_cast<std::size_t>(i)];
        if (left < Len(s)) text = s.substr(static_cast<std::size_t>(left));
      }
      const Colour c = i == match ? Selected() : normal_;
      console_.PutWhole(1 + r, 0, Fit(text, cols), c.fg, c.bg);
      if (i == match) {
        const int from = matchAt - left;
        const int to = std::min(matchAt + Len(lastSearch_) - left, cols);
        if (to > 0 && from < cols) {
          const int start = std::max(from, 0);
          console_.PutWhole(1 + r, start, text.substr(static_cast<std::size_t>(start),
                                                      static_cast<std::size_t>(to - start)),
                            found.fg, found.bg);
        }
      }
    }
    const Colour st = note.rfind("Not found", 0) == 0 ? Alert() : bar;
    console_.PutWhole(rows - 1, 0, Fit(note.empty() ? hints : " " + note, cols), st.fg, st.bg);
    console_.SetCursor(rows - 1, 0, false);
    console_.Refresh();
  };

  auto readKey = [&] {
    for (;;) {
      const Key key = ReadKeyOrStop();
      if (key.kind == Key::kCtrlC) stopAsked_ = true;  // the viewer closes; the program stops
      if (key.kind != Key::kResize) return key;
      measure();
      top = std::min(top, lastTop);
      left = std::min(left, lastLeft);
      draw();
    }
  };

  // The search text, typed on the status line; false when abandoned.
  auto askSearch = [&](std::string& text) {
    const std::string prompt = " Search for: ";
    std::string typed = text;
    bool replace = !typed.empty();
    for (;;) {
      console_.PutWhole(rows - 1, 0, Fit(prompt, cols), bar.fg, bar.bg);
      console_.PutWhole(rows - 1, Len(prompt), Fit(typed, 40), FieldColour().fg, FieldColour().bg);
      console_.SetCursor(rows - 1, Len(prompt) + std::min(Len(typed), 39), true);
      console_.Refresh();
      const Key key = readKey();
      switch (key.kind) {
        case Key::kChar:
          if (replace) typed.clear();
          if (Len(typed) < 40) typed.push_back(static_cast<char>(key.value));
          else console_.Beep();
          break;
        case Key::kBackspace:
          if (!typed.empty()) typed.pop_back();
          break;
        case Key::kEnter: text = typed; return true;
        case Key::kEsc:
        case Key::kCtrlC: return false;
        default: console_.Beep(); break;
      }
      replace = false;
    }
  };

  auto showKeys = [&] {
    const int width = 60, height = static_cast<int>(std::size(kViewerKeys)) + 4;
    const int boxTop = std::max(1, (rows - height) / 2), boxLeft = std::max(0, (cols - width) / 2);
    for (int r = 0; r < height; ++r) {
      console_.PutWhole(boxTop + r, boxLeft, std::string(static_cast<std::size_t>(width), ' '), normal_.fg,
                        normal_.bg);
    }
    console_.PutWhole(boxTop, boxLeft, Fit(" Keys of the report viewer", width), bar.fg, bar.bg);
    for (std::size_t i = 0; i < std::size(kViewerKeys); ++i) {
      console_.PutWhole(boxTop + 2 + static_cast<int>(i), boxLeft + 3, kViewerKeys[i], normal_.fg, normal_.bg);
    }
    console_.PutWhole(boxTop + height - 1, boxLeft, Fit(" Press any key", width), bar.fg, bar.bg);
    console_.Refresh();
    readKey();
  };

  for (;;) {
    if (stopAsked_) {
      leave();
      return;
    }
    draw();
    const Key key = readKey();
    note.clear();
    switch (key.kind) {
      case Key::kUp: top = std::max(0, top - 1); break;
      case Key::kDown: top = std::min(lastTop, top + 1); break;
      case Key::kPageUp: top = std::max(0, top - page); break;
      case Key::kPageDown: top = std::min(lastTop, top + page); break;
      case Key::kHome: top = 0; left = 0; break;
      case Key::kEnd: top = lastTop; break;
      case Key::kLeft: left = std::max(0, left - 10); break;
      case Key::kRight: left = std::min(lastLeft, left + 10); break;
      case Key::kFunction:
        if (key.value == 1) showKeys();
        else console_.Beep();
        break;
      case Key::kEsc:
      case Key::kCtrlC:
        leave();
        return;
      case Key::kChar: {
        const char c = static_cast<char>(key.value);
        if (c == 'q' || c == 'Q') {
          leave();
          return;
        }
        if (c == '/') {
          std::string text = lastSearch_;
          if (askSearch(text) && !text.empty()) {
            lastSearch_ = text;
            if (count > 0) find(top, true);
          }
        } else if ((c == 'n' || c == 'N') && !lastSearch_.empty() && count > 0) {
          const int from = match >= 0 ? match : top;
          if (c == 'n') find((from + 1) % count, true);
          else find((from - 1 + count) % count, false);
        } else {
          console_.Beep();
        }
        break;
      }
      default: console_.Beep(); break;
    }
  }
}

}  // namespace kp::platform
