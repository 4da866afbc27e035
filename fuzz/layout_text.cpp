// The text sources of the statement-line and grouping files.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ledger/statement_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<kp::TextError> errors;
  (void)kp::ParseStatementLinesText(text, errors);
  errors.clear();
  (void)kp::ParseGroupingText(text, errors);
  return 0;
}
