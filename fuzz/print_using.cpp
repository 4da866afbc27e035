// PRINT USING: the input's first line is the mask, the next eight bytes the
// value (any double, NaN and infinities included).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "core/basic_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t end = all.find('\n');
  const std::string_view mask = all.substr(0, end);
  double value = 0;
  if (end != std::string_view::npos && size - end - 1 >= sizeof value)
    std::memcpy(&value, data + end + 1, sizeof value);
  try {
    (void)kp::FormatUsing(mask, value);
    (void)kp::FormatUsingSingle(mask, static_cast<float>(value));
  } catch (const std::invalid_argument&) {
    // A mask without a numeric field: the programs' masks are literals.
  }
  return 0;
}
