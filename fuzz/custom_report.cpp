// The custom statement report file and the field file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ledger/custom_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)kp::ReadCustomReport(bytes);
  (void)kp::ReadFieldingFile(bytes);
  return 0;
}
