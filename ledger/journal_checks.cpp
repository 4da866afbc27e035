/*
 * Checks and converts the pieces of a journal: header values, account directives, amounts, dates,
 * periods and finished transactions. Texts pass through ToCp437, so length limits count converted
 * bytes, not UTF-8 ones. Bad input is reported by return value, as a message, a JournalError or no
 * value, and not by an exception of this code's own. CompleteTransaction is meant for a
 * transaction whose postings have all been collected; it settles amounts, code and description in
 * that order and then hands over to ReadReference, which depends on the code.
 */
#include "ledger/journal_checks.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "core/cp437.h"
#include "core/file_layer.h"
#include "ledger/journal_text.h"

namespace kp::journal_checks {

using journal_text::DaysInMonth;
using journal_text::Lower;
using journal_text::Money;
using journal_text::Trim;

// Keys are lowered so that callers can compare them with lower-case names; values keep their case.
// Order and repeated keys are kept, which leaves the choice between duplicates to the caller.
std::vector<std::pair<std::string, std::string>> Tags(std::string_view comment) {
  std::vector<std::pair<std::string, std::string>> tags;
  ForEachTag(comment, [&](std::string_view key, std::string_view value) {
    tags.emplace_back(Lower(key), std::string(value));
  });
  return tags;
}

// Blanks around the number are dropped, but the rest must be one whole decimal number that fits an
// int. A leading minus passes and a plus does not, so callers check the range themselves.
std::optional<int> SmallNumber(std::string_view s) {
  s = Trim(s);
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Gives the tail of an error message for a text already refused as a date. The day is not tested:
// once the form and the month are right, the day is taken to be the fault, so "2023-02-30" gives
// ": 2023-02 has 28 days".
std::string WhyNoDate(std::string_view s) {
  std::optional<JournalDate> form;
  if (s.size() == 10 && (s[4] == '-' || s[4] == '/' || s[4] == '.') && s[7] == s[4]) {
    const auto y = SmallNumber(s.substr(0, 4)), m = SmallNumber(s.substr(5, 2)),
               d = SmallNumber(s.substr(8, 2));
    if (y && m && d) form = JournalDate{*y, *m, *d};
  }
  if (!form) return " of the form YYYY-MM-DD";
  if (form->month < 1 || form->month > 12)
    return ": there is no month " + std::to_string(form->month);
  return ": " + std::string(s.substr(0, 7)) + " has " +
         std::to_string(DaysInMonth(form->year, form->month)) + " days";
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Value 0 to 255 of a complete \xHH at position i, or -1. The length test comes first because the
// four characters are indexed directly. "\x41" gives 4 * 16 + 1 = 65.
int EscapedByte(std::string_view text, std::size_t i) {
  if (i + 4 > text.size()) return -1;
  if (text[i] != '\\' || text[i + 1] != 'x') return -1;
  const int high = HexDigit(text[i + 2]);
  const int low = HexDigit(text[i + 3]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

namespace {

// Printable ASCII without an escape is its own CP437: most of a journal.
bool PlainText(std::string_view s) {
  // Bytes from 0x80 up fail whether char is signed (below 32) or unsigned (above 126), so UTF-8
  // sequences never count as plain.
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 32 && c < 127 && c != '\\'; });
}

}  // namespace

// Escapes are tried before characters, and they may stand for any byte, control bytes included. A
// backslash that does not begin a full escape is copied as an ordinary character. The reason in
// `why` is set only when no value is returned, worded to follow a subject such as "the
// description".
std::optional<std::string> ToCp437(std::string_view utf8, Cp437Lookup lookup, std::string& why) {
  if (PlainText(utf8)) return std::string(utf8);
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    if (const int escaped = EscapedByte(utf8, i); escaped >= 0) {
      out += static_cast<char>(escaped);
      i += 4;
      continue;
    }
    const std::optional<Utf8Char> c = DecodeUtf8(utf8, i);
    if (!c) {
      why = "holds bytes that are not UTF-8";
      return std::nullopt;
    }
    i += c->length;
    int byte = -1;
    if (c->cp >= 32 && c->cp < 127) {
      byte = static_cast<int>(c->cp);
    } else if (lookup != nullptr && c->cp >= 128) {
      byte = lookup(c->cp);
    }
    // Also catches the -1 of a character without a byte, and lookup results in the control range:
    // control bytes get in through an escape alone.
    if (byte < 32 || byte == 127 || byte > 255) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c->cp));
      why = std::string("holds the character ") + hex +
            (lookup != nullptr ? ", which the DOS code page (CP437) lacks"
                               : ", which is not printable ASCII");
      return std::nullopt;
    }
    out += static_cast<char>(byte);
  }
  return out;
}

