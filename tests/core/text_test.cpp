#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace kp::text {
namespace {

TEST(Text, CaseChangesOnlyAsciiLetters) {
  // The bytes next to the letters, and CP437 letters such as 0x82 (e-acute)
  // and 0x8E (A-umlaut), stay as they are.
  const std::string mixed = "@AZ[`az{09 \x82\x8E\xFF";
  EXPECT_EQ(Upper(mixed), "@AZ[`AZ{09 \x82\x8E\xFF");
  EXPECT_EQ(Lower(mixed), "@az[`az{09 \x82\x8E\xFF");
  EXPECT_EQ(Upper('q'), 'Q');
  EXPECT_EQ(Lower('Q'), 'q');
  EXPECT_EQ(Upper('\xE1'), '\xE1');
  EXPECT_EQ(Upper(""), "");
  // A NUL inside a field is a byte like any other.
  EXPECT_EQ(Upper(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(Text, TrimsTakeAwayOnlyTheGivenCharactersAtTheirEnd) {
  struct Case {
    std::string_view in, left, right, both;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"abc", "abc", "abc", "abc"},
      {"  a b  ", "a b  ", "  a b", "a b"},
      {" \ta\t ", "\ta\t ", " \ta\t", "\ta\t"},  // a tab is no space
      {"x ", "x ", "x", "x"},
      {" x", "x", " x", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimLeft(c.in), c.left) << '"' << c.in << '"';
    EXPECT_EQ(TrimRight(c.in), c.right) << '"' << c.in << '"';
    EXPECT_EQ(Trim(c.in), c.both) << '"' << c.in << '"';
  }
  EXPECT_EQ(Trim(" \ta b\t \r", kBlanks), "a b\t \r");
  EXPECT_EQ(TrimRight(" \ta b\t \r", " \t\r"), " \ta b");
  EXPECT_EQ(Trim("\t\t", kBlanks), "");
}

TEST(Text, TrimmedTextViewsTheOriginal) {
  const std::string s = "  name  ";
  const std::string_view t = Trim(s);
  EXPECT_EQ(t.data(), s.data() + 2);
  EXPECT_EQ(t.size(), 4u);
}

TEST(Text, FittingCutsOrPads) {
  EXPECT_EQ(FitLeft("CASH", 6), "CASH  ");
  EXPECT_EQ(FitRight("CASH", 6), "  CASH");
  EXPECT_EQ(FitLeft("CASH ACCOUNT", 4), "CASH");
  EXPECT_EQ(FitRight("CASH ACCOUNT", 4), "CASH");
  EXPECT_EQ(FitLeft("CASH", 4), "CASH");
  EXPECT_EQ(FitRight("CASH", 4), "CASH");
  EXPECT_EQ(FitLeft("", 3), "   ");
  EXPECT_EQ(FitRight("", 3), "   ");
  EXPECT_EQ(FitLeft("CASH", 0), "");
  EXPECT_EQ(FitRight("CASH", 0), "");
}

}  // namespace
}  // namespace kp::text
