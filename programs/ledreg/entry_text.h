// What the audit trail and the registers print alike of a transaction entry.
#pragma once

#include <string>
#include <string_view>

#include "core/report.h"
#include "ledger/transactions.h"
#include "programs/common/report_line.h"

namespace kp {

inline constexpr int kLedregReportWidth = 76;

// The codes whose entries print the reference as text, unless a NUL in the
// description marks a voucher, whose reference is a number.
inline bool TextCode(int code) { return code == 2 || code == 4 || code == 5 || code == 6; }

// A check or voucher reference: the label, the number (a single) with the
// number mask, ":" and the description.
inline void AppendNumbered(std::string& t, std::string_view label, const TransactionEntry& entry) {
  t += label;
  AppendNumberMask(t, entry.ReferenceNumber());
  t += ':';
  AppendReportText(t, entry.description.view());
}

}  // namespace kp
