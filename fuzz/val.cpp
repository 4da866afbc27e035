// VAL, and the plain number forms of what it returns.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/basic_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const double value = kp::Val(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)kp::Str(value);
  (void)kp::StrSingle(static_cast<float>(value));
  return 0;
}
