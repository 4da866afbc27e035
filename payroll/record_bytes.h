// A payroll record kept as the bytes it was read as. Fields are read and set
// at their offsets; every byte no field names stays as it was, so a record
// read and written back is the same record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/mbf.h"

namespace kp::payroll {

template <std::size_t N>
struct RecordBytes {
  static constexpr std::size_t kLength = N;
  std::array<std::uint8_t, N> bytes{};

  static RecordBytes Blank() {
    RecordBytes r;
    r.bytes.fill(' ');
    return r;
  }
  static RecordBytes From(const std::uint8_t* p) {
    RecordBytes r;
    std::memcpy(r.bytes.data(), p, N);
    return r;
  }

  // The field's bytes as they stand (blank-padded text).
  std::string Text(std::size_t offset, std::size_t width) const {
    return std::string(reinterpret_cast<const char*>(bytes.data()) + offset, width);
  }
  // Left-justified, cut or padded with blanks (BASIC's LSET).
  void SetText(std::size_t offset, std::size_t width, std::string_view text) {
    for (std::size_t i = 0; i < width; ++i) {
      bytes[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
    }
  }
  char Char(std::size_t offset) const { return static_cast<char>(bytes[offset]); }
  void SetChar(std::size_t offset, char c) { bytes[offset] = static_cast<std::uint8_t>(c); }
  int Byte(std::size_t offset) const { return bytes[offset]; }
  void SetByte(std::size_t offset, int value) { bytes[offset] = static_cast<std::uint8_t>(value); }
  int Int16(std::size_t offset) const { return GetInt16(bytes.data() + offset); }
  void SetInt16(std::size_t offset, int value) { PutInt16(bytes.data() + offset, value); }
  float Single(std::size_t offset) const { return FromMbfSingle(bytes.data() + offset); }
  // Throws std::range_error for a value MBF cannot hold.
  void SetSingle(std::size_t offset, float value) {
    const auto b = ToMbfSingle(value);
    std::memcpy(bytes.data() + offset, b.data(), 4);
  }
  double Double(std::size_t offset) const { return FromMbfDouble(bytes.data() + offset); }
  void SetDouble(std::size_t offset, double value) {
    const auto b = ToMbfDouble(value);
    std::memcpy(bytes.data() + offset, b.data(), 8);
  }

  friend bool operator==(const RecordBytes&, const RecordBytes&) = default;
};

}  // namespace kp::payroll