// Works in whole cents without floating point. "-$12.5" reads as negative, units 12 and cents 5,
// widened to 50, and returns -1250. Anything left over after the number, a thousands comma for
// instance, refuses the text.
std::optional<long long> ParseAmount(std::string_view s, bool& dollar) {
  std::size_t i = 0;
  bool negative = false;
  dollar = false;
  const auto sign = [&] {
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
      negative = s[i] == '-';
      ++i;
      return true;
    }
    return false;
  };
  const bool signFirst = sign();
  if (i < s.size() && s[i] == '$') {
    dollar = true;
    ++i;
    // The sign may stand on either side of the dollar sign but not on both: in "-$-5" the second
    // minus stays unread, no digit is found there and the amount is refused.
    if (!signFirst) sign();
  }
  long long units = 0;
  int digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // Twelve digits of units keep units * 100 + cents far inside a long long.
    if (++digits > 12) return std::nullopt;
    units = units * 10 + (s[i] - '0');
    ++i;
  }
  // At least one digit must precede the point, so ".50" is refused, while "5." passes as 500
  // cents.
  if (digits == 0) return std::nullopt;
  long long cents = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    int decimals = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      if (++decimals > 2) return std::nullopt;
      cents = cents * 10 + (s[i] - '0');
      ++i;
    }
    // A single decimal means tenths: ".5" is 50 cents.
    if (decimals == 1) cents *= 10;
  }
  if (i != s.size()) return std::nullopt;
  const long long value = units * 100 + cents;
  return negative ? -value : value;
}

