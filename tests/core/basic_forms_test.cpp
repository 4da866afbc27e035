/*
 * Pins down how numbers are printed and read in the manner of BASIC. Mask printing is checked for
 * doubles and singles, first on chosen values and then by comparing the two over a long run of
 * half cents. The remaining tests cover number reading, the shortest printed forms and the replies
 * typed at a prompt.
 */
#include "core/basic_forms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace kp {
namespace {

struct UsingCase {
  const char* mask;
  double value;
  const char* expected;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// UsingCase. With it a failing case is named by mask and value instead of raw bytes.
void PrintTo(const UsingCase& c, std::ostream* os) { *os << '"' << c.mask << "\" " << c.value; }

class FormatUsingTest : public testing::TestWithParam<UsingCase> {};

TEST_P(FormatUsingTest, PrintsAsBasic) {
  const UsingCase& c = GetParam();
  EXPECT_EQ(FormatUsing(c.mask, c.value), c.expected)
      << "mask \"" << c.mask << "\" value " << c.value;
}

// A value too wide for its mask is printed whole after a "%": 12345 under "$$###.##- " gives
// "%$12345.00  ". A minus without a place of its own in the mask uses up a digit position, which
// is why -0.5 under "#.##" loses its leading zero and prints "-.50".
INSTANTIATE_TEST_SUITE_P(
    Masks, FormatUsingTest,
    testing::Values(
        // Statement amounts: a comma counts as a digit position.
        UsingCase{" $###,###,###.##-", 1234567.891, " $  1,234,567.89 "},
        UsingCase{" $###,###,###.##-", -1234567.891, " $  1,234,567.89-"},
        UsingCase{"  ###,###,###.##-", 0, "            0.00 "},
        UsingCase{"  ###,###,###.##-", 999.995, "        1,000.00 "},
        UsingCase{"<$###,###,###.##>", 1234.5, "<$      1,234.50>"},
        UsingCase{"< ###,###,###.##>", 12, "<          12.00>"},
        UsingCase{"  ###,###,###.##-", 123456789012.0, "  %123,456,789,012.00 "},
        // Out-of-balance masks: the floating dollar sign.
        UsingCase{"$$###.##- ", -25, "  $25.00- "},
        UsingCase{"$$#####,###.##-   ", 1234.5, "     $1,234.50    "},
        UsingCase{"$$###.##- ", 12345, "%$12345.00  "},
        // Percentages.
        UsingCase{"####.#", 12.34, "  12.3"}, UsingCase{"###.#", -5.25, " -5.3"},
        UsingCase{"<##.#>", 5.25, "< 5.3>"}, UsingCase{"###.#", 100, "100.0"},
        UsingCase{"###.#", 1000, "%1000.0"},
        // Half a cent rounds away from zero, binary noise notwithstanding.
        UsingCase{"###.##", 2.675, "  2.68"}, UsingCase{"###.##", 1.005, "  1.01"},
        UsingCase{"###.##", 1.115 * 3, "  3.35"}, UsingCase{"###.##", -0.125, " -0.13"},
        // A negative that rounds to zero prints no minus.
        UsingCase{"###.##-", -0.004, "  0.00 "}, UsingCase{"#.##", -0.5, "-.50"},
        UsingCase{".##", 0.5, ".50"}, UsingCase{"#####", 2.5, "    3"}));

// A mask needs at least one numeric field; plain text alone throws instead of being printed back.
TEST(FormatUsing, MaskWithoutFieldIsRefused) {
  EXPECT_THROW(FormatUsing("abc", 1), std::invalid_argument);
}

// Singles print from their 7 significant digits, then the mask rounds; the
// binary value of most half cents lies below the half.
TEST(FormatUsingSingle, RoundsTheSevenDigitDecimal) {
  struct Case {
    const char* mask;
    float value;
    const char* expected;
  };
  // 1.005f is stored as about 1.004999995, which would round to 1.00 directly; seven digits make
  // it 1.005 first, hence 1.01. Width is judged after rounding: 999.95f becomes 1000.0 and
  // overflows "###.#", but fits "####.#".
  const Case cases[] = {
      {"####.#", 99.95f, " 100.0"},
      {"####.#", 999.95f, "1000.0"},
      {"$$###.##-", 1.005f, "   $1.01 "},
      {"$$###.##-", -1.005f, "   $1.01-"},
      {"####.##", 0.005f, "   0.01"},
      {"####.##", -2.675f, "  -2.68"},
      {"###.#", 999.95f, "%1000.0"},
      {"##.#", 99.94f, "99.9"},
      {"##.#", 99.95f, "%100.0"},
      {"<##.#>", 12.25f, "<12.3>"},
      {" $###,###,###.##-", 1234.565f, " $      1,234.57 "},
      {"####", 9999.5f, "%10000"},
      {"####.##", 0.0f, "   0.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatUsingSingle(c.mask, c.value), c.expected) << c.mask << " " << c.value;
  }
}

// Steps of 10 from 5 visit the amounts ending in half a cent, 0.005 to 999.995, which makes
// 100,000 values. The expected text comes from FormatUsing on the same decimal as a double, so
// this test relies on the mask cases above.
TEST(FormatUsingSingle, EveryHalfCentPrintsAsItsDecimal) {
  char decimal[32];
  for (int mills = 5; mills <= 999995; mills += 10) {
    // The zero padding matters: 5 mills must become "0.005", not "0.5".
    std::snprintf(decimal, sizeof decimal, "%d.%03d", mills / 1000, mills % 1000);
    const float single = std::strtof(decimal, nullptr);
    // ASSERT ends the test at the first mismatch; EXPECT could report one for every amount in the
    // loop.
    ASSERT_EQ(FormatUsingSingle("####.##", single),
              FormatUsing("####.##", std::strtod(decimal, nullptr)))
        << decimal;
    // The negative amounts show that halves round away from zero on both sides.
    ASSERT_EQ(FormatUsingSingle("####.##", -single),
              FormatUsing("####.##", -std::strtod(decimal, nullptr)))
        << decimal;
  }
}

struct ValCase {
  const char* text;
  double expected;
};

// Blanks inside a number are skipped, so "1 2" is 12, and reading stops at the first character
// that does not fit, so "1,000" is 1. Hex wraps as a signed 16-bit value, making "&HFFFF" -1, and
// "&" without a letter reads octal: "&17" is 8 + 7 = 15.
TEST(Val, ReadsTheLeadingNumberAsBasic) {
  const ValCase cases[] = {
      {"", 0},
      {"abc", 0},
      {"12abc", 12},
      {"  42", 42},
      {"1 2", 12},
      {"- 5", -5},
      {"+7", 7},
      {"3.25", 3.25},
      {".5", 0.5},
      {"1.5E2", 150},
      {"1.5d-1", 0.15},
      {"2E", 2},
      {"50-", 50},
      {"1,000", 1},
      {"&HFF", 255},
      {"&HFFFF", -1},
      {"&O17", 15},
      {"&17", 15},
      {"1.2.3", 1.2},
      {"-0", 0},
      {"03/31/88", 3},
      {"0388", 388},
      {"123456789012345", 123456789012345.0},
  };
  for (const ValCase& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.expected) << '"' << c.text << '"';
}

// The cases run backwards here: `expected` is the number put in and `text` is the result. A number
// that is not negative keeps a blank in the sign's place.
TEST(Str, DoubleFormsAreBasicsShortest) {
  const ValCase cases[] = {
      {" 0", 0},
      {" 25", 25},
      {"-1.5", -1.5},
      {" .5", 0.5},
      {"-.05", -0.05},
      {" 1234567.89", 1234567.89},
      {" 1000000000000000", 1e15},
      {" 1D+16", 1e16},
      {" 1.5D+16", 1.5e16},
      {" .0000000000000001", 1e-16},
      {" 1D-17", 1e-17},
      {" .1", 0.1},
      {" 3.345", 1.115 * 3},
      // Decimal amounts print without the binary error of their last bit.
      {" 82619.9", 82619.9},
      {" 524914.06", 524914.06},
      {" 1234567890123456", 1234567890123456.0},
      {" .3", 0.1 + 0.2},
  };
  for (const ValCase& c : cases) EXPECT_EQ(Str(c.expected), c.text);
}

// 9999999 still fits seven digits, while 1e7 needs eight and changes to the exponent form. On the
// small side the change falls between 1e-7 and 1e-8.
TEST(Str, SingleFormsHaveSevenDigits) {
  EXPECT_EQ(StrSingle(9999999.0f), " 9999999");
  EXPECT_EQ(StrSingle(1e7f), " 1E+07");
  EXPECT_EQ(StrSingle(1e-7f), " .0000001");
  EXPECT_EQ(StrSingle(1e-8f), " 1E-08");
  EXPECT_EQ(StrSingle(0.05f), " .05");
  EXPECT_EQ(StrSingle(-12.5f), "-12.5");
  EXPECT_EQ(StrSingle(1234.0f), " 1234");
}

// Replies with an exponent letter or a percent sign count as 0 here, although Val reads such
// exponents: "1.5E2" is 150 there, while "1E3" is 0 here.
TEST(ReplyNumber, CommandLettersAndTrailingMinus) {
  EXPECT_EQ(ReplyNumber("50", 1), 50);
  EXPECT_EQ(ReplyNumber("50-", 1), -50);
  EXPECT_EQ(ReplyNumber("-50", 1), -50);
  EXPECT_EQ(ReplyNumber("50-", 0), 50);  // no result number: the minus is not read
  EXPECT_EQ(ReplyNumber("1E3", 1), 0);
  EXPECT_EQ(ReplyNumber("2d", 1), 0);
  EXPECT_EQ(ReplyNumber("10%", 1), 0);
  EXPECT_EQ(ReplyNumber("", 1), 0);
  EXPECT_EQ(ReplyNumber("12.5", 2), 12.5);
}

}  // namespace
}  // namespace kp
