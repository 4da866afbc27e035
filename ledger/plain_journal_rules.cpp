// The rules of plain hledger journals that the import applies: amounts as
// hledger prints them, the CP437 form of a text, and the numbers and
// statement lines that an account's type suggests.
#include "ledger/plain_journal_rules.h"

#include <algorithm>
#include <map>

#include "core/cp437.h"
#include "ledger/journal_text.h"
#include "ledger/plain_journal.h"

namespace kp {

namespace plain_journal {

using journal_text::Lower;
using journal_text::Trim;

// A character without a CP437 form is taken to leave an extra "?" in the converted text, so
// unequal counts mean that something was lost; question marks the text had itself balance out.
std::optional<std::string> Cp437(std::string_view utf8) {
  std::string out = Utf8ToCp437(utf8);
  if (std::count(out.begin(), out.end(), '?') != std::count(utf8.begin(), utf8.end(), '?'))
    return std::nullopt;
  // The unsigned type keeps the bytes 128 to 255 above 32; as negative chars they would be refused
  // as control characters.
  for (unsigned char c : out) {
    if (c < 32 || c == 127) return std::nullopt;
  }
  return out;
}

// Peels the text from the left: sign, commodity, second sign, number, and what remains as a
// right-hand commodity. "-$1,234.50" gives the sign, "$" and "1,234.50", which ends as -123450
// cents.
std::optional<Amount> ParseAmount(std::string_view s, std::string& why) {
  s = Trim(s);
  Amount a;
  bool negative = false;
  const auto sign = [&] {
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
      negative = s.front() == '-';
      s.remove_prefix(1);
      s = Trim(s);
    }
  };
  const auto isNumberChar = [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == ' ';
  };
  sign();
  std::size_t start = 0;
  while (start < s.size() && !(s[start] >= '0' && s[start] <= '9') && s[start] != '-' &&
         s[start] != '+')
    ++start;
  std::string left(Trim(s.substr(0, start)));
  s = Trim(s.substr(start));
  sign();
  // A blank counts as part of the number so that "1 234,50 EUR" is read whole; the blank before
  // "EUR" is taken too and trimmed off again.
  std::size_t end = 0;
  while (end < s.size() && isNumberChar(s[end])) ++end;
  std::string_view number = Trim(s.substr(0, end));
  std::string right(Trim(s.substr(end)));
  if (!left.empty() && !right.empty()) {
    why = "has a commodity on both sides";
    return std::nullopt;
  }
  a.commodity = left.empty() ? right : left;
  if (a.commodity.find_first_of("@=*") != std::string::npos) {
    why = "holds a price or an assertion";
    return std::nullopt;
  }
  if (number.empty()) {
    why = "has no number";
    return std::nullopt;
  }
  // A mark of 0 means that the separators are digit groups. "1,234" and "1.234.567" have no
  // decimal mark, "1,5" has a comma; a lone dot is a decimal mark whatever follows, so "1.234" is
  // refused below for its third decimal.
  const std::size_t lastDot = number.rfind('.');
  const std::size_t lastComma = number.rfind(',');
  char mark = 0;
  if (lastDot != std::string_view::npos && lastComma != std::string_view::npos) {
    mark = lastDot > lastComma ? '.' : ',';
  } else if (lastDot != std::string_view::npos) {
    mark = std::count(number.begin(), number.end(), '.') == 1 ? '.' : 0;
  } else if (lastComma != std::string_view::npos) {
    mark = std::count(number.begin(), number.end(), ',') == 1 && number.size() - lastComma - 1 != 3
               ? ','
               : 0;
  }
  long long units = 0;
  long long cents = 0;
  int decimals = 0;
  bool fraction = false;
  int digits = 0;
  for (char c : number) {
    if (c == mark) {
      fraction = true;
    } else if (c >= '0' && c <= '9') {
      if (!fraction) {
        // Twelve digits keep units * 100 + cents below 10^14, well inside a long long.
        if (++digits > 12) {
          why = "has more than 12 digits before the decimal mark";
          return std::nullopt;
        }
        units = units * 10 + (c - '0');
      } else if (decimals < 2) {
        cents = cents * 10 + (c - '0');
        ++decimals;
      } else if (c != '0') {
        why = "has fractions of a cent";
        return std::nullopt;
      }
    }
  }
  // A single decimal is tenths: "1,5" leaves cents at 5, which must become 50.
  if (decimals == 1) cents *= 10;
  a.cents = (units * 100 + cents) * (negative ? -1 : 1);
  return a;
}

namespace {

std::string FirstComponent(std::string_view account) {
  return Lower(account.substr(0, account.find(':')));
}

}  // namespace

}  // namespace plain_journal

// Looks up the lowercased part before the first colon, so "Assets:Bank" is found as "assets"; a
// name without a colon is looked up whole.
char AccountTypeOf(std::string_view account) {
  static const std::map<std::string, char> kTypes = {
      {"assets", 'A'},  {"asset", 'A'},    {"liabilities", 'L'}, {"liability", 'L'},
      {"debts", 'L'},   {"equity", 'E'},   {"capital", 'E'},     {"income", 'I'},
      {"revenue", 'I'}, {"revenues", 'I'}, {"expenses", 'X'},    {"expense", 'X'},
  };
  const auto it = kTypes.find(plain_journal::FirstComponent(account));
  return it == kTypes.end() ? '\0' : it->second;
}

namespace plain_journal {

int DefaultLine(char type, std::string_view account) {
  const std::string name = Lower(account);
  const auto has = [&](std::string_view word) { return name.find(word) != std::string::npos; };
  switch (type) {
    case 'A':
      if (has("cash") || has("bank") || has("checking") || has("savings")) return 1;
      if (has("receivable")) return 3;
      return 9;
    case 'L': return has("payable") ? 30 : 31;
    case 'E': return 47;
    case 'I': return 50;
    default: return 79;
  }
}

int TypeBase(char type) {
  switch (type) {
    case 'A': return 1000;
    case 'L': return 2000;
    case 'E': return 3000;
    case 'I': return 4000;
    default: return 6000;
  }
}

}  // namespace plain_journal

}  // namespace kp
