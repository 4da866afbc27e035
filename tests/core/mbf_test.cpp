/*
 * Checks the conversions between IEEE floating point, decimal text, counts of cents and MBF byte
 * arrays, and the subtraction of two MBF doubles. Fixed tables pin exact bytes, and loops with
 * seeded generators compare one route with another, such as encoding with decoding or cents with
 * decimal text. An MBF double has 56 mantissa bits and an IEEE double 53, so several expectations
 * turn on the low three bits.
 */
#include "core/mbf.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace kp {
namespace {

using Bytes8 = std::array<std::uint8_t, 8>;
using Bytes4 = std::array<std::uint8_t, 4>;

// The last byte is an exponent biased by 128, the top bit of the byte before it is the sign, and
// the leading mantissa bit is implied. For 10.0 the bytes 0x20, 0x84 mean a mantissa of 0xA0 / 256
// = 0.625 and an exponent of 132 - 128 = 4, so 0.625 * 16 = 10.
TEST(Mbf, KnownDoubleBytes) {
  struct Case {
    double value;
    Bytes8 bytes;
  };
  const Case cases[] = {
      {0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {1.0, {0, 0, 0, 0, 0, 0, 0x00, 0x81}},
      {-1.0, {0, 0, 0, 0, 0, 0, 0x80, 0x81}},
      {0.5, {0, 0, 0, 0, 0, 0, 0x00, 0x80}},
      {10.0, {0, 0, 0, 0, 0, 0, 0x20, 0x84}},
      {-25.0, {0, 0, 0, 0, 0, 0, 0xC8, 0x85}},
      {0.1, {0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x4C, 0x7D}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToMbfDouble(c.value), c.bytes) << c.value;
    EXPECT_EQ(FromMbfDouble(c.bytes.data()), c.value) << c.value;
  }
}

TEST(Mbf, KnownSingleBytes) {
  const Bytes4 one{0x00, 0x00, 0x00, 0x81};
  EXPECT_EQ(ToMbfSingle(1.0f), one);
  EXPECT_EQ(FromMbfSingle(one.data()), 1.0f);
  const Bytes4 minusHalf{0x00, 0x00, 0x80, 0x80};
  EXPECT_EQ(ToMbfSingle(-0.5f), minusHalf);
  const Bytes4 thousand{0x00, 0x00, 0x7A, 0x8A};
  EXPECT_EQ(ToMbfSingle(1000.0f), thousand);
}

// The exponent byte alone marks zero, so leftover mantissa bits and a set sign bit (0xFF, 0xD6)
// must not leak into the result.
TEST(Mbf, ExponentZeroIsZeroWhateverTheMantissa) {
  const Bytes8 d{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  EXPECT_EQ(FromMbfDouble(d.data()), 0.0);
  const Bytes4 s{0x12, 0x34, 0xD6, 0x00};
  EXPECT_EQ(FromMbfSingle(s.data()), 0.0f);
}

// Exact equality holds because 53 double bits fit in 56 and 24 float bits in 24, and these amounts
// stay well inside the exponent range.
TEST(Mbf, RoundTripsAreExact) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> cents(-1e12, 1e12);
  for (int i = 0; i < 20000; ++i) {
    const double amount = std::round(cents(random)) / 100.0;
    const Bytes8 b = ToMbfDouble(amount);
    ASSERT_EQ(FromMbfDouble(b.data()), amount);
    const float single = static_cast<float>(amount / 1e6);
    const Bytes4 s = ToMbfSingle(single);
    ASSERT_EQ(FromMbfSingle(s.data()), single);
  }
}

// The decoder builds the double's bits itself: the same value as the
// rounded mantissa scaled by its power of two, over every exponent.
TEST(Mbf, ReadingIsTheRoundedMantissaScaled) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 200000; ++i) {
    Bytes8 b;
    const std::uint64_t r = random();
    for (std::size_t k = 0; k < 8; ++k) b[k] = static_cast<std::uint8_t>(r >> (8 * k));
    if (i < 512)
      b[7] = static_cast<std::uint8_t>(i % 256);  // every exponent, the extremes included
    if (i % 7 == 0) b[0] |= 0x07;                 // carries into the exponent
    std::uint64_t mantissa =
        (std::uint64_t{1} << 55) | (static_cast<std::uint64_t>(b[6] & 0x7F) << 48);
    for (std::size_t k = 0; k < 6; ++k) mantissa |= static_cast<std::uint64_t>(b[k]) << (8 * k);
    std::uint64_t kept = mantissa >> 3;
    const unsigned dropped = static_cast<unsigned>(mantissa & 7);
    // Dropped bits 100 are a tie: they raise an odd kept and leave an even one. If kept reaches
    // 2^53 the cast to double is still exact, so ldexp does the carry into the exponent.
    if (dropped > 4 || (dropped == 4 && (kept & 1) != 0)) ++kept;
    // kept is a 53-bit integer, hence the extra -53. For 1.0 it is 2^52 with exponent byte 129,
    // and 2^52 * 2^(129 - 128 - 53) = 1.
    const double magnitude = std::ldexp(static_cast<double>(kept), b[7] - 128 - 53);
    const double expected = b[7] == 0 ? 0.0 : ((b[6] & 0x80) != 0 ? -magnitude : magnitude);
    ASSERT_EQ(FromMbfDouble(b.data()), expected) << i;
  }
}

