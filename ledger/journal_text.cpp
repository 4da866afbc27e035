/*
 * Cuts a transaction line into its fields, turns date text into a checked calendar date and writes
 * cents as decimal text. The functions keep no state and report bad input through a flag or an
 * empty optional, so wording the error is left to the caller.
 */
#include "ledger/journal_text.h"

#include <cstdio>

namespace kp::journal_text {

// The fields are views into `line` and live no longer than its text. "2024-01-05 * (12) Rent; May"
// gives code "12", description "Rent" and comment " May", which stays untrimmed.
TransactionHead SplitTransactionLine(std::string_view line) {
  TransactionHead h;
  const std::size_t dateEnd = line.find_first_of(" \t;");
  h.date = line.substr(0, dateEnd);
  const std::string_view rest =
      dateEnd == std::string_view::npos ? std::string_view() : line.substr(dateEnd);
  const std::size_t semi = rest.find(';');
  if (semi != std::string_view::npos) h.comment = rest.substr(semi + 1);
  std::string_view head = Trim(rest.substr(0, semi));
  if (!head.empty() && (head.front() == '*' || head.front() == '!')) head = Trim(head.substr(1));
  if (!head.empty() && head.front() == '(') {
    const std::size_t close = head.find(')');
    if (close == std::string_view::npos) {
      h.codeUnclosed = true;
      return h;
    }
    h.hasCode = true;
    h.code = Trim(head.substr(1, close - 1));
    head = Trim(head.substr(close + 1));
  }
  h.description = head;
  return h;
}

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<JournalDate> ParseDate(std::string_view s) {
  if (s.size() != 10) return std::nullopt;
  const char sep = s[4];
  if ((sep != '-' && sep != '/' && sep != '.') || s[7] != sep) return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  const JournalDate d{number(0, 4), number(5, 2), number(8, 2)};
  // The month is tested before DaysInMonth uses it as an index. 2023-02-29 fails here, 2024-02-29
  // passes.
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month))
    return std::nullopt;
  return d;
}

// The sign is written apart because -5 / 100 is 0 and would lose it: -5 gives "-0.05".
std::string Money(long long cents) {
  const long long a = cents < 0 ? -cents : cents;
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", a / 100, a % 100);
  return text;
}

}  // namespace kp::journal_text
