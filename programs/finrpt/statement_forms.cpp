/*
 * Computes the date, mask and percentage rules and the file checks without keeping state between
 * calls. The grouping check moves from raw bytes to meaning: length, record count and marker bytes
 * have to pass before the records are decoded and the order of their end lines is compared. The
 * statement-line check stops at the length.
 */
#include "programs/finrpt/statement_forms.h"

#include <cmath>
#include <cstdio>

#include "core/basic_forms.h"
#include "core/report.h"
#include "ledger/statement_lines.h"

namespace kp {

std::string PriorMonthEnd(std::string_view statementDate) {
  // Entry 0 is the leap-year February, entries 1 to 12 are the months. 03/15/24 gives month 2 and
  // year 24, so index 0 and 02/29/24.
  static constexpr const char* kMonthEnds[13] = {"02/29/", "01/31/", "02/28/", "03/31/", "04/30/",
                                                 "05/31/", "06/30/", "07/31/", "08/31/", "09/30/",
                                                 "10/31/", "11/30/", "12/31/"};
  int month = static_cast<int>(Val(statementDate.substr(0, 2))) - 1;
  int year = statementDate.size() >= 8 ? static_cast<int>(Val(statementDate.substr(6, 2))) : 0;
  if (month <= 0) {
    month = 12;
    --year;
  }
  if (month > 12) month = 12;
  const int index = (month == 2 && year % 4 == 0) ? 0 : month;
  char yy[8];
  // A January date in year 00 leaves year at -1, which the remainders turn into 99.
  std::snprintf(yy, sizeof yy, "%02d", ((year + 100) % 100 + 100) % 100);
  return std::string(kMonthEnds[index]) + yy;
}

bool MaskMatches(std::string_view mask, std::string_view accountNumber) {
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(mask[i]);
    // Codes 48 to 122 are compared as they stand, so ? (63) is literal, while * (42) and a blank
    // match anything, even past the end of the account number.
    if (c < 48 || c > 122) continue;
    if (i >= accountNumber.size() || accountNumber[i] != mask[i]) return false;
  }
  return true;
}

double Percentage(double amount, double base) {
  if (std::fabs(base) < 0.005) return 0;
  return amount * 100 / base;
}

std::string PercentageColumns(double currentPercent, double ytdPercent, bool currentNegative) {
  std::string out = currentNegative ? " " : "";
  for (double p : {currentPercent, ytdPercent}) {
    if (p < 0) {
      out += FormatUsing(kMaskPercentNegative, -p);
    } else {
      out += FormatUsing(currentNegative ? kMaskPercentShort : kMaskPercent, p);
    }
  }
  return out;
}

namespace {

bool DigitOrBlank(std::uint8_t c) { return c == ' ' || c == 0 || (c >= '0' && c <= '9'); }

}  // namespace

std::string GroupingFileDamage(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % kGroupingRecordLength != 0) {
    return "its length is not a whole number of 100-byte records";
  }
  const long count = ShortRecordCount(bytes, kGroupingRecordLength);
  // A file in which no records are counted passes as usable.
  if (count == 0) return {};
  if (count < kRangeRecord) {
    return "it holds " + std::to_string(count) + " records where 41 are needed";
  }
  for (long n = 1; n <= 2 * kGroupRecords; ++n) {
    const std::uint8_t* r = bytes.data() + static_cast<std::size_t>(n - 1) * kGroupingRecordLength;
    const bool inUse = r[0] > '0' && r[0] <= '9';
    if (!DigitOrBlank(r[0]) || (inUse && !DigitOrBlank(r[95]))) {
      return "record " + std::to_string(n) + " is not a group record";
    }
  }
  const Grouping grouping = Grouping::From(ReadGroupingFile(bytes));
  if (grouping.balanceSheet.empty()) return "it holds no balance-sheet groups";
  // Runs on from the balance sheet into the income statement, since PrintStatement starts each
  // group one line after the one before. Ends of 10 and 20 followed by an income group ending at
  // 15 are refused.
  int previous = 0;
  for (const auto* groups : {&grouping.balanceSheet, &grouping.incomeStatement}) {
    for (const StatementGroup& g : *groups) {
      if (g.endLine <= previous) return "its groups' end lines are not in ascending order";
      previous = g.endLine;
    }
  }
  return {};
}

std::string StatementLineFileDamage(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % kStatementLineRecordLength != 0) {
    return "its length is not a whole number of 32-byte records";
  }
  return {};
}

}  // namespace kp
