// The statement-line and grouping files, both binary forms.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ledger/statement_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)kp::ReadStatementLines(bytes);
  (void)kp::ReadGroupingFile(bytes);
  return 0;
}
