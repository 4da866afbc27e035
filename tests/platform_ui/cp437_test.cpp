/*
 * Checks the conversion between CP437 bytes and UTF-8 both ways. Text form keeps control bytes as
 * they are, while screen form turns them into glyphs, and Utf8ToCp437 reads both.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace kp::platform {
namespace {

std::string AllBytes() {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  return all;
}

TEST(Cp437, EveryByteSurvivesTheRoundTrip) {
  const std::string all = AllBytes();
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
  // The screen form too, except 0x00, which shows as a blank.
  const std::string visible = all.substr(1);
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8Glyphs(visible)), visible);
}

TEST(Cp437, NoTwoBytesShareAGlyph) {
  // Starts at 1 because byte 0 shows as a blank, which converts back to the space, 0x20.
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(CodePointToCp437(Cp437Glyph(static_cast<unsigned char>(b))), b) << "byte " << b;
  }
}

TEST(Cp437, BytesBecomeTheirCharacters) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0xC9, "╔"}, {0xCD, "═"}, {0xBB, "╗"}, {0xBA, "║"}, {0xC8, "╚"}, {0xBC, "╝"},
      {0xDA, "┌"}, {0xC4, "─"}, {0xBF, "┐"}, {0xB3, "│"}, {0xC0, "└"}, {0xD9, "┘"},
      {0xC7, "╟"}, {0xB6, "╢"}, {0xC5, "┼"}, {0xB0, "░"}, {0xDB, "█"}, {0x82, "é"},
      {0x9C, "£"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xF8, "°"}, {0xFD, "²"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    // The braces turn the byte into an int, so a failure prints its number and not a raw
    // character.
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int{c.byte};
  }
}

TEST(Cp437, ControlBytesStayInTextFormAndShowAsGlyphsOnScreen) {
  EXPECT_EQ(Cp437ToUtf8("A\r\nB\x18"), "A\r\nB\x18");
  EXPECT_EQ(Cp437ToUtf8Glyphs("\x18\x19\x1A\x1B\x7F"), "↑↓→←⌂");
  EXPECT_EQ(Cp437ToUtf8Glyphs(std::string(1, '\0')), " ");
}

TEST(Cp437, WhatHasNoByteBecomesAQuestionMark) {
  struct Case {
    std::string utf8;
    std::string cp437;
  };
  const Case cases[] = {
      {"price €5", "price ?5"},  // no euro sign in CP437
      {"\xC3", "?"},             // cut-off sequence
      {"\xC0\xAF", "??"},        // overlong slash
      {"\x80z", "?z"},           // stray continuation byte
      {"é\xE2\x94", "\x82??"},   // cut-off box character
      {"β", "\xE1"},             // beta taken for sharp s
      {"𝄞", "?"},                // outside the BMP
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

}  // namespace
}  // namespace kp::platform
