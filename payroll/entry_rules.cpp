/*
 * Checks entered text before it becomes a number, a date or a letter, and gives nullopt for
 * whatever it refuses. The numeric checks stack: ParseNumber settles the form, ParseNumberIn adds
 * the limits, ParseWholeIn refuses fractions, and ParseEmployeeNumber only supplies its range. No
 * call leaves state behind for the next.
 */
#include "payroll/entry_rules.h"

#include <cmath>
#include <cstdlib>

#include "core/basic_forms.h"
#include "core/text.h"

namespace kp::payroll {
namespace {

using text::Trim;

bool Digits(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  std::string_view t = Trim(text);
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
  const std::size_t point = t.find('.');
  const std::string_view whole = t.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
  // One side of the point may be empty, so "5." and ".5" pass while "." and a lone sign do not. A
  // second point ends up in the fraction and fails Digits.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (!whole.empty() && !Digits(whole)) return std::nullopt;
  if (!fraction.empty() && !Digits(fraction)) return std::nullopt;
  if (t.size() > 15) return std::nullopt;
  // The sign was cut only from t, so the conversion starts again from the text that still has it.
  return Val(Trim(text));
}

std::optional<double> ParseNumberIn(std::string_view text, double min, double max) {
  const std::optional<double> v = ParseNumber(text);
  if (!v || *v < min || *v > max) return std::nullopt;
  return v;
}

std::optional<int> ParseWholeIn(std::string_view text, int min, int max) {
  const std::optional<double> v = ParseNumberIn(text, min, max);
  if (!v || *v != std::floor(*v)) return std::nullopt;
  // The limits are ints and were checked first, so the cast cannot overflow.
  return static_cast<int>(*v);
}

std::optional<int> ParseEmployeeNumber(std::string_view text) {
  return ParseWholeIn(text, 1, 32000);
}

std::optional<std::string> ParseDate(std::string_view text) {
  std::string_view t = Trim(text);
  std::string digits;
  if (t.size() == 8 && t[2] == '/' && t[5] == '/') {
    digits =
        std::string(t.substr(0, 2)) + std::string(t.substr(3, 2)) + std::string(t.substr(6, 2));
  } else if (t.size() == 6) {
    digits = std::string(t);
  } else {
    return std::nullopt;
  }
  if (!Digits(digits)) return std::nullopt;
  const int month = std::atoi(digits.substr(0, 2).c_str());
  const int day = std::atoi(digits.substr(2, 2).c_str());
  const int year = std::atoi(digits.substr(4, 2).c_str());
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before it indexes kDays. February allows 29 here and the next line takes
  // it back outside leap years: "022984" gives "02/29/84", "022985" nothing.
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return std::nullopt;
  if (month == 2 && day == 29 && year % 4 != 0) return std::nullopt;
  return digits.substr(0, 2) + "/" + digits.substr(2, 2) + "/" + digits.substr(4, 2);
}

std::optional<char> ParseLetter(std::string_view text, std::string_view allowed) {
  const std::string_view t = Trim(text);
  if (t.size() != 1) return std::nullopt;
  char c = t[0];
  // Upper case comes before the lookup, so letters in `allowed` match only if they are upper case.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (allowed.find(c) == std::string_view::npos) return std::nullopt;
  return c;
}

}  // namespace kp::payroll
