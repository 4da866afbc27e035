// The entry field on its own, on the virtual screen: what the keys do to the
// text, what the field shows while it is typed in, and how each key that
// ends it leaves the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/field_editor.h"

namespace kp::platform {
namespace {

constexpr Colour kEditing{15, 1}, kPrinted{7, 0};
constexpr int kRow = 5, kCol = 10;

Key K(Key::Kind kind) { return {kind, 0}; }
Key C(char ch) { return Key::Char(static_cast<unsigned char>(ch)); }

class FieldEditorTest : public ::testing::Test {
 protected:
  // Edits a field of `width` at kRow/kCol with the keys, and ENTER after them.
  EntryAnswer Enter(int width, std::string_view initial, const std::vector<Key>& keys) {
    for (const Key& key : keys) screen.PushKey(key);
    screen.PushKeys("\r");
    return editor.Edit(kRow, kCol, width, initial);
  }
  // Runs the keys and stops where the field waits for the next one.
  void Type(int width, std::string_view initial, const std::vector<Key>& keys) {
    for (const Key& key : keys) screen.PushKey(key);
    EXPECT_THROW(editor.Edit(kRow, kCol, width, initial), NoMoreKeys);
  }
  std::string Field(int width) const {
    return screen.RowText(kRow).substr(kCol, static_cast<std::size_t>(width));
  }

