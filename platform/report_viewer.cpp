/*
 * Shows a list of lines over the whole terminal and handles keys until the user leaves. Show
 * copies the lines into display form, measures them against the terminal, then alternates drawing
 * with key handling: Press changes the scroll position, the match or the note, and the next Draw
 * shows the result. Key waits go through one injected reader, and a resize is dealt with there, so
 * Press does not see it. The search text belongs to the caller and outlives the view.
 */
#include "platform/report_viewer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <tuple>
#include <utility>

#include "platform/field_editor.h"
#include "platform/ui_text.h"

namespace kp::platform {

using ui_text::FindNoCase;
using ui_text::Fit;
using ui_text::Len;

namespace {

// The whole terminal as a console of its own, for the field editor while
// the viewer holds all of it: what it draws goes to terminal positions.
class WholeTerminal final : public Console {
 public:
  explicit WholeTerminal(Console& console) : console_(console) {}
  void Put(int row, int col, std::string_view cp437, int fg, int bg) override {
    console_.PutWhole(row, col, cp437, fg, bg);
  }
  void Fill(int top, int left, int bottom, int right, int fg, int bg) override {
    // Both bounds are inclusive: left 3 and right 5 make three blanks.
    for (int r = top; r <= bottom; ++r)
      console_.PutWhole(r, left, std::string(static_cast<std::size_t>(right - left + 1), ' '), fg,
                        bg);
  }
  Cell At(int row, int col) const override { return console_.At(row, col); }
  void SetCursor(int row, int col, bool visible) override { console_.SetCursor(row, col, visible); }
  void Refresh() override { console_.Refresh(); }
  Key ReadKey(int timeoutMs) override { return console_.ReadKey(timeoutMs); }
  void Beep() override { console_.Beep(); }

