// glpost's journal reader, and the posting of what it accepts.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "ledger/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kp::JournalParse parsed =
      kp::ParseJournal(std::string_view(reinterpret_cast<const char*>(data), size));
  // Past this point there is at least one transaction, so `last` below becomes a real month.
  if (!parsed.ok() || parsed.journal.transactions.empty()) return 0;
  kp::YearMonth last{};
  for (const kp::JournalTransaction& t : parsed.journal.transactions)
    last = std::max(last, t.date.yearMonth());
  // These two exceptions count as a proper refusal of the input; any other one leaves the function
  // and stops the fuzzer as a finding.
  try {
    const kp::Posting posting = kp::PostJournal(parsed.journal, last);
    (void)kp::BuildLedgerFiles(posting, "FZ");
  } catch (const kp::LedgerFormatError&) {
  } catch (const std::range_error&) {
  }
  return 0;
}