TEST(Mbf, ReadingRoundsTheExtraBitsToNearestEven) {
  // 1.0 with the three extra mantissa bits 100 (a tie) stays 1.0; 101 rounds up.
  Bytes8 b = ToMbfDouble(1.0);
  b[0] = 0x04;
  EXPECT_EQ(FromMbfDouble(b.data()), 1.0);
  b[0] = 0x05;
  EXPECT_EQ(FromMbfDouble(b.data()), std::nextafter(1.0, 2.0));
  // All mantissa bits set carries into the exponent: just below 2 rounds to 2.
  Bytes8 c{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x81};
  EXPECT_EQ(FromMbfDouble(c.data()), 2.0);
}

// Exponent byte 255 covers magnitudes below 2^127, so 2^127 itself throws while the double just
// under it fits. The smallest nonzero magnitude is 2^-128, about 2.9e-39, so 1e-40 becomes zero.
// Negative zero loses its sign and gives zero bytes.
TEST(Mbf, OutOfRangeIsAnErrorAndTinyIsZero) {
  EXPECT_THROW(ToMbfDouble(1e39), std::range_error);
  EXPECT_THROW(ToMbfDouble(-std::ldexp(1.0, 127)), std::range_error);
  EXPECT_THROW(ToMbfDouble(std::nan("")), std::range_error);
  EXPECT_THROW(ToMbfSingle(INFINITY), std::range_error);
  EXPECT_NO_THROW(ToMbfDouble(std::nextafter(std::ldexp(1.0, 127), 0.0)));
  EXPECT_EQ(ToMbfDouble(1e-40), Bytes8{});
  EXPECT_EQ(ToMbfDouble(-0.0), Bytes8{});
}

