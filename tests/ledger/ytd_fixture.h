// What the YTD tests share: accounts and lines to write, and a small ledger.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ledger/ytd.h"

namespace kp::test {

using Bytes = std::vector<std::uint8_t>;

// Only the number, name and current balance are set; the beginning balance and the line pointers
// keep the record's defaults until a test or the writer fills them.
inline YtdAccountRecord Account(std::string_view number, std::string_view name,
                                double current = 0) {
  YtdAccountRecord a;
  a.account = AccountNumber::From(number);
  a.name = FixedText<30>::From(name);
  a.currentBalance = current;
  return a;
}

inline YtdLineRecord LineOf(double amount, std::string_view description = "LINE", int code = 5) {
  YtdLineRecord l;
  l.date = FixedText<6>::From("013124");
  l.amount = amount;
  l.reference = ReferenceFromText("AB");
  l.description = FixedText<20>::From(description);
  l.code = static_cast<std::uint8_t>(code);
  return l;
}

// Index: 1000, 2000, 3000, catch-all. Lines 1..6 appended as
// 1000, 2000, 1000, catch-all, 1000, 2000.
inline YtdWriter SmallLedger() {
  YtdWriter w;
  w.AddAccount(Account("1000", "CASH", 500));
  w.AddAccount(Account("2000", "PAYABLES", -300));
  w.AddAccount(Account("3000", "EQUITY", -200));
  w.AddCatchAll();
  const long order[] = {1, 2, 1, 4, 1, 2};
  // Line n carries the amount n, so an amount read back names its record: record 6 holds 6.0.
  // Index record 3 is left out of the order, which gives the tests an account with an empty chain.
  for (long i = 0; i < 6; ++i) w.AppendLine(order[i], LineOf(static_cast<double>(i + 1)));
  return w;
}

// Patches the pointer in the raw image, past the writer's own linking. Records count from 1, so
// record 3 starts at byte 128; the record must exist in the image.
inline void SetNext(Bytes& lineFile, long record, std::uint16_t next) {
  lineFile[static_cast<std::size_t>(record - 1) * 64] = static_cast<std::uint8_t>(next & 0xFF);
  lineFile[static_cast<std::size_t>(record - 1) * 64 + 1] = static_cast<std::uint8_t>(next >> 8);
}

}  // namespace kp::test
