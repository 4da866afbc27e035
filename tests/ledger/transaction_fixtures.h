// What the transaction-file tests build their files from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ledger/transactions.h"

namespace kp::test {

using Bytes = std::vector<std::uint8_t>;

inline AccountNumber Acct(std::string_view text) { return AccountNumber::From(text); }

// An entry of n lines on accounts 1000000000, 1000000001, ... with amounts
// 1, 2, ... (the last line balancing them is not needed here).
inline PostedEntry MakeEntry(int lines, int code = 5, std::string_view description = "JOURNAL") {
  PostedEntry e;
  e.code = code;
  e.reference = ReferenceFromText("R1");
  e.description = FixedText<20>::From(description);
  e.date = FixedText<6>::From("033124");
  for (int i = 0; i < lines; ++i) {
    e.lines.push_back({Acct(std::to_string(1000000000 + i)), static_cast<double>(i + 1)});
  }
  return e;
}

// A file of entries with these line counts.
inline Bytes Write(const std::vector<int>& lineCounts) {
  std::vector<PostedEntry> entries;
  entries.reserve(lineCounts.size());
  for (int n : lineCounts) entries.push_back(MakeEntry(n));
  return WriteTransactionFile(entries);
}

}  // namespace kp::test