 private:
  Console& console_;
};

// Tabs to the next multiple of 8, other control bytes as blanks.
std::string ViewerLine(std::string_view line) {
  std::string out;
  for (char c : line) {
    if (c == '\t') {
      // Counted on the expanded text, so earlier tabs are allowed for: after 3 characters a tab
      // adds 5 blanks, after 8 it adds 8.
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

constexpr std::string_view kHints =
    " \x18\x19 PgUp PgDn Home End  \x1B\x1A Scroll  / Search  n N Next Back  F1 Keys  Esc Leave";

constexpr Colour kFound{0, 14};  // the match itself: black on yellow

}  // namespace

ReportViewer::ReportViewer(Console& console, const UiColours& colours, KeyReader readKey)
    : console_(console), colours_(colours), readKey_(std::move(readKey)) {}

// The reader keeps a pointer to the console, which must outlive the viewer.
ReportViewer::ReportViewer(Console& console, const UiColours& colours)
    : ReportViewer(console, colours, [c = &console] { return c->ReadKey(); }) {}

// Returns true when Ctrl-C closed the view, so the caller can stop as well. The search string is
// used through a pointer while the view is open, and a new search is stored into it.
bool ReportViewer::Show(std::string_view title, const std::vector<std::string>& lines,
                        std::string& search) {
  const SavedCells under = SaveCells(console_, {0, 0, Console::kRows - 1, Console::kCols - 1});
  console_.BeginWhole();
  title_ = std::string(title);
  search_ = &search;
  count_ = static_cast<int>(lines.size());
  shown_.clear();
  shown_.reserve(lines.size());
  widest_ = 0;
  // -1 means no line with text yet. Blank lines do not count, since they would say nothing about
  // the margin; a report of blank lines ends up with 0.
  margin_ = -1;
  for (const auto& l : lines) {
    shown_.push_back(ViewerLine(l));
    const std::string& s = shown_.back();
    widest_ = std::max(widest_, Len(s));
    const std::size_t text = s.find_first_not_of(' ');
    if (text != std::string::npos && (margin_ < 0 || static_cast<int>(text) < margin_))
      margin_ = static_cast<int>(text);
  }
  margin_ = std::max(margin_, 0);
  // Needs count_ and widest_ from above, and StartLeft needs the lastLeft_ and margin_ this leaves
  // ready.
  Measure();
  top_ = 0;
  left_ = StartLeft();
  match_ = -1;
  matchAt_ = 0;
  note_.clear();
  stopped_ = false;
  // stopped_ is tested besides Press's answer because Ctrl-C in the search prompt or the key list
  // sets it while Press still returns true.
  for (bool open = true; open && !stopped_;) {
    Draw();
    const Key key = NextKey();
    // A note stays up until the next key, then makes room for the hints again.
    note_.clear();
    open = Press(key);
  }
  console_.EndWhole();
  RestoreCells(console_, under);
  console_.Refresh();
  return stopped_;
}

void ReportViewer::Measure() {
  std::tie(rows_, cols_) = console_.WholeSize();
  page_ = rows_ - 2;
  lastTop_ = std::max(0, count_ - page_);
  lastLeft_ = std::max(0, widest_ - cols_);
}

int ReportViewer::StartLeft() const {
  // A report only its blank margin too wide for the screen (a register's
  // credit column at margin 2 ends at column 81) is shown without that much
  // of the margin, so that no text is cut off at the right.
  return lastLeft_ <= margin_ ? lastLeft_ : 0;
}

Key ReportViewer::NextKey() {
  for (;;) {
    const Key key = readKey_();
    // Flagged at the point of reading, so that Ctrl-C counts even where the caller drops the key,
    // as ShowKeys does.
    if (key.kind == Key::kCtrlC) stopped_ = true;  // the viewer closes; the program stops
    if (key.kind != Key::kResize) return key;
    Resized();
  }
}

void ReportViewer::Resized() {
  // A view where it started starts anew at the new width.
  const bool atStart = left_ == StartLeft();
  // The test above has to come first: this replaces lastLeft_, from which StartLeft works.
  Measure();
  top_ = std::min(top_, lastTop_);
  left_ = atStart ? StartLeft() : std::min(left_, lastLeft_);
  // Drawn at once, because NextKey goes straight back to waiting.
  Draw();
}

bool ReportViewer::Press(const Key& key) {
  switch (key.kind) {
    case Key::kUp: top_ = std::max(0, top_ - 1); break;
    case Key::kDown: top_ = std::min(lastTop_, top_ + 1); break;
    case Key::kPageUp: top_ = std::max(0, top_ - page_); break;
    case Key::kPageDown: top_ = std::min(lastTop_, top_ + page_); break;
    case Key::kHome:
      top_ = 0;
      left_ = StartLeft();
      break;
    case Key::kEnd: top_ = lastTop_; break;
    case Key::kLeft: left_ = std::max(0, left_ - 10); break;
    case Key::kRight: left_ = std::min(lastLeft_, left_ + 10); break;
    case Key::kFunction:
      if (key.value == 1) ShowKeys();
      else console_.Beep();
      break;
    case Key::kEsc:
    case Key::kCtrlC: return false;
    case Key::kChar: {
      const char c = static_cast<char>(key.value);
      std::string& search = *search_;
      if (c == 'q' || c == 'Q') return false;
      if (c == '/') {
        // Edited as a copy, so that an abandoned or empty entry leaves the former search for n and
        // N.
        std::string text = search;
        if (AskSearch(text) && !text.empty()) {
          search = text;
          if (count_ > 0) Find(top_, true);
        }
      } else if ((c == 'n' || c == 'N') && !search.empty() && count_ > 0) {
        // Steps by line, not by occurrence. In 100 lines, n from index 99 goes on at 0 and N from
        // 0 at 99.
        const int from = match_ >= 0 ? match_ : top_;
        if (c == 'n') Find((from + 1) % count_, true);
        else Find((from - 1 + count_) % count_, false);
      } else {
        console_.Beep();
      }
      break;
    }
    default: console_.Beep(); break;
  }
  return true;
}

void ReportViewer::Find(int from, bool forward) {
  const std::string& search = *search_;
  for (int k = 0; k < count_; ++k) {
    // C++ remainders can be negative, hence the second step: of 5 lines, from 1 with k 3 gives -2,
    // then 3. Each line is looked at once, the starting one first.
    const int i = forward ? (from + k) % count_ : ((from - k) % count_ + count_) % count_;
    const auto at = FindNoCase(shown_[static_cast<std::size_t>(i)], search);
    if (at == std::string_view::npos) continue;
    match_ = i;
    matchAt_ = static_cast<int>(at);
    top_ = std::min(i, lastTop_);  // as less does: the match's line at the top
    // The view moves sideways only if part of the match is out of sight. A match of 5 at column
    // 120, seen from 0 on 80 columns, moves left_ to 110 if the report is that wide.
    if (matchAt_ < left_ || matchAt_ + Len(search) > left_ + cols_)
      left_ = std::clamp(matchAt_ - 10, 0, lastLeft_);
    if (forward && i < from) note_ = "Search went on from the top";
    if (!forward && i > from) note_ = "Search went on from the bottom";
    return;
  }
  note_ = "Not found: " + search;
  console_.Beep();
}

void ReportViewer::Draw() {
  const Colour bar = colours_.Bar();
  console_.PutWhole(0, 0, std::string(static_cast<std::size_t>(cols_), ' '), bar.fg, bar.bg);
  char where[48];
  std::snprintf(where, sizeof where, "Lines %d-%d of %d ", count_ == 0 ? 0 : top_ + 1,
                std::min(top_ + page_, count_), count_);
  console_.PutWhole(0, 1, Fit(title_, cols_ - Len(where) - 3), bar.fg, bar.bg);
  console_.PutWhole(0, cols_ - Len(where), where, bar.fg, bar.bg);
  const int searched = Len(*search_);
  for (int r = 0; r < page_; ++r) {
    const int i = top_ + r;
    std::string text;
    if (i < count_) {
      const std::string& s = shown_[static_cast<std::size_t>(i)];
      // A line that ends left of the view stays empty; substr would throw for a start past its
      // end.
      if (left_ < Len(s)) text = s.substr(static_cast<std::size_t>(left_));
    }
    const Colour c = i == match_ ? colours_.Selected() : colours_.normal;
    console_.PutWhole(1 + r, 0, Fit(text, cols_), c.fg, c.bg);
    if (i != match_) continue;
    // Screen columns, clipped at both edges: a match of 6 at column 12 with left_ at 15 gives -3
    // to 3, so columns 0 to 2 are marked.
    const int from = matchAt_ - left_;
    const int to = std::min(matchAt_ + searched - left_, cols_);
    if (to > 0 && from < cols_) {
      const int start = std::max(from, 0);
      console_.PutWhole(
          1 + r, start,
          text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(to - start)),
          kFound.fg, kFound.bg);
    }
  }
  // The note's wording picks the colour, so this test and the text set in Find must change
  // together.
  const Colour st = note_.rfind("Not found", 0) == 0 ? colours_.Alert() : bar;
  console_.PutWhole(rows_ - 1, 0, Fit(note_.empty() ? std::string(kHints) : " " + note_, cols_),
                    st.fg, st.bg);
  console_.SetCursor(rows_ - 1, 0, false);
  console_.Refresh();
}

bool ReportViewer::AskSearch(std::string& text) {
  // The field edits as every entry does; a function key has no meaning
  // here, and a resize ends the prompt (the report is drawn anew).
  const std::string prompt = " Search for: ";
  const Colour bar = colours_.Bar();
  console_.PutWhole(rows_ - 1, 0, Fit(prompt, cols_), bar.fg, bar.bg);
  WholeTerminal terminal(console_);
  FieldEditor field(terminal, colours_.Field(), bar);
  bool resized = false;
  // The field is 40 wide where there is room: 80 columns less the 13 of the prompt would leave 67.
  // A narrow terminal gets less, but at least 1.
  const EntryAnswer answer =
      field.Edit(rows_ - 1, Len(prompt), std::clamp(cols_ - Len(prompt), 1, 40), text, [&] {
        for (;;) {
          console_.Refresh();  // the field as it now stands
          const Key key = readKey_();
          if (key.kind == Key::kCtrlC) stopped_ = true;
          if (key.kind == Key::kResize) {
            resized = true;
            // Esc makes the editor return; the flag tells the resize from a real Esc.
            return Key{Key::kEsc, 0};
          }
          if (key.kind != Key::kFunction) return key;
          console_.Beep();
        }
      });
  // Done after the editor has returned, so the size does not change under a field still being
  // edited.
  if (resized) Resized();
  if (answer.escape || answer.ctrlC) return false;
  text = answer.text;
  return true;
}

void ReportViewer::ShowKeys() {
  const Colour bar = colours_.Bar(), normal = colours_.normal;
  // Four rows besides the keys: title, a blank above and below the list, and the closing line.
  // Nine keys make 13 rows.
  const int width = 60, height = static_cast<int>(std::size(kViewerKeys)) + 4;
  const int boxTop = std::max(1, (rows_ - height) / 2), boxLeft = std::max(0, (cols_ - width) / 2);
  for (int r = 0; r < height; ++r) {
    console_.PutWhole(boxTop + r, boxLeft, std::string(static_cast<std::size_t>(width), ' '),
                      normal.fg, normal.bg);
  }
  console_.PutWhole(boxTop, boxLeft, Fit(" Keys of the report viewer", width), bar.fg, bar.bg);
  for (std::size_t i = 0; i < std::size(kViewerKeys); ++i) {
    console_.PutWhole(boxTop + 2 + static_cast<int>(i), boxLeft + 3, kViewerKeys[i], normal.fg,
                      normal.bg);
  }
  console_.PutWhole(boxTop + height - 1, boxLeft, Fit(" Press any key", width), bar.fg, bar.bg);
  console_.Refresh();
  // The key only closes the box, which the next Draw paints over.
  NextKey();
}

}  // namespace kp::platform