  VirtualConsole screen;
  FieldEditor editor{screen, kEditing, kPrinted};
};

TEST_F(FieldEditorTest, KeysEditTheText) {
  struct Case {
    const char* name;
    int width;
    std::string initial;
    std::vector<Key> keys;
    std::string text;
    int beeps;
  };
  const Key left = K(Key::kLeft), right = K(Key::kRight), home = K(Key::kHome), end = K(Key::kEnd),
            bs{Key::kBackspace, 8}, del = K(Key::kDelete), ins = K(Key::kInsert);
  const Case cases[] = {
      {"typing", 10, "", {C('a'), C('b'), C('c')}, "abc", 0},
      {"insert in the middle", 10, "", {C('a'), C('c'), left, C('b')}, "abc", 0},
      {"left stops at the start", 10, "", {C('b'), left, left, left, C('a')}, "ab", 0},
      {"right stops at the end", 10, "", {C('a'), right, right, C('b')}, "ab", 0},
      {"backspace", 10, "", {C('a'), C('b'), C('c'), bs, bs, C('x')}, "ax", 0},
      {"backspace in the middle", 10, "", {C('a'), C('b'), C('c'), left, bs}, "ac", 0},
      {"backspace at the start beeps", 10, "", {C('a'), home, bs}, "a", 1},
      {"delete under the cursor", 10, "", {C('a'), C('b'), C('c'), home, del, right, del}, "b", 0},
      {"delete at the end beeps", 10, "", {C('a'), del}, "a", 1},
      {"home then type inserts at the start", 10, "", {C('b'), C('c'), home, C('a')}, "abc", 0},
      {"end after home types at the end", 10, "", {C('a'), home, end, C('b')}, "ab", 0},
      {"width limit", 3, "", {C('1'), C('2'), C('3'), C('4')}, "123", 1},
      {"insert stops at the width", 3, "", {C('a'), C('b'), C('c'), home, C('x')}, "abc", 1},
      {"overwrite", 5, "", {C('a'), C('b'), C('c'), home, ins, C('X'), C('Y')}, "XYc", 0},
      {"overwrite runs on past the end", 5, "", {C('a'), home, ins, C('X'), C('Y')}, "XY", 0},
      {"overwrite at the width", 3, "", {ins, C('a'), C('b'), C('c'), C('d')}, "abc", 1},
      {"insert again after overwrite",
       5,
       "",
       {C('a'), C('c'), home, ins, C('A'), ins, C('b')},
       "Abc",
       0},
      {"other keys are refused",
       5,
       "",
       {C('a'), K(Key::kUp), K(Key::kPageDown), K(Key::kTab)},
       "a",
       3},
      // An initial text: the first character typed replaces it ...
      {"the first key overtypes the initial text", 8, "03/31/88", {C('0'), C('4')}, "04", 0},
      // ... an editing key first keeps it, and then typing edits it.
      {"backspace keeps the initial text", 8, "03/31/88", {bs, C('9')}, "03/31/89", 0},
      {"home keeps the initial text", 8, "1/1/88", {home, C('0')}, "01/1/88", 0},
      {"end keeps the initial text", 8, "1/1/8", {end, C('8')}, "1/1/88", 0},
      {"a refused key keeps the initial text", 8, "AB", {K(Key::kUp), C('C')}, "ABC", 1},
      {"ENTER alone takes the initial text", 8, "03/31/88", {}, "03/31/88", 0},
      {"an initial text longer than the field is cut", 4, "ABCDEFG", {end}, "ABCD", 0},
  };
  for (const Case& k : cases) {
    VirtualConsole con;
    FieldEditor field(con, kEditing, kPrinted);
    for (const Key& key : k.keys) con.PushKey(key);
    con.PushKeys("\r");
    const EntryAnswer a = field.Edit(kRow, kCol, k.width, k.initial);
    EXPECT_EQ(a.text, k.text) << k.name;
    EXPECT_FALSE(a.escape || a.ctrlC) << k.name;
    EXPECT_EQ(con.beeps, k.beeps) << k.name;
    EXPECT_EQ(con.KeysLeft(), 0u) << k.name;  // ENTER ended it, not an earlier key
  }
}

TEST_F(FieldEditorTest, WhileTypedInTheFieldShowsInItsColourWithTheCursorAtTheTypingPlace) {
  screen.Put(kRow, kCol, "xxxxxxxxxxxx", 7, 0);  // what was there before
  Type(6, "", {C('a'), C('b')});
  EXPECT_EQ(screen.RowText(kRow).substr(kCol, 8), "ab    xx");  // the whole width, no more
  for (int col = kCol; col < kCol + 6; ++col) {
    EXPECT_EQ(screen.FgAt(kRow, col), kEditing.fg) << col;
    EXPECT_EQ(screen.BgAt(kRow, col), kEditing.bg) << col;
  }
  EXPECT_EQ(screen.BgAt(kRow, kCol + 6), 0);
  EXPECT_TRUE(screen.cursorVisible);
  EXPECT_EQ(screen.cursorRow, kRow);
  EXPECT_EQ(screen.cursorCol, kCol + 2);

  struct Case {
    int width;
    std::string initial;
    std::vector<Key> keys;
    int cursor;  // from the field's start
  };
  const Case cases[] = {
      {6, "AB", {}, 2},                              // after the initial text
      {6, "ABC", {K(Key::kHome)}, 0},                // Home
      {6, "ABC", {K(Key::kHome), K(Key::kEnd)}, 3},  // End
      {6, "ABC", {K(Key::kLeft)}, 2},
      {3, "ABC", {}, 2},  // a full field: on its last column
  };
  for (const Case& c : cases) {
    VirtualConsole con;
    FieldEditor field(con, kEditing, kPrinted);
    for (const Key& key : c.keys) con.PushKey(key);
    EXPECT_THROW(field.Edit(kRow, kCol, c.width, c.initial), NoMoreKeys);
    EXPECT_EQ(con.cursorCol, kCol + c.cursor) << c.initial << " " << c.keys.size();
    EXPECT_EQ(con.RowText(kRow).substr(kCol, c.initial.size()), c.initial);  // shown before any key
  }
}

TEST_F(FieldEditorTest, EnterLeavesTheEntryPrinted) {
  const EntryAnswer a = Enter(10, "", {C('1'), C('2'), C('5'), C('0'), C('-')});
  EXPECT_EQ(a.text, "1250-");
  EXPECT_EQ(Field(10), "1250-     ");
  EXPECT_EQ(screen.FgAt(kRow, kCol), kPrinted.fg);
  EXPECT_EQ(screen.BgAt(kRow, kCol + 9),
            kPrinted.bg);  // the field colour is gone over the whole width
  EXPECT_EQ(editor.shownWidth(), 5);
  EXPECT_FALSE(screen.cursorVisible);
}

TEST_F(FieldEditorTest, EscCtrlCAndFunctionKeysEndItAndTakeTheEntryAway) {
  struct Case {
    Key key;
    std::string text;
    bool escape, ctrlC;
  };
  const std::string keySet = "@*=\\_|{}[]";
  std::vector<Case> cases = {{K(Key::kEsc), "", true, false},
                             {{Key::kCtrlC, 3}, "\x03", false, true}};
  for (int n = 1; n <= 10; ++n)
    cases.push_back(
        {Key::Function(n), keySet.substr(static_cast<std::size_t>(n - 1), 1), false, false});
  for (const Case& c : cases) {
    VirtualConsole con;
    FieldEditor field(con, kEditing, kPrinted);
    con.PushKeys("abc");
    con.PushKey(c.key);
    con.PushKeys("more keys after");
    const EntryAnswer a = field.Edit(kRow, kCol, 10, "init");
    EXPECT_EQ(a.text, c.text) << c.text;
    EXPECT_EQ(a.escape, c.escape) << c.text;
    EXPECT_EQ(a.ctrlC, c.ctrlC) << c.text;
    EXPECT_EQ(con.KeysLeft(), 15u) << c.text;  // the key ended it at once
    EXPECT_EQ(con.RowText(kRow).substr(kCol, 10), std::string(10, ' ')) << c.text;
    EXPECT_EQ(con.BgAt(kRow, kCol), kPrinted.bg) << c.text;
    EXPECT_EQ(field.shownWidth(), 0) << c.text;
  }
}

TEST_F(FieldEditorTest, KeysComeFromTheReaderGiven) {
  // The service reads through its own key reader (the emergency stop comes
  // first there): the editor takes every key from it.
  std::vector<Key> keys = {C('o'), C('k'), {Key::kEnter, 13}};
  std::size_t next = 0;
  const EntryAnswer a = editor.Edit(kRow, kCol, 5, "", [&] { return keys.at(next++); });
  EXPECT_EQ(a.text, "ok");
  EXPECT_EQ(next, 3u);
  EXPECT_EQ(screen.KeysLeft(), 0u);
}

TEST(EndingAnswer, TheKeysThatEndAnyEntry) {
  EXPECT_TRUE(EndingAnswer({Key::kEsc, 27})->escape);
  const auto stop = EndingAnswer({Key::kCtrlC, 3});
  EXPECT_TRUE(stop->ctrlC);
  EXPECT_EQ(stop->text, "\x03");
  EXPECT_EQ(EndingAnswer(Key::Function(1))->text, "@");
  EXPECT_EQ(EndingAnswer(Key::Function(10))->text, "]");
  for (const Key& other :
       {Key::Char('a'), Key{Key::kEnter, 13}, Key{Key::kUp, 0}, Key{Key::kNone, 0}}) {
    EXPECT_FALSE(EndingAnswer(other).has_value());
  }
}

}  // namespace
}  // namespace kp::platform
