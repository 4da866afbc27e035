#include "core/mbf.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace kp {
namespace {

constexpr int kMbfBias = 128;

std::string ShowValue(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// Splits a nonzero value's magnitude into the MBF exponent byte and the
// mantissa scaled to `bits` bits with the leading 1 in the top bit. Returns
// false when the magnitude is below MBF's smallest value.
bool Split(double value, int bits, int& exponent, std::uint64_t& mantissa) {
  if (std::isnan(value)) {
    throw std::range_error("value " + ShowValue(value) +
                           " is not a number and cannot be stored as a "
                           "Microsoft Binary Format number");
  }
  int binaryExponent = 0;
  const double fraction = std::frexp(std::fabs(value), &binaryExponent);  // [0.5, 1)
  exponent = binaryExponent + kMbfBias;
  if (std::isinf(value) || exponent > 255) {
    throw std::range_error("value " + ShowValue(value) +
                           " is too large for a Microsoft Binary Format number");
  }
  if (exponent < 1) return false;
  mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, bits));
  return true;
}

}  // namespace

std::array<std::uint8_t, 8> ToMbfDouble(double value) {
  std::array<std::uint8_t, 8> bytes{};
  if (value == 0) return bytes;
  int exponent = 0;
  std::uint64_t mantissa = 0;  // 56 bits; the top one is the implied 1
  if (!Split(value, 56, exponent, mantissa)) return bytes;
  for (int i = 0; i < 6; ++i) {
    bytes[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  }
  bytes[6] = static_cast<std::uint8_t>(((mantissa >> 48) & 0x7F) |
                                       (std::signbit(value) ? 0x80 : 0));
  bytes[7] = static_cast<std::uint8_t>(exponent);
  return bytes;
}

double FromMbfDouble(const std::uint8_t* bytes) {
  const int exponent = bytes[7];
  if (exponent == 0) return 0.0;
  std::uint64_t mantissa = std::uint64_t{1} << 55;
  mantissa |= static_cast<std::uint64_t>(bytes[6] & 0x7F) << 48;
  for (int i = 0; i < 6; ++i) {
    mantissa |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  }
  // 56 significant bits down to 53: to nearest, ties to even. A carry makes
  // the top 2^53, which ldexp carries into the exponent.
  std::uint64_t kept = mantissa >> 3;
  const unsigned dropped = static_cast<unsigned>(mantissa & 7);
  if (dropped > 4 || (dropped == 4 && (kept & 1) != 0)) ++kept;
  const double magnitude =
      std::ldexp(static_cast<double>(kept), exponent - kMbfBias - 53);
  return (bytes[6] & 0x80) != 0 ? -magnitude : magnitude;
}

std::array<std::uint8_t, 4> ToMbfSingle(float value) {
  std::array<std::uint8_t, 4> bytes{};
  if (value == 0) return bytes;
  int exponent = 0;
  std::uint64_t mantissa = 0;  // 24 bits; the top one is the implied 1
  if (!Split(static_cast<double>(value), 24, exponent, mantissa)) {
    return bytes;
  }
  bytes[0] = static_cast<std::uint8_t>(mantissa);
  bytes[1] = static_cast<std::uint8_t>(mantissa >> 8);
  bytes[2] = static_cast<std::uint8_t>(((mantissa >> 16) & 0x7F) |
                                       (std::signbit(value) ? 0x80 : 0));
  bytes[3] = static_cast<std::uint8_t>(exponent);
  return bytes;
}

float FromMbfSingle(const std::uint8_t* bytes) {
  const int exponent = bytes[3];
  if (exponent == 0) return 0.0f;
  const std::uint32_t mantissa = (std::uint32_t{1} << 23) |
                                 (static_cast<std::uint32_t>(bytes[2] & 0x7F) << 16) |
                                 (static_cast<std::uint32_t>(bytes[1]) << 8) | bytes[0];
  // Exact in double; the narrowing only rounds below the normal float range.
  const double magnitude =
      std::ldexp(static_cast<double>(mantissa), exponent - kMbfBias - 24);
  const float result = static_cast<float>(magnitude);
  return (bytes[2] & 0x80) != 0 ? -result : result;
}

namespace {

struct Unpacked {
  bool negative = false;
  int exponent = 0;         // 0: zero
  std::uint64_t mantissa = 0;  // 56 bits, the implied 1 at bit 55
};

Unpacked Unpack(const MbfDouble& m) {
  Unpacked u;
  u.exponent = m.bytes[7];
  if (u.exponent == 0) return u;
  u.negative = (m.bytes[6] & 0x80) != 0;
  u.mantissa = std::uint64_t{1} << 55;
  u.mantissa |= static_cast<std::uint64_t>(m.bytes[6] & 0x7F) << 48;
  for (int i = 0; i < 6; ++i) u.mantissa |= static_cast<std::uint64_t>(m.bytes[i]) << (8 * i);
  return u;
}

MbfDouble Pack(bool negative, int exponent, std::uint64_t mantissa) {
  MbfDouble m;
  for (int i = 0; i < 6; ++i) m.bytes[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  m.bytes[6] = static_cast<std::uint8_t>(((mantissa >> 48) & 0x7F) | (negative ? 0x80 : 0));
  m.bytes[7] = static_cast<std::uint8_t>(exponent);
  return m;
}

}  // namespace

MbfDouble MbfDifference(const MbfDouble& a, const MbfDouble& b) {
  Unpacked x = Unpack(a);
  Unpacked y = Unpack(b);
  y.negative = !y.negative;  // a + (-b)
  if (y.exponent == 0) return a;
  if (x.exponent == 0) return Pack(y.negative, y.exponent, y.mantissa);
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.mantissa < y.mantissa)) std::swap(x, y);
  // 70 guard bits below each mantissa; what shifts out of the smaller one
  // leaves a sticky bit, which is all rounding needs of it.
  __extension__ typedef unsigned __int128 U128;
  constexpr int kGuard = 70;
  const U128 big = static_cast<U128>(x.mantissa) << kGuard;
  const int shift = x.exponent - y.exponent;
  U128 small = 0;
  if (shift < 56 + kGuard) {
    const U128 full = static_cast<U128>(y.mantissa) << kGuard;
    small = full >> shift;
    if ((small << shift) != full) small |= 1;
  } else {
    small = 1;
  }
  const U128 r = x.negative == y.negative ? big + small : big - small;
  if (r == 0) return MbfDouble{};
  int top = 127;
  while (((r >> top) & 1) == 0) --top;
  // Keep 56 bits, rounded to nearest, ties to even.
  const int drop = top - 55;  // top is at least kGuard, so some bits always drop
  std::uint64_t kept = static_cast<std::uint64_t>(r >> drop);
  const U128 rest = r & ((static_cast<U128>(1) << drop) - 1);
  const U128 half = static_cast<U128>(1) << (drop - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  int exponent = x.exponent + top - (55 + kGuard);
  if (kept == (std::uint64_t{1} << 56)) {
    kept >>= 1;
    ++exponent;
  }
  if (exponent > 255) {
    throw std::range_error("the difference is too large for a Microsoft Binary Format number");
  }
  if (exponent < 1) return MbfDouble{};
  return Pack(x.negative, exponent, kept);
}

std::int16_t GetInt16(const std::uint8_t* bytes) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
}

void PutInt16(std::uint8_t* bytes, int value) {
  if (value < -32768 || value > 32767) {
    throw std::range_error("value " + std::to_string(value) +
                           " is too large for a 16-bit integer field");
  }
  const auto word = static_cast<std::uint16_t>(value);
  bytes[0] = static_cast<std::uint8_t>(word & 0xFF);
  bytes[1] = static_cast<std::uint8_t>(word >> 8);
}

}  // namespace kp
