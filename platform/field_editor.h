// The entry field: one line of text typed at a place on the screen, and the
// answer a typed entry gives back to the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/ui_draw.h"

namespace kp::platform {

// F1..F10 reach the programs as these characters, in order.
inline constexpr std::string_view kFunctionKeyChars = "@*=\\_|{}[]";

// What F1..F10 stand for in an answer; empty for any other number.
std::string FunctionText(int n);

struct EntryAnswer {
  std::string text;  // Ctrl+C: the one character 3; a function key: its key-set character
  bool escape = false;
  bool ctrlC = false;
};

// The answer a key that ends any entry gives: Esc, Ctrl+C or a function
// key; none for the other keys.
std::optional<EntryAnswer> EndingAnswer(const Key& key);

// A field of `width` at row/col: characters insert (Insert toggles
// overwrite), Left/Right/Home/End move, Backspace/Delete remove; what does
// not fit, or has nothing to remove, beeps. With an initial text the first
// character typed replaces it, while an editing key keeps it. ENTER ends the
// entry; Esc and Ctrl+C end it with their flags, F1..F10 with their key-set
// character as the text. The field shows in the field colour while it is
// edited; after ENTER the entry stays on the screen as printed text, an
// abandoned one goes.
class FieldEditor {
 public:
  FieldEditor(Console& console, Colour editing, Colour printed)
      : console_(console), editing_(editing), printed_(printed) {}

  // `width` at least 1, the field inside the screen's row.
  EntryAnswer Edit(int row, int col, int width, std::string_view initial, const KeyReader& nextKey);
  // Reading the console's own keys.
  EntryAnswer Edit(int row, int col, int width, std::string_view initial = "");
  // The columns the entry takes on the screen once ended: 0 unless ENTER
  // ended it.
  int shownWidth() const { return shownWidth_; }

 private:
  // kAbandoned: Esc, Ctrl+C or a function key ended it.
  enum class Step { kEditing, kRefused, kEntered, kAbandoned };
  // One key's effect on the text being typed.
  Step Press(const Key& key, EntryAnswer& answer);

  Console& console_;
  Colour editing_, printed_;
  std::string text_;
  int width_ = 1, pos_ = 0;
  bool insert_ = true, replace_ = false;
  int shownWidth_ = 0;
};

}  // namespace kp::platform