// The low byte of 1234.56 is 0x52 at 56 bits. A detour through a double rounds to 53 bits first
// and leaves 0x50, so the text must be converted directly to get these bytes.
TEST(MbfDecimal, NearestMbfOfTheDecimalNotOfTheDouble) {
  // Expected bytes worked out with exact rational arithmetic.
  struct Case {
    const char* text;
    Bytes8 bytes;
  };
  const Case cases[] = {
      {"1234.56", {0x52, 0xB8, 0x1E, 0x85, 0xEB, 0x51, 0x1A, 0x8B}},
      {"0.1", {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x4C, 0x7D}},
      {"-1234.56", {0x52, 0xB8, 0x1E, 0x85, 0xEB, 0x51, 0x9A, 0x8B}},
      {"0.01", {0xD7, 0xA3, 0x70, 0x3D, 0x0A, 0xD7, 0x23, 0x7A}},
      {"-.05", {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x7C}},
      {"0.3", {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0x19, 0x7F}},
      {"999999999999.99", {0x71, 0xFD, 0xFF, 0x0F, 0xA5, 0xD4, 0x68, 0xA8}},
      {"3650.00", {0, 0, 0, 0, 0, 0x20, 0x64, 0x8C}},
      {"+48250", {0, 0, 0, 0, 0, 0x7A, 0x3C, 0x90}},
      {"1", {0, 0, 0, 0, 0, 0, 0x00, 0x81}},
      {"0.5", {0, 0, 0, 0, 0, 0, 0x00, 0x80}},
      {"-0.00", {0, 0, 0, 0, 0, 0, 0, 0}},
      // More than 18 digits take the big-integer path.
      {"1234.560000000000000000000", {0x52, 0xB8, 0x1E, 0x85, 0xEB, 0x51, 0x1A, 0x8B}},
      {"0.1000000000000000000000", {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x4C, 0x7D}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalToMbfDouble(c.text), c.bytes) << c.text;
  // The old path: the MBF image of the nearest IEEE double is one step off.
  EXPECT_EQ(ToMbfDouble(1234.56)[0], 0x50);
}

TEST(MbfDecimal, AgreesWithTheExactPathAndReadsBackToTheCent) {
  std::mt19937_64 random(11);
  std::uniform_int_distribution<long long> cents(-99999999999999, 99999999999999);
  for (int i = 0; i < 20000; ++i) {
    const long long c = cents(random);
    char text[32];
    // The sign is written apart because integer division drops it below one unit: -5 / 100 is 0,
    // yet the text must be -0.05.
    std::snprintf(text, sizeof text, "%s%lld.%02lld", c < 0 ? "-" : "", std::llabs(c) / 100,
                  std::llabs(c) % 100);
    const Bytes8 b = DecimalToMbfDouble(text);
    ASSERT_EQ(CentsToMbfDouble(c), b) << text;
    const double back = FromMbfDouble(b.data());
    ASSERT_EQ(std::llround(back * 100), c) << text;
    // The value read back was rounded to 56 bits and then to 53, so it may differ from strtod's
    // single rounding, but by no more than one step between doubles.
    ASSERT_LE(std::fabs(back - std::strtod(text, nullptr)),
              std::fabs(std::nextafter(back, 0.0) - back))
        << text;
    // The 128-bit path and the big-integer one (trailing zeros force it) agree.
    ASSERT_EQ(b, DecimalToMbfDouble(std::string(text) + "00000000000000000")) << text;
    // Quarters are exact in binary: then both paths give the same bytes.
    if (c % 25 == 0) {
      ASSERT_EQ(b, ToMbfDouble(static_cast<double>(c) / 100)) << text;
    }
  }
}

// Every width of amount, from one cent to the largest count of cents, with
// the ties and the carries of rounding that each width brings.
TEST(MbfDecimal, CentsOfEveryWidthAgreeWithTheDecimalText) {
  std::mt19937_64 random(5);
  for (int bits = 1; bits <= 63; ++bits) {
    const unsigned long long top = bits == 63 ? ~0ull >> 1 : (1ull << bits) - 1;
    // Values at the edges of a width: for bits = 8 they include 255, 127, 128 and 205. Above 53
    // bits a detour through a double would lose digits.
    for (unsigned long long m : {top, top >> 1, (top >> 1) + 1, top > 50 ? top - 50 : top,
                                 (top >> 1) | (random() & (top >> 1))}) {
      for (const long long c : {static_cast<long long>(m), -static_cast<long long>(m)}) {
        const std::string text = (c < 0 ? "-" : "") + std::to_string(m / 100) + "." +
                                 std::string(m % 100 < 10 ? "0" : "") + std::to_string(m % 100);
        ASSERT_EQ(CentsToMbfDouble(c), DecimalToMbfDouble(text)) << text;
      }
    }
  }
  // The minimum has no positive counterpart in long long, so the loop's negation cannot produce
  // it.
  EXPECT_EQ(CentsToMbfDouble(std::numeric_limits<long long>::min()),
            DecimalToMbfDouble("-92233720368547758.08"));
}

// At least one digit is needed. Malformed text and a value too large throw different types, so a
// caller can tell them apart.
TEST(MbfDecimal, BadTextAndRange) {
  for (const char* bad : {"", "-", ".", "1.2.3", "12a", " 1", "1e5", "$5"}) {
    EXPECT_THROW(DecimalToMbfDouble(bad), std::invalid_argument) << bad;
  }
  EXPECT_THROW(DecimalToMbfDouble("170141183460469231731687303715884105728"),
               std::range_error);                                   // 2^127
  EXPECT_NO_THROW(DecimalToMbfDouble("1" + std::string(38, '0')));  // 1e38, below 2^127
  EXPECT_EQ(DecimalToMbfDouble("0." + std::string(60, '0') + "1"), Bytes8{});
}

// -2 is 0xFFFE, stored low byte first. 40000 is above 32767 and must throw instead of wrapping to
// a negative number.
TEST(Mbf, Int16IsLittleEndianTwosComplement) {
  std::uint8_t b[2];
  PutInt16(b, -2);
  EXPECT_EQ(b[0], 0xFE);
  EXPECT_EQ(b[1], 0xFF);
  EXPECT_EQ(GetInt16(b), -2);
  PutInt16(b, 1000);
  EXPECT_EQ(GetInt16(b), 1000);
  EXPECT_THROW(PutInt16(b, 40000), std::range_error);
}

TEST(MbfDouble, DifferenceIsExactMbfArithmetic) {
  // Builds a value from raw bytes, so that operands can hold bits a double lacks. The list must
  // have at most eight entries, since i is not checked.
  const auto m = [](std::initializer_list<int> b) {
    Bytes8 bytes{};
    std::size_t i = 0;
    for (int v : b) bytes[i++] = static_cast<std::uint8_t>(v);
    return MbfDouble::FromBytes(bytes.data());
  };
  const MbfDouble full =
      m({0x52, 0xb8, 0x1e, 0x85, 0xeb, 0x51, 0x1a, 0x8b});  // 1234.56, all 56 bits
  struct Case {
    const char* name;
    MbfDouble a, b;
    Bytes8 want;
  };
  // Taking 1000 from 1234.56 moves the leading bit down three places: the exponent falls from 0x8b
  // to 0x88, and the low byte becomes 0x52 * 8 = 0x290, which leaves 0x90. Operands passed through
  // doubles would lose those bits.
  const Case cases[] = {
      {"minus zero keeps every bit", full, MbfDouble(0.0), full.bytes},
      {"zero minus", MbfDouble(0.0), full,
       m({0x52, 0xb8, 0x1e, 0x85, 0xeb, 0x51, 0x9a, 0x8b}).bytes},
      {"equal values", full, full, Bytes8{}},
      {"whole amounts", MbfDouble(500.0), MbfDouble(100.0), ToMbfDouble(400.0)},
      {"signs", MbfDouble(-25.0), MbfDouble(-100.0), ToMbfDouble(75.0)},
      {"credit minus debit", MbfDouble(-0.5), MbfDouble(0.25), ToMbfDouble(-0.75)},
      // The exact difference of the stored values, rounded once (worked
      // out with rational arithmetic).
      {"low bits survive", full, MbfDouble(1000.0),
       m({0x90, 0xc2, 0xf5, 0x28, 0x5c, 0x8f, 0x6a, 0x88}).bytes},
      // A tiny b changes nothing but the rounding: to nearest even.
      {"far smaller", MbfDouble(1.0), MbfDouble(std::ldexp(1.0, -100)), ToMbfDouble(1.0)},
  };
  for (const Case& c : cases) EXPECT_EQ(MbfDifference(c.a, c.b).bytes, c.want) << c.name;

  // Against doubles where both differences are exact (cents below 2^45).
  std::mt19937_64 random(11);
  std::uniform_int_distribution<long long> cents(-(1LL << 40), 1LL << 40);
  for (int i = 0; i < 20000; ++i) {
    const double x = static_cast<double>(cents(random)), y = static_cast<double>(cents(random));
    ASSERT_EQ(MbfDifference(MbfDouble(x), MbfDouble(y)).bytes, ToMbfDouble(x - y)) << x << " " << y;
  }
  // Both operands fit, but their difference is 2^127, the first magnitude out of range.
  EXPECT_THROW(MbfDifference(MbfDouble(std::ldexp(1.0, 126)), MbfDouble(-std::ldexp(1.0, 126))),
               std::range_error);
}

}  // namespace
}  // namespace kp