// Keep this list in step with ReadHeaderValue, which returns without an error for a key it does
// not know.
bool IsHeaderKey(std::string_view key) {
  static constexpr std::string_view kKeys[] = {"client",     "company",     "fiscal-year-end",
                                               "layout",     "second-date", "cash-account",
                                               "income-line"};
  return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

namespace {

std::optional<std::string> ReadClient(std::string_view value, JournalHeader& h) {
  const std::string code = text::Upper(value);
  if (!IsClientCode(code)) return "the client code is one or two letters or digits";
  h.client = code;
  return std::nullopt;
}

std::optional<std::string> ReadCompany(std::string_view value, Cp437Lookup lookup,
                                       JournalHeader& h) {
  std::string why;
  const std::optional<std::string> name = ToCp437(value, lookup, why);
  if (!name) return "the company name " + why;
  // Measured after conversion, so an accented letter of two UTF-8 bytes counts as one character.
  if (name->empty() || name->size() > 30) return "the company name is 1 to 30 characters";
  if (name->find('*') != std::string::npos)
    return "the company name cannot hold \"*\", which ends it in the chart";
  h.company = *name;
  return std::nullopt;
}

// A number from `low` to `high` into `into`, or `error`.
std::optional<std::string> ReadNumber(std::string_view value, int low, int high, int& into,
                                      const char* error) {
  const std::optional<int> v = SmallNumber(value);
  if (!v || *v < low || *v > high) return error;
  into = *v;
  return std::nullopt;
}

}  // namespace

// Returns the error message, or nothing on success. A refused value leaves its header field as it
// was, since each branch assigns only after its checks.
std::optional<std::string> ReadHeaderValue(const std::string& key, std::string_view value,
                                           Cp437Lookup lookup, JournalHeader& h) {
  if (key == "client") return ReadClient(value, h);
  if (key == "company") return ReadCompany(value, lookup, h);
  if (key == "fiscal-year-end")
    return ReadNumber(value, 1, 12, h.yearEndMonth,
                      "the fiscal year-end month is a number 1 to 12");
  if (key == "layout")
    return ReadNumber(value, 0, 9, h.layoutVariant, "the layout variant is a digit 0 to 9");
  if (key == "income-line")
    return ReadNumber(value, 1, 99, h.firstIncomeLine,
                      "the first income-statement line is 1 to 99");
  if (key == "second-date") {
    const std::string v = Lower(value);
    if (v == "yes" || v == "1") {
      h.secondDate = true;
    } else if (v == "no" || v == "0") {
      h.secondDate = false;
    } else {
      return "second-date is yes or no";
    }
    return std::nullopt;
  }
  if (key == "cash-account") {
    std::string why;
    // Without a lookup, only printable ASCII and escapes are accepted in the number.
    const std::optional<std::string> number = ToCp437(value, nullptr, why);
    if (!number || number->empty() || number->size() > kAccountWidth) {
      return "the cash account is an account number of 1 to 10 characters";
    }
    h.cashAccount = *number;
  }
  return std::nullopt;
}

namespace {

AccountOrError Refused(std::string why) { return {std::nullopt, std::move(why), {}}; }

}  // namespace

AccountOrError ReadAccountDirective(int n, std::string_view rest, Cp437Lookup lookup) {
  rest = Trim(rest);
  const std::size_t end = journal_text::FieldEnd(rest);
  const std::string_view journalName = Trim(rest.substr(0, end));
  const std::string_view after = Trim(rest.substr(end));
  if (journalName.empty()) return Refused("the account directive names no account");
  std::string_view comment;
  if (!after.empty()) {
    if (after.front() != ';')
      return Refused("text after the account name must be a comment (two spaces, then \";\")");
    comment = after.substr(1);
  }
  std::optional<std::string> numberTag, lineTag, sideTag;
  // When a tag is repeated, the last one wins.
  for (const auto& [key, value] : Tags(comment)) {
    if (key == "number") numberTag = value;
    if (key == "line") lineTag = value;
    if (key == "side") sideTag = value;
  }
  // Without a number tag, the first word of the name is the number; a name without a blank is
  // taken whole.
  const std::string numberText =
      numberTag ? *numberTag : std::string(journalName.substr(0, journalName.find(' ')));
  std::string why;
  const std::optional<std::string> number = ToCp437(numberText, nullptr, why);
  if (!number) return Refused("the account number holds a character that is not printable ASCII");
  if (number->empty() || number->size() > kAccountWidth) {
    return Refused("the account number \"" + Excerpt(numberText) + "\" is not 1 to 10 characters");
  }
  std::string_view name = journalName;
  // The number is cut from the name only where it stands as a whole word: number "40" leaves "4010
  // Sales" alone. A directive with just a number ends up with an empty name, which is accepted.
  if (name.starts_with(numberText) &&
      (name.size() == numberText.size() || name[numberText.size()] == ' ')) {
    name = Trim(name.substr(numberText.size()));
  }
  const std::optional<std::string> name437 = ToCp437(name, lookup, why);
  if (!name437) return Refused("the account name " + why);
  if (name437->size() > 30)
    return Refused("the account name \"" + Excerpt(name) + "\" is longer than 30 characters");
  if (!lineTag) {
    // "account 4010 Sales ; line: 50": one space leaves the comment in the name.
    if (after.empty() && journalName.find(" ;") != std::string_view::npos) {
      return Refused("\"" + Excerpt(journalName) +
                     "\": the comment must follow the account name after two spaces or a tab "
                     "(one space makes it part of the name)");
    }
    return Refused("the account has no statement line (\"line: N\" in its comment, 0 for none)");
  }
  const std::optional<int> line = SmallNumber(*lineTag);
  if (!line || *line < 0 || *line > 99) {
    return Refused("the statement line \"" + Excerpt(*lineTag) + "\" is not a number 0 to 99");
  }
  if (sideTag && *sideTag != "D" && *sideTag != "S")
    return Refused("the side is D (detail) or S (summary)");
  JournalAccount a;
  a.sourceLine = n;
  a.journalName = std::string(journalName);
  a.number = FixedText<kAccountWidth>::From(*number);
  a.name = FixedText<30>::From(*name437);
  a.line = *line;
  // An account without a side tag is a summary account; the tag itself must be a capital letter.
  a.detail = sideTag && *sideTag == "D";
  return {std::move(a), {}, *number};
}

namespace {

// The reference field of a transaction whose description is in place.
std::optional<JournalError> ReadReference(PendingTransaction& p, bool textCode, bool voucher,
                                          Cp437Lookup lookup) {
  const int n = p.t.sourceLine;
  // On the text codes a reference without "#" is kept as text of up to four bytes. Other cases
  // fall through to the stored-bytes form or to a number.
  if (textCode && !voucher) {
    std::string why;
    const std::optional<std::string> ref = ToCp437(p.codeText, lookup, why);
    if (!ref) return JournalError{n, "the reference " + why};
    if (ref->size() > 4) {
      return JournalError{
          n, "the reference \"" + Excerpt(p.codeText) + "\" of a " +
                 (p.t.code == 2 ? "sales" : "journal") +
                 " transaction is at most 4 characters (or \"#\" and a voucher number)"};
    }
    p.t.reference = ReferenceFromText(*ref);
    return std::nullopt;
  }
  if (p.codeText.size() == 16 && EscapedByte(p.codeText, 0) >= 0 &&
      EscapedByte(p.codeText, 4) >= 0 && EscapedByte(p.codeText, 8) >= 0 &&
      EscapedByte(p.codeText, 12) >= 0) {
    // Four escaped bytes: the reference field exactly as stored.
    std::string why;
    // The result can be used unchecked: the sixteen characters are four full escapes, and ToCp437
    // does not fail on those.
    p.t.reference = ReferenceFromText(*ToCp437(p.codeText, nullptr, why));
    return std::nullopt;
  }
  const std::string_view digits =
      voucher ? std::string_view(p.codeText).substr(1) : std::string_view(p.codeText);
  // An absent number counts as 0, both for an empty reference and for a lone "#".
  const std::optional<int> number = digits.empty() ? std::optional<int>(0) : SmallNumber(digits);
  // The digit test is needed besides the range, because SmallNumber would let through surrounding
  // blanks and "-0".
  if (!number || *number < 0 || *number > 9999999 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return JournalError{n, "the reference \"(" + Excerpt(p.codeText) +
                               ")\" must be a check, voucher or document number of up to 7 digits"};
  }
  // Whole numbers up to 9999999 lie below 2 to the 24th, so the float holds them exactly.
  p.t.reference = ReferenceFromNumber(static_cast<float>(*number));
  return std::nullopt;
}

}  // namespace

// Fills in what could not be settled while the postings were still being read. On an error the
// transaction may already be partly changed, for instance with its missing amount or its code set.
std::optional<JournalError> CompleteTransaction(PendingTransaction& p, Cp437Lookup lookup) {
  const int n = p.t.sourceLine;
  std::vector<JournalPosting>& postings = p.t.postings;
  if (postings.empty()) return JournalError{n, "the transaction has no postings"};
  if (postings.size() > static_cast<std::size_t>(kMaxWriteLines)) {
    return JournalError{n, "the transaction has " + std::to_string(postings.size()) +
                               " postings; a transaction holds at most 11"};
  }
  long long sum = 0;
  for (const JournalPosting& posting : postings) sum += posting.cents;
  // The posting written without an amount takes whatever balances the others: 1000 and -250 add up
  // to 750, so it gets -750. Its own cents must still be 0 when the sum is formed, and it is found
  // by its source line; 0 means that no amount is missing.
  if (p.missingAmountLine != 0) {
    for (JournalPosting& posting : postings) {
      if (posting.sourceLine == p.missingAmountLine) posting.cents = -sum;
    }
  } else if (sum != 0) {
    return JournalError{n,
                        "the transaction does not balance: its postings add up to " + Money(sum)};
  }
  if (p.codeTagLine != 0) {
    const std::optional<int> code = TransactionCodeFromText(p.codeTag);
    if (!code) {
      return JournalError{
          p.codeTagLine,
          "\"" + Excerpt(p.codeTag) +
              "\" is no transaction code (1 to 100, or CK, CD, SA, PR, DP, JE, MC, VR)"};
    }
    p.t.code = *code;
  }
  std::string_view description = p.description;
  // Declared outside the block below because `description` may point into it until the field is
  // filled.
  std::string converted;
  if (!PlainText(description)) {
    std::string why;
    std::optional<std::string> cp437 = ToCp437(p.description, lookup, why);
    if (!cp437) return JournalError{n, "the description " + why};
    converted = std::move(*cp437);
    description = converted;
  }
  // These codes can carry a text reference, so a number on them has to be marked as a voucher;
  // this must follow the code tag, which may have changed the code.
  const bool textCode = p.t.code == 2 || p.t.code == 4 || p.t.code == 5 || p.t.code == 6;
  const bool voucher = textCode && p.hasCode && !p.codeText.empty() && p.codeText.front() == '#';
  // A voucher gives up the last of the 20 bytes to the NUL that marks it, leaving 19 for the text.
  const std::size_t room = voucher ? 19 : 20;
  if (description.size() > room) {
    return JournalError{n, "the description \"" + Excerpt(p.description) + "\" is longer than " +
                               std::to_string(room) + " characters"};
  }
  p.t.description = FixedText<20>::From(description);
  if (voucher) p.t.description.bytes[19] = '\0';
  return ReadReference(p, textCode, voucher, lookup);
}

}  // namespace kp::journal_checks

