#include "core/mbf.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

// Unsigned integers of any size for the exact decimal conversion: 32-bit
// limbs, least significant first, no leading zero limbs.
class BigUnsigned {
 public:
  void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t v = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  BigUnsigned Shifted(int bits) const {
    BigUnsigned r;
    if (limbs_.empty()) return r;
    const int whole = bits / 32;
    const int part = bits % 32;
    r.limbs_.assign(static_cast<std::size_t>(whole), 0);
    std::uint32_t carry = 0;
    for (std::uint32_t limb : limbs_) {
      r.limbs_.push_back(part == 0 ? limb : (limb << part) | carry);
      carry = part == 0 ? 0 : limb >> (32 - part);
    }
    if (carry != 0) r.limbs_.push_back(carry);
    return r;
  }
  bool IsZero() const { return limbs_.empty(); }
  int BitLength() const {
    if (limbs_.empty()) return 0;
    int bits = 32 * static_cast<int>(limbs_.size() - 1);
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) ++bits;
    return bits;
  }
  friend int Compare(const BigUnsigned& a, const BigUnsigned& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }
  // *this -= other; other must not be larger.
  void Subtract(const BigUnsigned& other) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t v = std::int64_t{limbs_[i]} - borrow -
                       (i < other.limbs_.size() ? std::int64_t{other.limbs_[i]} : 0);
      borrow = v < 0 ? 1 : 0;
      limbs_[i] = static_cast<std::uint32_t>(v + (borrow << 32));
    }
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

// floor(numerator / denominator) for a quotient below 2^58, by binary long
// division; the numerator is left holding the remainder.
std::uint64_t DivideSmallQuotient(BigUnsigned& numerator, const BigUnsigned& denominator) {
  std::uint64_t quotient = 0;
  for (int bit = 57; bit >= 0; --bit) {
    const BigUnsigned step = denominator.Shifted(bit);
    if (Compare(step, numerator) <= 0) {
      numerator.Subtract(step);
      quotient |= std::uint64_t{1} << bit;
    }
  }
  return quotient;
}

// The 56-bit mantissa q (leading 1 in bit 55) and the scale k of
// digits / scale = q * 2^-k, before rounding, with how the dropped remainder
// compares with one half (-1, 0, 1).
struct Scaled {
  std::uint64_t q = 0;
  int k = 0;
  int half = 0;
};

__extension__ using Wide = unsigned __int128;

int Bits(std::uint64_t v) { return static_cast<int>(std::bit_width(v)); }

// Up to 18 digits: both numbers fit 64 bits, every shifted one 128. The
// shifted numerator of a money amount fits 64 bits, which spares the
// 128-bit division.
// Inlined, so that a constant scale (the cents' 100) divides as a multiplication.
[[gnu::always_inline]] inline Scaled ScaleNarrow(std::uint64_t digits, std::uint64_t scale) {
  Scaled s;
  s.k = 55 - (Bits(digits) - Bits(scale));
  Wide remainder = 0;
  Wide divisor = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (s.k >= 0 && Bits(digits) + s.k <= 64) {
      const std::uint64_t a = digits << s.k;
      s.q = a / scale;
      remainder = a % scale;
      divisor = scale;
    } else {
      const Wide a = s.k >= 0 ? Wide{digits} << s.k : Wide{digits};
      divisor = s.k >= 0 ? Wide{scale} : Wide{scale} << -s.k;
      s.q = static_cast<std::uint64_t>(a / divisor);
      remainder = a % divisor;
    }
    if (s.q >= std::uint64_t{1} << 55) break;
    ++s.k;
  }
  const Wide twice = remainder << 1;
  s.half = twice < divisor ? -1 : (twice == divisor ? 0 : 1);
  return s;
}

// Any number of digits.
Scaled ScaleWide(const BigUnsigned& digits, const BigUnsigned& scale) {
  Scaled s;
  s.k = 55 - (digits.BitLength() - scale.BitLength());
  BigUnsigned remainder;
  BigUnsigned divisor;
  for (int attempt = 0; attempt < 2; ++attempt) {
    remainder = digits.Shifted(std::max(s.k, 0));
    divisor = scale.Shifted(std::max(-s.k, 0));
    s.q = DivideSmallQuotient(remainder, divisor);
    if (s.q >= std::uint64_t{1} << 55) break;
    ++s.k;
  }
  s.half = Compare(remainder.Shifted(1), divisor);
  return s;
}

// The bytes of q * 2^-k rounded to 56 bits, to nearest with ties to even.
std::array<std::uint8_t, 8> Rounded(Scaled s, bool negative, std::string_view text) {
  std::array<std::uint8_t, 8> bytes{};
  if (s.half > 0 || (s.half == 0 && (s.q & 1) != 0)) ++s.q;
  if (s.q == std::uint64_t{1} << 56) {
    s.q >>= 1;
    --s.k;
  }
  // value = q * 2^-k = 0.1m * 2^(56 - k), so the exponent byte is 184 - k.
  const int exponent = 56 - s.k + kMbfBias;
  if (exponent > 255) {
    throw std::range_error("value " + std::string(text) +
                           " is too large for a Microsoft Binary Format number");
  }
  if (exponent < 1) return bytes;
  for (int b = 0; b < 6; ++b) bytes[b] = static_cast<std::uint8_t>(s.q >> (8 * b));
  bytes[6] = static_cast<std::uint8_t>(((s.q >> 48) & 0x7F) | (negative ? 0x80 : 0));
  bytes[7] = static_cast<std::uint8_t>(exponent);
  return bytes;
}

}  // namespace

