// Microsoft Binary Format numbers and little-endian 16-bit integers, the byte
// forms the suite's record files keep their numeric fields in.
//
// MBF layout (double, 8 bytes): bytes 0-5 the low mantissa bytes, least
// significant first; byte 6 the sign (bit 7, set for negative) and the top
// seven mantissa bits; byte 7 the exponent e. The value is the mantissa read
// as the binary fraction 0.1m (leading 1 implied) times 2^(e-128); e = 0 is
// zero whatever the other bytes hold. Single (4 bytes) is the same with bytes
// 0-1 low mantissa, byte 2 sign and top bits, byte 3 exponent.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace kp {

// Exact: the 52 IEEE fraction bits are padded with zeros to MBF's 55.
// Throws std::range_error for NaN, infinities and magnitudes of 2^127 and
// above. Magnitudes below 2^-128 (MBF's smallest) and -0.0 store as zero,
// which is all eight bytes 0.
std::array<std::uint8_t, 8> ToMbfDouble(double value);
// Reads 8 bytes. The 55-bit mantissa is rounded to IEEE's 52 bits, to nearest
// with ties to even; a carry out of the mantissa raises the exponent.
double FromMbfDouble(const std::uint8_t* bytes);

// The MBF double nearest a decimal number written as text: an optional sign,
// digits, optionally a point and more digits ("-1234.56", "0.1", "12."), at
// least one digit in all. Exact (integer arithmetic on the digits), ties to
// even: 1234.56 is 52 b8 1e 85 eb 51 1a 8b, where ToMbfDouble of the nearest
// IEEE double gives 50 b8 ... . Throws std::invalid_argument for other text
// and std::range_error for magnitudes of 2^127 and above; magnitudes below
// 2^-128, and every zero, store as all eight bytes 0.
std::array<std::uint8_t, 8> DecimalToMbfDouble(std::string_view text);
// The same for a whole number of cents (cents / 100), without the text.
std::array<std::uint8_t, 8> CentsToMbfDouble(long long cents);

// The bytes `stored` when they read back as `value`, else ToMbfDouble(value):
// a field that keeps its stored form until the value itself changes.
std::array<std::uint8_t, 8> ToMbfDoubleKeeping(
    double value, const std::optional<std::array<std::uint8_t, 8>>& stored);

// Exact both ways. Throws std::range_error for NaN, infinities and magnitudes
// of 2^127 and above; magnitudes below 2^-128 store as zero.
std::array<std::uint8_t, 4> ToMbfSingle(float value);
// Reads 4 bytes. The two smallest MBF exponents lie below the normal float
// range; such values come back as the nearest (subnormal) float.
float FromMbfSingle(const std::uint8_t* bytes);

// An MBF double field as stored: its eight bytes. A value a program only
// carries from one record to another is copied as these bytes, so it keeps
// the three mantissa bits an IEEE double has no room for. It reads as a
// double (rounded as FromMbfDouble rounds) and is made from one exactly
// (throwing as ToMbfDouble throws), so it stands where a double is expected.
struct MbfDouble {
  std::array<std::uint8_t, 8> bytes{};  // all zero: 0

  MbfDouble() = default;
  MbfDouble(double value) : bytes(ToMbfDouble(value)) {}  // NOLINT(google-explicit-constructor)
  static MbfDouble FromBytes(const std::uint8_t* p) {
    MbfDouble m;
    std::memcpy(m.bytes.data(), p, m.bytes.size());
    return m;
  }
  double value() const { return FromMbfDouble(bytes.data()); }
  operator double() const { return value(); }  // NOLINT(google-explicit-constructor)
  void Store(std::uint8_t* p) const { std::memcpy(p, bytes.data(), bytes.size()); }
};

// a - b as MBF arithmetic gives it: exact, then rounded once to MBF's 56
// mantissa bits (to nearest, ties to even), so a difference that MBF holds
// exactly (b zero, equal values, amounts of whole cents that fit) keeps
// every bit the two doubles would lose. Throws std::range_error beyond the
// largest MBF number; below the smallest it is zero.
MbfDouble MbfDifference(const MbfDouble& a, const MbfDouble& b);

// Two's complement, low byte first.
std::int16_t GetInt16(const std::uint8_t* bytes);
// Throws std::range_error when value is outside -32768..32767, as an integer
// field cannot hold it.
void PutInt16(std::uint8_t* bytes, int value);

}  // namespace kp
