// The report viewer: a report shown on the screen, on the whole terminal
// when it is larger than 80x25. Lines scroll up and down and sideways; "/"
// searches (in any case) and marks the match, n finds the next one and N the
// one before, as in less; F1 lists the keys; Esc or q leaves, and the screen
// is put back as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/ui_draw.h"

namespace kp::platform {

class ReportViewer {
 public:
  ReportViewer(Console& console, const UiColours& colours, KeyReader readKey);
  // Reading the console's own keys.
  ReportViewer(Console& console, const UiColours& colours);

  // Shows the report until Esc or q; Ctrl+C closes it too and makes Show
  // return true (the caller stops the program). `search` is the text last
  // searched for: the search prompt offers it, and a new search replaces it.
  bool Show(std::string_view title, const std::vector<std::string>& lines, std::string& search);

 private:
  void Measure();
  // The first column shown: past the margin when that makes every line fit.
  int StartLeft() const;
  void Draw();
  // The next key; a resize redraws the report at the terminal's new size.
  Key NextKey();
  // The report redrawn at the terminal's new size.
  void Resized();
  // Handles one key; false when it leaves the viewer.
  bool Press(const Key& key);
  // The next match from line `from` on, forward or backward, going round.
  void Find(int from, bool forward);
  // The search text, typed on the status line; false when abandoned.
  bool AskSearch(std::string& text);
  void ShowKeys();

  Console& console_;
  UiColours colours_;
  KeyReader readKey_;

  std::string title_;
  std::vector<std::string> shown_;  // the lines as drawn: tabs expanded, no control bytes
  std::string* search_ = nullptr;
  int count_ = 0, widest_ = 0;
  int margin_ = 0;  // blank columns at the left of every line that is not blank
  int rows_ = 0, cols_ = 0, page_ = 0, lastTop_ = 0, lastLeft_ = 0;
  int top_ = 0, left_ = 0;
  int match_ = -1, matchAt_ = 0;  // the marked match's line and column
  std::string note_;              // shown in place of the key hints until the next key
  bool stopped_ = false;          // Ctrl+C was pressed
};

}  // namespace kp::platform
