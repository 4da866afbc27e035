// The checks of glpost's journal fields, shared by the parser's passes: a
// header value, an account directive, and a transaction once its last
// posting is read. Each returns its error as a value, with the line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledger/journal.h"
#include "ledger/journal_text.h"

namespace kp::journal_checks {

// Each "key: value" pair of a comment, separated by commas, to `take` as
// two views: the key as written (the last word before its colon, as hledger
// takes tags) and the value trimmed.
template <class Take>
void ForEachTag(std::string_view comment, Take&& take) {
  while (!comment.empty()) {
    const std::size_t comma = comment.find(',');
    const std::string_view part = comment.substr(0, comma);
    comment = comma == std::string_view::npos ? std::string_view() : comment.substr(comma + 1);
    const std::size_t colon = part.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = journal_text::Trim(part.substr(0, colon));
    const std::size_t space = key.find_last_of(" \t");
    if (space != std::string_view::npos) key = key.substr(space + 1);
    if (key.empty()) continue;
    take(key, journal_text::Trim(part.substr(colon + 1)));
  }
}

// The pairs of ForEachTag, keys in lower case.
std::vector<std::pair<std::string, std::string>> Tags(std::string_view comment);

// A whole number, blanks around it allowed.
std::optional<int> SmallNumber(std::string_view s);

// Why a text that looks like YYYY-MM-DD is no date: its month or day.
std::string WhyNoDate(std::string_view s);

// The byte of an escape "\xHH" at text[i], or -1 when there is none there.
int EscapedByte(std::string_view text, std::size_t i);

// Decodes UTF-8 and maps each character to a CP437 byte (without a lookup:
// printable ASCII only); "\xHH" stands for the byte HH itself. None, with
// the reason in `why`, for bytes that are no UTF-8 (overlong forms included)
// or a character the code page lacks.
std::optional<std::string> ToCp437(std::string_view utf8, Cp437Lookup lookup, std::string& why);

// An amount of the subset: optional sign, optional "$", digits, optionally a
// point and one or two decimals. Returns cents; `dollar` tells whether it
// had the "$".
std::optional<long long> ParseAmount(std::string_view s, bool& dollar);

// A header value `key: value` (key in lower case, one of the header's keys)
// set into `header`; the error otherwise.
std::optional<std::string> ReadHeaderValue(const std::string& key, std::string_view value,
                                           Cp437Lookup lookup, JournalHeader& header);
// Whether `key` is a header key.
bool IsHeaderKey(std::string_view key);

// The account of an account directive ("account " taken off), or its error.
struct AccountOrError {
  std::optional<JournalAccount> account;
  std::string error;
  std::string number;  // the account number as given (escapes read), for messages
};
AccountOrError ReadAccountDirective(int line, std::string_view rest, Cp437Lookup lookup);

// A transaction as the parser collects it, until its last posting.
struct PendingTransaction {
  JournalTransaction t;
  std::string codeText;  // "(...)" contents
  bool hasCode = false;
  std::string description;  // UTF-8
  int codeTagLine = 0;
  std::string codeTag;
  int missingAmountLine = 0;  // posting without an amount
  bool postingsStarted = false;
  bool bad = false;  // an error already reported for it
};

// Completes a transaction that had no error on its lines: the amount left
// out, the balance, the code, the description and the reference. The error
// otherwise, with its line.
std::optional<JournalError> CompleteTransaction(PendingTransaction& p, Cp437Lookup lookup);

}  // namespace kp::journal_checks
