/*
 * Runs one entry from its first key to its answer. Edit resets the editing state, then draws the
 * text, reads a key and hands it to Press, until Press reports the entry as entered or abandoned.
 * EndingAnswer decides which keys abandon it and what they answer. The state lives in the object,
 * so one FieldEditor serves one entry at a time.
 */
#include "platform/field_editor.h"

#include <algorithm>

#include "platform/ui_text.h"

namespace kp::platform {

using ui_text::Fit;
using ui_text::Len;

std::string FunctionText(int n) {
  // Keys count from 1 and the string from 0: F3 takes index 2, which is '='.
  if (n < 1 || n > static_cast<int>(kFunctionKeyChars.size())) return {};
  return std::string(1, kFunctionKeyChars[static_cast<std::size_t>(n - 1)]);
}

std::optional<EntryAnswer> EndingAnswer(const Key& key) {
  EntryAnswer answer;
  switch (key.kind) {
    case Key::kEsc: answer.escape = true; return answer;
    case Key::kCtrlC:
      answer.ctrlC = true;
      answer.text = std::string(1, '\x03');
      return answer;
    case Key::kFunction: answer.text = FunctionText(key.value); return answer;
    default: return std::nullopt;
  }
}

EntryAnswer FieldEditor::Edit(int row, int col, int width, std::string_view initial) {
  return Edit(row, col, width, initial, [this] { return console_.ReadKey(); });
}

EntryAnswer FieldEditor::Edit(int row, int col, int width, std::string_view initial,
                              const KeyReader& nextKey) {
  width_ = std::max(width, 1);
  // An initial text longer than the field loses its end here, without a beep.
  text_ = std::string(initial.substr(0, static_cast<std::size_t>(width_)));
  pos_ = Len(text_);
  insert_ = true;
  replace_ = !text_.empty();
  EntryAnswer answer;
  Step step = Step::kEditing;
  while (step == Step::kEditing || step == Step::kRefused) {
    console_.Put(row, col, Fit(text_, width_), editing_.fg, editing_.bg);
    // Behind the last character of a full field pos_ equals the width, so the cursor is held on
    // the last column: width 5 with five characters gives col + 4.
    console_.SetCursor(row, col + std::min(pos_, width_ - 1), true);
    step = Press(nextKey(), answer);
    if (step == Step::kRefused) console_.Beep();
  }
  const std::string shown = step == Step::kEntered ? text_ : std::string();
  shownWidth_ = Len(shown);
  console_.Put(row, col, Fit(shown, width_), printed_.fg, printed_.bg);
  console_.SetCursor(row, col, false);
  return answer;
}

FieldEditor::Step FieldEditor::Press(const Key& key, EntryAnswer& answer) {
  const bool wasReplace = replace_;
  // Whatever the key, it ends the replace state. With "AB" offered, X gives "X", but Left and then
  // X gives "AXB".
  replace_ = false;
  switch (key.kind) {
    case Key::kChar:
      if (wasReplace) {
        text_.clear();
        pos_ = 0;
      }
      // Insert mode refuses once the text is full, wherever the cursor stands; overwrite refuses
      // only when the cursor is past the last column.
      if (insert_ && Len(text_) < width_) {
        text_.insert(static_cast<std::size_t>(pos_), 1, static_cast<char>(key.value));
      } else if (!insert_ && pos_ < width_) {
        if (pos_ < Len(text_)) text_[static_cast<std::size_t>(pos_)] = static_cast<char>(key.value);
        else text_.push_back(static_cast<char>(key.value));
      } else {
        return Step::kRefused;
      }
      ++pos_;
      return Step::kEditing;
    case Key::kLeft: pos_ = std::max(pos_ - 1, 0); return Step::kEditing;
    case Key::kRight: pos_ = std::min(pos_ + 1, Len(text_)); return Step::kEditing;
    case Key::kHome: pos_ = 0; return Step::kEditing;
    case Key::kEnd: pos_ = Len(text_); return Step::kEditing;
    case Key::kBackspace:
      if (pos_ == 0) return Step::kRefused;
      text_.erase(static_cast<std::size_t>(--pos_), 1);
      return Step::kEditing;
    case Key::kDelete:
      if (pos_ >= Len(text_)) return Step::kRefused;
      text_.erase(static_cast<std::size_t>(pos_), 1);
      return Step::kEditing;
    case Key::kInsert: insert_ = !insert_; return Step::kEditing;
    case Key::kEnter: answer.text = text_; return Step::kEntered;
    default:
      if (const auto ending = EndingAnswer(key)) {
        // Replaces the whole answer, so nothing typed so far reaches the caller.
        answer = *ending;
        return Step::kAbandoned;
      }
      return Step::kRefused;
  }
}

}  // namespace kp::platform
