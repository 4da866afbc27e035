// The rules of plain hledger journals that the import applies (see
// plain_journal.h), apart so the reader stays about reading.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kp::plain_journal {

// CP437 bytes of UTF-8 text; none when a character has none (or is a
// control character).
std::optional<std::string> Cp437(std::string_view utf8);

struct Amount {
  long long cents = 0;
  std::string commodity;
};

// An amount as hledger prints it: a commodity symbol before or after the
// number (with or without a blank), a sign before either, digit groups and
// a decimal mark. The decimal mark is the last "." or "," when both occur;
// a lone "," followed by other than three digits is one too. More than two
// decimals are refused unless they are zeros. None, with the reason in `why`.
std::optional<Amount> ParseAmount(std::string_view s, std::string& why);

// The default statement line of an account of that type ('A', 'L', 'E',
// 'I' or 'X'); a few names make the usual current-asset and liability lines
// plain.
int DefaultLine(char type, std::string_view account);

// Where the numbers of accounts of that type start (1000 for assets, ...).
int TypeBase(char type);

}  // namespace kp::plain_journal
