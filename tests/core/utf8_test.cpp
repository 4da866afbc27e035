#include "core/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace kp {
namespace {

TEST(Utf8, ValidSequencesDecodeToTheirCodePoint) {
  struct Case {
    std::string bytes;
    char32_t cp;
  };
  const Case cases[] = {
      {std::string(1, '\0'), 0},
      {"A", 0x41},
      {"\x7F", 0x7F},
      {"\xC2\x80", 0x80},        // smallest of two bytes
      {"\xC3\xA9", 0xE9},        // e-acute
      {"\xDF\xBF", 0x7FF},       // largest of two bytes
      {"\xE0\xA0\x80", 0x800},   // smallest of three bytes
      {"\xE2\x95\x94", 0x2554},  // a box corner
      {"\xED\x9F\xBF", 0xD7FF},  // just below the surrogates
      {"\xEE\x80\x80", 0xE000},  // just above them
      {"\xEF\xBF\xBF", 0xFFFF},
      {"\xF0\x90\x80\x80", 0x10000},
      {"\xF0\x9D\x84\x9E", 0x1D11E},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF},
  };
  for (const Case& c : cases) {
    const std::optional<Utf8Char> got = DecodeUtf8(c.bytes + "z", 0);
    ASSERT_TRUE(got.has_value()) << std::hex << static_cast<unsigned>(c.cp);
    EXPECT_EQ(got->cp, c.cp);
    EXPECT_EQ(got->length, c.bytes.size()) << std::hex << static_cast<unsigned>(c.cp);
  }
}

TEST(Utf8, InvalidSequencesAreRefused) {
  const std::string cases[] = {
      "\x80",  // a continuation byte alone
      "\xBF",
      "\xC1\x81",  // overlong "A"
      "\xC0\x80",  // overlong NUL
      "\xC0\xAF",  // overlong slash
      "\xE0\x80\xAF",
      "\xE0\x9F\xBF",      // overlong U+07FF
      "\xF0\x8F\xBF\xBF",  // overlong U+FFFF
      "\xED\xA0\x80",      // surrogates
      "\xED\xBF\xBF",
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF7\xBF\xBF\xBF",
      "\xF8\x88\x80\x80\x80",  // five- and six-byte forms
      "\xFC\x84\x80\x80\x80\x80",
      "\xFE",
      "\xFF",
      "\xC3",  // cut off by the end
      "\xE2\x95",
      "\xF0\x9D\x84",
      "\xC3z",  // a continuation byte missing
      "\xE2\x95z",
      "\xE2z\x94",
  };
  for (const std::string& c : cases) {
    EXPECT_FALSE(DecodeUtf8(c, 0).has_value()) << testing::PrintToString(c);
  }
  EXPECT_FALSE(DecodeUtf8("A", 1).has_value());  // nothing left
}

TEST(Utf8, DecodingStartsWhereItIsTold) {
  const std::string s = "a\xC3\xA9z";
  EXPECT_EQ(DecodeUtf8(s, 1)->cp, 0xE9u);
  EXPECT_FALSE(DecodeUtf8(s, 2).has_value());  // inside a character
  EXPECT_EQ(DecodeUtf8(s, 3)->cp, U'z');
}

TEST(Utf8, RefusedBytesBecomeOneQuestionMarkEachInCp437) {
  EXPECT_EQ(Utf8ToCp437("\xC1\x81"), "??");
  EXPECT_EQ(Utf8ToCp437("a\xED\xA0\x80z"), "a???z");
  EXPECT_EQ(Utf8ToCp437("\xF4\x90\x80\x80"), "????");
  EXPECT_EQ(Utf8ToCp437("\xC3\xA9"), "\x82");
}

}  // namespace
}  // namespace kp
