// The text rules of journal files that glpost's reader and the reader of
// plain hledger/ledger journals share: blanks, trimming, case, and where an
// account name ends.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace kp::journal_text {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

inline std::string Lower(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Where an account name (or another field) ends: at two blanks, a tab, or
// the end of the text.
inline std::size_t FieldEnd(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\t') return i;
    if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ') return i;
  }
  return s.size();
}

}  // namespace kp::journal_text
