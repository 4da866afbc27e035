// The small pure rules of the financial statements: the prior month end of
// the second date column, the department mask, the percentage columns and
// the checks that keep a damaged layout file from being printed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kp {

// The month end before the statement date ("MM/DD/YY"): month 0 becomes 12
// of the year before, February of a year divisible by 4 ends on the 29th.
std::string PriorMonthEnd(std::string_view statementDate);

// Department mask: each character from "0" to "z" must equal the account
// number's character at its position; any other character matches anything.
bool MaskMatches(std::string_view mask, std::string_view accountNumber);

// amount * 100 / base, and 0 when |base| is below 0.005.
double Percentage(double amount, double base);

// The two percentage columns of an income-statement line. A negative
// percentage prints as "<##.#>" of its absolute value; when the printed
// Current amount is negative a blank comes first and the positive mask is
// "###.#", else "####.#".
std::string PercentageColumns(double currentPercent, double ytdPercent, bool currentNegative);

// What is wrong with the bytes of a grouping or statement-line file, in one
// sentence; empty when the file can be used.
std::string GroupingFileDamage(std::span<const std::uint8_t> bytes);
std::string StatementLineFileDamage(std::span<const std::uint8_t> bytes);

}  // namespace kp