std::array<std::uint8_t, 8> DecimalToMbfDouble(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // The digits as a number over a power of ten; leading zeros do not count
  // towards the 18 digits of the 128-bit path, and only longer texts build
  // big integers.
  const std::size_t first = i;
  std::uint64_t narrowDigits = 0;
  std::uint64_t narrowScale = 1;
  int significant = 0;
  int decimals = 0;
  int digitCount = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      const auto d = static_cast<std::uint64_t>(c - '0');
      if (significant > 0 || d != 0) ++significant;
      if (point) ++decimals;
      if (significant <= 18 && decimals <= 18) {
        narrowDigits = narrowDigits * 10 + d;
        if (point) narrowScale *= 10;
      }
      ++digitCount;
    } else {
      break;
    }
  }
  if (digitCount == 0 || i != text.size()) {
    throw std::invalid_argument("\"" + std::string(text) + "\" is not a decimal number");
  }
  std::array<std::uint8_t, 8> bytes{};
  if (significant == 0) return bytes;
  Scaled s;
  if (significant <= 18 && decimals <= 18) {
    s = ScaleNarrow(narrowDigits, narrowScale);
  } else {
    BigUnsigned digits;
    BigUnsigned scale;
    scale.MultiplyAdd(1, 1);
    bool inFraction = false;
    for (std::size_t j = first; j < text.size(); ++j) {
      if (text[j] == '.') {
        inFraction = true;
        continue;
      }
      digits.MultiplyAdd(10, static_cast<std::uint32_t>(text[j] - '0'));
      if (inFraction) scale.MultiplyAdd(10, 0);
    }
    s = ScaleWide(digits, scale);
  }
  return Rounded(s, negative, text);
}

std::array<std::uint8_t, 8> CentsToMbfDouble(long long cents) {
  if (cents == 0) return {};
  const std::uint64_t magnitude =
      cents < 0 ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
  return Rounded(ScaleNarrow(magnitude, 100), cents < 0, "");
}

std::array<std::uint8_t, 8> ToMbfDouble(double value) {
  std::array<std::uint8_t, 8> bytes{};
  if (value == 0) return bytes;
  int exponent = 0;
  std::uint64_t mantissa = 0;  // 56 bits; the top one is the implied 1
  if (!Split(value, 56, exponent, mantissa)) return bytes;
  for (int i = 0; i < 6; ++i) {
    bytes[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  }
  bytes[6] =
      static_cast<std::uint8_t>(((mantissa >> 48) & 0x7F) | (std::signbit(value) ? 0x80 : 0));
  bytes[7] = static_cast<std::uint8_t>(exponent);
  return bytes;
}

std::array<std::uint8_t, 8> ToMbfDoubleKeeping(
    double value, const std::optional<std::array<std::uint8_t, 8>>& stored) {
  if (stored && FromMbfDouble(stored->data()) == value) return *stored;
  return ToMbfDouble(value);
}

double FromMbfDouble(const std::uint8_t* bytes) {
  const int exponent = bytes[7];
  if (exponent == 0) return 0.0;
  std::uint64_t mantissa = std::uint64_t{1} << 55;
  mantissa |= static_cast<std::uint64_t>(bytes[6] & 0x7F) << 48;
  for (int i = 0; i < 6; ++i) {
    mantissa |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  }
  // 56 significant bits down to 53: to nearest, ties to even.
  std::uint64_t kept = mantissa >> 3;
  const unsigned dropped = static_cast<unsigned>(mantissa & 7);
  if (dropped > 4 || (dropped == 4 && (kept & 1) != 0)) ++kept;
  // kept * 2^(exponent - bias - 53), built as the IEEE bits: every MBF
  // exponent is a normal double's. The implied 1 (2^52) is taken off the
  // fraction; a carry to 2^53 adds one to the exponent field by itself.
  const std::uint64_t biased = static_cast<std::uint64_t>(exponent - kMbfBias - 1 + 1023);
  std::uint64_t bits = (biased << 52) + kept - (std::uint64_t{1} << 52);
  if ((bytes[6] & 0x80) != 0) bits |= std::uint64_t{1} << 63;
  return std::bit_cast<double>(bits);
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
  bytes[2] =
      static_cast<std::uint8_t>(((mantissa >> 16) & 0x7F) | (std::signbit(value) ? 0x80 : 0));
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
  const double magnitude = std::ldexp(static_cast<double>(mantissa), exponent - kMbfBias - 24);
  const float result = static_cast<float>(magnitude);
  return (bytes[2] & 0x80) != 0 ? -result : result;
}

namespace {

struct Unpacked {
  bool negative = false;
  int exponent = 0;            // 0: zero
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
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.mantissa < y.mantissa))
    std::swap(x, y);
  // 70 guard bits below each mantissa; what shifts out of the smaller one
  // leaves a sticky bit, which is all rounding needs of it.
  __extension__ using U128 = unsigned __int128;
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
