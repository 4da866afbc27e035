// glimport's reader of plain-text accounting journals, both ways of
// treating over-long texts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ledger/plain_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool shorten : {false, true}) {
    kp::PlainImportOptions options;
    options.shorten = shorten;
    (void)kp::ImportPlainJournal(text, options, nullptr);
  }
  return 0;
}
