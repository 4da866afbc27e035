// The passes that fill in a custom report's amounts and percentages, on the
// report held in memory: lines from their sources (accounts, statement-line
// and account ranges), running totals on four levels, pointers to other
// lines, percentages of a base line of the same page.
#pragma once

#include <stdexcept>
#include <string>

#include "ledger/custom_report.h"

namespace kp {

// A value the report file cannot hold (beyond the range of its numbers).
class CustomComputeError : public std::runtime_error {
 public:
  CustomComputeError(long record, const std::string& what)
      : std::runtime_error(what), record_(record) {}
  long record() const { return record_; }

 private:
  long record_;
};

// Account, statement-line range and account range lines get their amounts
// from the chart; the descriptions of account and total lines are made.
void SourcePass(CustomReport& report, const AccountTables& chart);
// Totals of levels 1 to 4 over the lines above them.
void TotalsPass(CustomReport& report);
// Pointer lines copy the amounts of the line they name.
void PointerPass(CustomReport& report);
// Percentages of the base line, as singles; 0 when either amount is below
// 0.005.
void PercentagePass(CustomReport& report);

// The fixed order: sources, totals, pointers, totals again, percentages.
void ComputeAll(CustomReport& report, const AccountTables& chart);

}  // namespace kp
