/*
 * Checks the in-memory screen of 25 rows by 80 columns, which takes CP437 bytes and gives its rows
 * back as UTF-8, and its queue of keys.
 */
#include <gtest/gtest.h>

#include "platform/console.h"

namespace kp::platform {
namespace {

TEST(VirtualConsole, PutClipsAtTheEdgesAndKeepsColours) {
  VirtualConsole c;
  // Columns 78 and 79 take "a" and "b"; "c" is dropped, not wrapped.
  c.Put(0, 78, "abc", 14, 1);
  c.Put(1, -2, "xyz", 7, 0);
  c.Put(25, 0, "off", 7, 0);
  c.Put(-1, 0, "off", 7, 0);
  EXPECT_EQ(c.RowText(0).substr(78), "ab");
  EXPECT_EQ(c.RowText(1).substr(0, 2), "z ");
  EXPECT_EQ(c.FgAt(0, 79), 14);
  EXPECT_EQ(c.BgAt(0, 79), 1);
  EXPECT_EQ(c.ScreenText().find("off"), std::string::npos);
}

TEST(VirtualConsole, RowsAreEightyCellsAndShowBoxCharacters) {
  VirtualConsole c;
  c.Put(3, 0, "\xC9\xCD\xBB", 7, 0);
  c.Fill(4, 10, 30, 12, 0, 7);  // beyond the last row: clipped
  EXPECT_EQ(c.RowText(3), "╔═╗" + std::string(77, ' '));
  EXPECT_EQ(c.BgAt(24, 11), 7);
  EXPECT_EQ(c.BgAt(24, 13), 0);
  EXPECT_EQ(c.FindRow("╔═╗"), 3);
  EXPECT_EQ(c.FindInRow(3, "═"), 1);
  // Starts at 1 because line ends only separate the rows: 24 of them make 25.
  int rows = 1;
  for (char ch : c.ScreenText()) rows += ch == '\n';
  EXPECT_EQ(rows, 25);
}

TEST(VirtualConsole, TypedTextBecomesKeys) {
  VirtualConsole c;
  c.PushKeys("a\r\x1b\x03\t\bé");
  const Key expected[] = {Key::Char('a'), {Key::kEnter, 13},    {Key::kEsc, 27}, {Key::kCtrlC, 3},
                          {Key::kTab, 9}, {Key::kBackspace, 8}, Key::Char(0x82)};
  for (const Key& k : expected) EXPECT_EQ(c.ReadKey(), k);
}

TEST(VirtualConsole, AnEmptyQueueTimesOutOrThrows) {
  VirtualConsole c;
  EXPECT_EQ(c.ReadKey(100).kind, Key::kNone);
  // Without a time limit an empty queue throws, so a test short of keys cannot hang.
  EXPECT_THROW(c.ReadKey(), NoMoreKeys);
}

}  // namespace
}  // namespace kp::platform