namespace kp {

bool IsClientCode(std::string_view code) {
  return !code.empty() && code.size() <= 2 && std::all_of(code.begin(), code.end(), [](char c) {
    // The cast matters: isalnum is undefined for the negative values a signed char can hold.
    return std::isalnum(static_cast<unsigned char>(c));
  });
}

std::string FormatJournalError(const JournalError& error) {
  return error.line > 0 ? "line " + std::to_string(error.line) + ": " + error.message
                        : error.message;
}

std::string JournalDate::Digits() const {
  std::string digits;
  for (int v : {month, day, year}) {
    // Keeps each part at two digits even when out of range or negative: 2024 gives 24 and -1 gives
    // 99. 7 March 2024 comes out as "030724".
    v = ((v % 100) + 100) % 100;
    digits += static_cast<char>('0' + v / 10);
    digits += static_cast<char>('0' + v % 10);
  }
  return digits;
}

std::optional<int> TransactionCodeFromText(std::string_view text) {
  const std::string upper = text::Upper(text);
  static constexpr std::pair<std::string_view, int> kNames[] = {
      {"CK", 1}, {"CD", 1}, {"SA", 2}, {"PR", 3}, {"DP", 4}, {"JE", 5}, {"MC", 6}, {"VR", 7}};
  for (const auto& [name, code] : kNames) {
    if (upper == name) return code;
  }
  int value = 0;
  const auto [end, ec] = std::from_chars(upper.data(), upper.data() + upper.size(), value);
  // The whole text must be the number, so "7A" is refused instead of being read as 7.
  if (upper.empty() || ec != std::errc() || end != upper.data() + upper.size()) return std::nullopt;
  if (value < kMinTransactionCode || value > kMaxTransactionCode) return std::nullopt;
  return value;
}

std::optional<YearMonth> ParsePeriod(std::string_view text) {
  // Runs before `number`, which has no checks of its own; with at most four digits let through,
  // that cannot overflow.
  const auto digits = [](std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const auto number = [](std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
  };
  YearMonth ym;
  if (text.size() == 4 && digits(text)) {
    const int yy = number(text.substr(2, 2));
    // "0399" gives March 1999 and "0324" March 2024.
    ym = {yy >= 80 ? 1900 + yy : 2000 + yy, number(text.substr(0, 2))};
  } else if (text.size() == 7 && text[4] == '-' && digits(text.substr(0, 4)) &&
             digits(text.substr(5, 2))) {
    ym = {number(text.substr(0, 4)), number(text.substr(5, 2))};
  } else {
    return std::nullopt;
  }
  // Both forms meet here, so "1324" and "2024-13" are refused alike.
  if (ym.month < 1 || ym.month > 12) return std::nullopt;
  return ym;
}

}  // namespace kp
