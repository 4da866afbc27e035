// The session home's text files: shared values and the drive map.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/session_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto values = kp::platform::ParseValues(text)) {
    (void)kp::platform::ParseValues(kp::platform::FormatValues(*values));
  }
  if (const auto drives = kp::platform::ParseDrives(text)) {
    (void)kp::platform::ParseDrives(kp::platform::FormatDrives(*drives));
  }
  return 0;
}
