// The text rules of journal files that glpost's reader, the reader of plain
// hledger/ledger journals and the journal writer share: blanks, trimming,
// case, where an account name ends, dates and amounts as text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/text.h"
#include "ledger/journal.h"

namespace kp::journal_text {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Without leading and trailing blanks: text::Trim(s, text::kBlanks), with
// the two blanks tested inline, as it runs several times on every line of
// a journal of millions.
inline std::string_view Trim(std::string_view s) {
  std::size_t start = 0, end = s.size();
  while (start < end && IsBlank(s[start])) ++start;
  while (end > start && IsBlank(s[end - 1])) --end;
  return s.substr(start, end - start);
}

inline std::string Lower(std::string_view s) { return text::Lower(s); }

// Where an account name (or another field) ends: at two blanks, a tab, or
// the end of the text.
inline std::size_t FieldEnd(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\t') return i;
    if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ') return i;
  }
  return s.size();
}

// A transaction line after its date: the date's text, and the rest split
// at the comment's ";" into the head (a status mark taken off, then an
// optional "(code)", then the description) and the comment.
struct TransactionHead {
  std::string_view date;
  bool hasCode = false;
  bool codeUnclosed = false;  // "(" without its ")": nothing else is read
  std::string_view code;
  std::string_view description;
  std::optional<std::string_view> comment;  // after the ";"
};
TransactionHead SplitTransactionLine(std::string_view line);

bool LeapYear(int year);
int DaysInMonth(int year, int month);

// YYYY-MM-DD, with "/" or "." also accepted as the separator; none for a
// month or day that does not exist.
std::optional<JournalDate> ParseDate(std::string_view s);

// Cents as a journal writes them: "-1234.56".
std::string Money(long long cents);

}  // namespace kp::journal_text
