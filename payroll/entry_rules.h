// What the payroll screens accept as a number, an employee number or a date.
// Pure functions: each gives the value or nothing, and the screen answers
// nothing with the invalid-entry signal and asks again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kp::payroll {

// A decimal number: blanks around it, an optional leading sign, digits with
// at most one point. Anything else ("12A", "1E3", "", "-") is no number.
std::optional<double> ParseNumber(std::string_view text);
// A number from min to max.
std::optional<double> ParseNumberIn(std::string_view text, double min, double max);
// A whole number from min to max ("12.0" counts as 12; "12.5" does not).
std::optional<int> ParseWholeIn(std::string_view text, int min, int max);
// An employee number: whole, 1 to 32000.
std::optional<int> ParseEmployeeNumber(std::string_view text);
// A date as "MM/DD/YY" or "MMDDYY", a real day of a real month (years 00 to
// 99, leap years every fourth): given back as "MM/DD/YY".
std::optional<std::string> ParseDate(std::string_view text);
// One of the letters of `allowed`, in either case; given back upper case.
std::optional<char> ParseLetter(std::string_view text, std::string_view allowed);

}  // namespace kp::payroll
