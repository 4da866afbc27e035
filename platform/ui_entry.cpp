// Reading keys, one-key answers and entry fields.
#include "platform/ui.h"

#include <algorithm>
#include <optional>

namespace kp::platform {

Key Ui::ReadKeyOrStop(int timeoutMs) {
  // A stop that TakeStop reports is handed on as if Ctrl+C (code 3) had been typed, before the
  // console is read, so callers handle one case.
  if (TakeStop()) return {Key::kCtrlC, 3};
  return console_.ReadKey(timeoutMs);
}

Key Ui::NextKey(int timeoutMs) {
  for (;;) {
    // Shows what was drawn before waiting; after a resize the loop comes back here and draws
    // again.
    console_.Refresh();
    const Key key = ReadKeyOrStop(timeoutMs);
    if (key.kind == Key::kResize) continue;
    // Without a time limit "no key" is no answer. With one, kNone goes back to the caller.
    if (key.kind == Key::kNone && timeoutMs < 0) continue;
    // The first real key removes the message and is still returned, so it is not lost.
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
  for (;;) {
    console_.SetCursor(row_, col_, true);
    const Key key = NextKey();
    if (key.kind == Key::kChar) {
      EntryAnswer answer{std::string(1, static_cast<char>(key.value))};
      Print(answer.text);
      return answer;
    }
    if (key.kind == Key::kEnter) return {};
    if (const auto ending = EndingAnswer(key)) return *ending;
    console_.Beep();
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
  const std::string start(initial.empty() ? std::string_view(offered_) : initial);
  // The offered text serves one field only, and is dropped even when `initial` was used instead.
  offered_.clear();
  FieldEditor field(console_, colours_.Field(), text_);
  EntryAnswer answer = field.Edit(row, col, width, start, [this] { return NextKey(); });
  row_ = row;
  col_ = col + field.shownWidth();
  console_.Refresh();
  return answer;
}

EntryAnswer Ui::AskValidate(std::string_view prompt) {
  Print(prompt);
  for (;;) {
    // Print delays its wrap, so after a full row col_ can be 80, one past the last column.
    console_.SetCursor(row_, std::min(col_, Console::kCols - 1), true);
    const Key key = NextKey();
    std::optional<EntryAnswer> answer = EndingAnswer(key);
    if (key.kind == Key::kEnter) answer = EntryAnswer{};
    if (!answer) {
      console_.Beep();
      continue;
    }
    console_.SetCursor(row_, col_, false);
    return *answer;
  }
}

void Ui::SignalInvalid() {
  console_.Beep();
  // Set directly, because StatusMessage would mark it as no error and lose the alert colours.
  statusAlert_ = "Invalid entry - please try again";
  alertIsError_ = true;
  DrawStatus();
  console_.Refresh();
}

}  // namespace kp::platform
