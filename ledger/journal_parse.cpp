#include "ledger/journal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "core/errors.h"
#include "ledger/journal_text.h"
#include "core/mbf.h"
#include "core/file_layer.h"

namespace kp {

std::string FormatJournalError(const JournalError& error) {
  return error.line > 0 ? "line " + std::to_string(error.line) + ": " + error.message : error.message;
}

std::string JournalDate::Digits() const {
  std::string text;
  for (int v : {month, day, year}) {
    v = ((v % 100) + 100) % 100;
    text += static_cast<char>('0' + v / 10);
    text += static_cast<char>('0' + v % 10);
  }
  return text;
}

int Journal::FindAccount(std::string_view number) const {
  const AccountNumber wanted = FixedText<kAccountWidth>::From(number);
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    if (accounts[i].number == wanted) return static_cast<int>(i);
  }
  return -1;
}

std::optional<int> TransactionCodeFromText(std::string_view text) {
  std::string upper;
  for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static constexpr std::pair<std::string_view, int> kNames[] = {
      {"CK", 1}, {"CD", 1}, {"SA", 2}, {"PR", 3}, {"DP", 4}, {"JE", 5}, {"MC", 6}, {"VR", 7}};
  for (const auto& [name, code] : kNames) {
    if (upper == name) return code;
  }
  int value = 0;
  const auto [end, ec] = std::from_chars(upper.data(), upper.data() + upper.size(), value);
  if (upper.empty() || ec != std::errc() || end != upper.data() + upper.size()) return std::nullopt;
  if (value < kMinTransactionCode || value > kMaxTransactionCode) return std::nullopt;
  return value;
}

std::optional<YearMonth> ParsePeriod(std::string_view text) {
  const auto digits = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const auto number = [](std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
  };
  YearMonth ym;
  if (text.size() == 4 && digits(text)) {
    const int yy = number(text.substr(2, 2));
    ym = {yy >= 80 ? 1900 + yy : 2000 + yy, number(text.substr(0, 2))};
  } else if (text.size() == 7 && text[4] == '-' && digits(text.substr(0, 4)) && digits(text.substr(5, 2))) {
    ym = {number(text.substr(0, 4)), number(text.substr(5, 2))};
  } else {
    return std::nullopt;
  }
  if (ym.month < 1 || ym.month > 12) return std::nullopt;
  return ym;
}

namespace {

using journal_text::FieldEnd;
using journal_text::IsBlank;
using journal_text::Lower;
using journal_text::Trim;

// "key: value" pairs of a comment, separated by commas. Keys are lower case;
// a key is the last word before its colon, as hledger takes tags.
std::vector<std::pair<std::string, std::string>> Tags(std::string_view comment) {
  std::vector<std::pair<std::string, std::string>> tags;
  while (!comment.empty()) {
    const std::size_t comma = comment.find(',');
    const std::string_view part = comment.substr(0, comma);
    comment = comma == std::string_view::npos ? std::string_view() : comment.substr(comma + 1);
    const std::size_t colon = part.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = Trim(part.substr(0, colon));
    const std::size_t space = key.find_last_of(" \t");
    if (space != std::string_view::npos) key = key.substr(space + 1);
    if (key.empty()) continue;
    tags.emplace_back(Lower(key), std::string(Trim(part.substr(colon + 1))));
  }
  return tags;
}

std::optional<int> SmallNumber(std::string_view s) {
  s = Trim(s);
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

// YYYY-MM-DD, with "/" or "." also accepted as the separator.
std::optional<JournalDate> ParseDate(std::string_view s) {
  if (s.size() != 10) return std::nullopt;
  const char sep = s[4];
  if ((sep != '-' && sep != '/' && sep != '.') || s[7] != sep) return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  }
  JournalDate d{*SmallNumber(s.substr(0, 4)), *SmallNumber(s.substr(5, 2)), *SmallNumber(s.substr(8, 2))};
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month)) return std::nullopt;
  return d;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of an escape "\xHH" at text[i], or -1 when there is none there.
int EscapedByte(std::string_view text, std::size_t i) {
  if (i + 4 > text.size()) return -1;
  if (text[i] != '\\' || text[i + 1] != 'x') return -1;
  const int high = HexDigit(text[i + 2]);
  const int low = HexDigit(text[i + 3]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Why a text that looks like YYYY-MM-DD is no date: its month or day.
std::string WhyNoDate(std::string_view s) {
  std::optional<JournalDate> form;
  if (s.size() == 10 && (s[4] == '-' || s[4] == '/' || s[4] == '.') && s[7] == s[4]) {
    const auto y = SmallNumber(s.substr(0, 4)), m = SmallNumber(s.substr(5, 2)), d = SmallNumber(s.substr(8, 2));
    if (y && m && d) form = JournalDate{*y, *m, *d};
  }
  if (!form) return " of the form YYYY-MM-DD";
  if (form->month < 1 || form->month > 12) return ": there is no month " + std::to_string(form->month);
  return ": " + std::string(s.substr(0, 7)) + " has " + std::to_string(DaysInMonth(form->year, form->month)) + " days";
}

// Decodes UTF-8 and maps each character to a CP437 byte; "\xHH" stands for
// the byte HH itself, whatever it is (how glexport writes bytes that a
// journal line cannot carry as they stand).
std::optional<std::string> ToCp437(std::string_view utf8, Cp437Lookup lookup, std::string& why) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    if (const int escaped = EscapedByte(utf8, i); escaped >= 0) {
      out += static_cast<char>(escaped);
      i += 4;
      continue;
    }
    const auto b = static_cast<unsigned char>(utf8[i]);
    char32_t cp = 0;
    int extra = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F, extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F, extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07, extra = 3;
    } else {
      why = "holds bytes that are not UTF-8";
      return std::nullopt;
    }
    if (i + static_cast<std::size_t>(extra) >= utf8.size() && extra > 0) {
      why = "holds bytes that are not UTF-8";
      return std::nullopt;
    }
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) {
        why = "holds bytes that are not UTF-8";
        return std::nullopt;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    i += 1 + static_cast<std::size_t>(extra);
    int byte = -1;
    if (cp >= 32 && cp < 127) {
      byte = static_cast<int>(cp);
    } else if (lookup != nullptr && cp >= 128) {
      byte = lookup(cp);
    }
    if (byte < 32 || byte == 127 || byte > 255) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
      why = std::string("holds the character ") + hex +
            (lookup != nullptr ? ", which the DOS code page (CP437) lacks" : ", which is not printable ASCII");
      return std::nullopt;
    }
    out += static_cast<char>(byte);
  }
  return out;
}

// An amount of the subset: optional sign, optional "$", digits, optionally a
// point and one or two decimals. Returns cents.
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
    if (!signFirst) sign();
  }
  long long units = 0;
  int digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (++digits > 12) return std::nullopt;
    units = units * 10 + (s[i] - '0');
    ++i;
  }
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
    if (decimals == 1) cents *= 10;
  }
  if (i != s.size()) return std::nullopt;
  const long long value = units * 100 + cents;
  return negative ? -value : value;
}

std::string Money(long long cents) {
  const long long a = cents < 0 ? -cents : cents;
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", a / 100, a % 100);
  return text;
}

class Parser {
 public:
  Parser(Cp437Lookup lookup) : lookup_(lookup) {}

  JournalParse Run(std::string_view text) {
    int number = 0;
    while (!text.empty()) {
      const std::size_t nl = text.find('\n');
      std::string_view line = text.substr(0, nl);
      text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      Line(++number, line);
    }
    EndTransaction();
    Finish();
    std::stable_sort(result_.errors.begin(), result_.errors.end(),
                     [](const JournalError& a, const JournalError& b) { return a.line < b.line; });
    return std::move(result_);
  }

 private:
  struct Pending {
    JournalTransaction t;
    std::string codeText;          // "(...)" contents
    bool hasCode = false;
    std::string description;       // UTF-8
    int codeTagLine = 0;
    std::string codeTag;
    int missingAmountLine = 0;     // posting without an amount
    bool postingsStarted = false;
    bool bad = false;              // an error already reported for it
  };

  void Error(int line, std::string message) { result_.errors.push_back({line, std::move(message)}); }

  void Line(int n, std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty()) {
      EndTransaction();
      afterAccount_ = false;
      return;
    }
    const char first = line.front();
    if (IsBlank(first)) {
      Indented(n, trimmed);
      return;
    }
    EndTransaction();
    afterAccount_ = false;
    if (first == ';' || first == '#' || first == '*') {
      if (inHeader_) HeaderComment(n, trimmed.substr(1));
      return;
    }
    inHeader_ = false;
    if (first >= '0' && first <= '9') {
      TransactionLine(n, line);
    } else if (line.starts_with("account ") || line.starts_with("account\t")) {
      AccountDirective(n, line.substr(8));
      afterAccount_ = true;
    } else {
      const std::string word(line.substr(0, line.find_first_of(" \t")));
      Error(n, "\"" + Excerpt(word) + "\" is not part of the journal format glpost reads (account directives, "
                             "transactions and comments)");
    }
  }

  void Indented(int n, std::string_view t) {
    if (t.front() == ';' || t.front() == '#') {
      if (pending_ && !pending_->postingsStarted) TransactionComment(n, t.substr(1));
      return;
    }
    if (pending_) {
      PostingLine(n, t);
      return;
    }
    if (afterAccount_) {
      Error(n, "an account directive takes only comment lines below it");
    } else {
      Error(n, "an indented line outside a transaction (a blank line ends a transaction)");
    }
  }

  void HeaderComment(int n, std::string_view comment) {
    const std::size_t colon = comment.find(':');
    if (colon == std::string_view::npos) return;
    const std::string key = Lower(Trim(comment.substr(0, colon)));
    const std::string_view value = Trim(comment.substr(colon + 1));
    static constexpr std::string_view kKeys[] = {"client", "company", "fiscal-year-end", "layout",
                                                 "second-date", "cash-account", "income-line"};
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) return;
    if (headerSeen_.count(key) != 0) {
      Error(n, "the header gives \"" + Excerpt(key) + "\" twice (first on line " + std::to_string(headerSeen_[key]) + ")");
      return;
    }
    headerSeen_[key] = n;
    JournalHeader& h = result_.journal.header;
    if (key == "client") {
      std::string code;
      for (char c : value) code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (code.empty() || code.size() > 2 ||
          !std::all_of(code.begin(), code.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
        Error(n, "the client code is one or two letters or digits");
        return;
      }
      h.client = code;
    } else if (key == "company") {
      std::string why;
      const std::optional<std::string> name = ToCp437(value, lookup_, why);
      if (!name) {
        Error(n, "the company name " + why);
      } else if (name->empty() || name->size() > 30) {
        Error(n, "the company name is 1 to 30 characters");
      } else if (name->find('*') != std::string::npos) {
        Error(n, "the company name cannot hold \"*\", which ends it in the chart");
      } else {
        h.company = *name;
      }
    } else if (key == "fiscal-year-end") {
      const std::optional<int> m = SmallNumber(value);
      if (!m || *m < 1 || *m > 12) {
        Error(n, "the fiscal year-end month is a number 1 to 12");
      } else {
        h.yearEndMonth = *m;
      }
    } else if (key == "layout") {
      const std::optional<int> v = SmallNumber(value);
      if (!v || *v < 0 || *v > 9) {
        Error(n, "the layout variant is a digit 0 to 9");
      } else {
        h.layoutVariant = *v;
      }
    } else if (key == "second-date") {
      const std::string v = Lower(value);
      if (v == "yes" || v == "1") {
        h.secondDate = true;
      } else if (v == "no" || v == "0") {
        h.secondDate = false;
      } else {
        Error(n, "second-date is yes or no");
      }
    } else if (key == "cash-account") {
      std::string why;
      const std::optional<std::string> number = ToCp437(value, nullptr, why);
      if (!number || number->empty() || number->size() > kAccountWidth) {
        Error(n, "the cash account is an account number of 1 to 10 characters");
      } else {
        h.cashAccount = *number;
        cashAccountLine_ = n;
      }
    } else if (key == "income-line") {
      const std::optional<int> v = SmallNumber(value);
      if (!v || *v < 1 || *v > 99) {
        Error(n, "the first income-statement line is 1 to 99");
      } else {
        h.firstIncomeLine = *v;
      }
    }
  }

  void AccountDirective(int n, std::string_view rest) {
    rest = Trim(rest);
    const std::size_t end = FieldEnd(rest);
    const std::string_view journalName = Trim(rest.substr(0, end));
    std::string_view after = Trim(rest.substr(end));
    if (journalName.empty()) {
      Error(n, "the account directive names no account");
      return;
    }
    std::string_view comment;
    if (!after.empty()) {
      if (after.front() != ';') {
        Error(n, "text after the account name must be a comment (two spaces, then \";\")");
        return;
      }
      comment = after.substr(1);
    }
    JournalAccount a;
    a.sourceLine = n;
    a.journalName = std::string(journalName);
    std::optional<std::string> numberTag;
    std::optional<std::string> lineTag;
    std::optional<std::string> sideTag;
    for (const auto& [key, value] : Tags(comment)) {
      if (key == "number") numberTag = value;
      if (key == "line") lineTag = value;
      if (key == "side") sideTag = value;
    }
    const std::string_view firstWord = journalName.substr(0, journalName.find(' '));
    const std::string numberText = numberTag ? *numberTag : std::string(firstWord);
    std::string numberWhy;
    const std::optional<std::string> escapedNumber = ToCp437(numberText, nullptr, numberWhy);
    if (!escapedNumber) {
      Error(n, "the account number holds a character that is not printable ASCII");
      return;
    }
    const std::string number = *escapedNumber;
    if (number.empty() || number.size() > kAccountWidth) {
      Error(n, "the account number \"" + Excerpt(numberText) + "\" is not 1 to 10 characters");
      return;
    }
    std::string_view name = journalName;
    if (name.starts_with(numberText) && (name.size() == numberText.size() || name[numberText.size()] == ' ')) {
      name = Trim(name.substr(numberText.size()));
    }
    std::string why;
    const std::optional<std::string> name437 = ToCp437(name, lookup_, why);
    if (!name437) {
      Error(n, "the account name " + why);
      return;
    }
    if (name437->size() > 30) {
      Error(n, "the account name \"" + Excerpt(name) + "\" is longer than 30 characters");
      return;
    }
    if (!lineTag) {
      Error(n, "the account has no statement line (\"line: N\" in its comment, 0 for none)");
      return;
    }
    const std::optional<int> line = SmallNumber(*lineTag);
    if (!line || *line < 0 || *line > 99) {
      Error(n, "the statement line \"" + Excerpt(*lineTag) + "\" is not a number 0 to 99");
      return;
    }
    if (sideTag && *sideTag != "D" && *sideTag != "S") {
      Error(n, "the side is D (detail) or S (summary)");
      return;
    }
    a.number = FixedText<kAccountWidth>::From(number);
    a.name = FixedText<30>::From(*name437);
    a.line = *line;
    a.detail = sideTag && *sideTag == "D";
    // The earlier declaration that clashes first, by number or by name.
    const auto sameNumber = byNumber_.find(std::string(a.number.view()));
    const auto sameName = byName_.find(a.journalName);
    const std::size_t none = result_.journal.accounts.size();
    const std::size_t numberAt = sameNumber == byNumber_.end() ? none : sameNumber->second;
    const std::size_t nameAt = sameName == byName_.end() ? none : sameName->second;
    if (numberAt < none && numberAt <= nameAt) {
      Error(n, "account number " + number + " is declared already on line " +
                   std::to_string(result_.journal.accounts[numberAt].sourceLine));
      return;
    }
    if (nameAt < none) {
      Error(n, "account \"" + Excerpt(a.journalName) + "\" is declared already on line " +
                   std::to_string(result_.journal.accounts[nameAt].sourceLine));
      return;
    }
    byName_[a.journalName] = none;
    byNumber_[std::string(a.number.view())] = none;
    result_.journal.accounts.push_back(std::move(a));
  }

  void TransactionLine(int n, std::string_view line) {
    // Assigned, not emplaced: clang cannot yet see the default member
    // initialisers of a class nested in the one being defined.
    pending_ = Pending{};
    Pending& p = *pending_;
    p.t.sourceLine = n;
    const std::size_t dateEnd = line.find_first_of(" \t;");
    const std::string_view dateText = line.substr(0, dateEnd);
    std::string_view rest = dateEnd == std::string_view::npos ? std::string_view() : line.substr(dateEnd);
    if (dateText.find('=') != std::string_view::npos) {
      Error(n, "secondary dates (DATE=DATE2) are not part of the journal format glpost reads");
      p.bad = true;
      return;
    }
    const std::optional<JournalDate> date = ParseDate(dateText);
    if (!date) {
      Error(n, "\"" + Excerpt(dateText) + "\" is not a date" + WhyNoDate(dateText));
      p.bad = true;
      return;
    }
    p.t.date = *date;
    const std::size_t semi = rest.find(';');
    std::string_view head = Trim(rest.substr(0, semi));
    if (semi != std::string_view::npos) TransactionComment(n, rest.substr(semi + 1));
    if (!head.empty() && (head.front() == '*' || head.front() == '!')) head = Trim(head.substr(1));
    if (!head.empty() && head.front() == '(') {
      const std::size_t close = head.find(')');
      if (close == std::string_view::npos) {
        Error(n, "the transaction's code \"(...)\" is not closed");
        p.bad = true;
        return;
      }
      p.hasCode = true;
      p.codeText = std::string(Trim(head.substr(1, close - 1)));
      head = Trim(head.substr(close + 1));
    }
    p.description = std::string(head);
  }

  void TransactionComment(int n, std::string_view comment) {
    Pending& p = *pending_;
    for (const auto& [key, value] : Tags(comment)) {
      if (key != "code") continue;
      if (p.codeTagLine != 0) {
        Error(n, "the transaction has two code tags");
        p.bad = true;
        return;
      }
      p.codeTagLine = n;
      p.codeTag = value;
    }
  }

  void PostingLine(int n, std::string_view t) {
    Pending& p = *pending_;
    p.postingsStarted = true;
    if (p.bad) return;
    if (t.front() == '*' || t.front() == '!') t = Trim(t.substr(1));
    if (!t.empty() && (t.front() == '(' || t.front() == '[')) {
      Error(n, "virtual postings (in parentheses or brackets) are not part of the journal format glpost reads");
      p.bad = true;
      return;
    }
    const std::size_t end = FieldEnd(t);
    const std::string name(Trim(t.substr(0, end)));
    std::string_view rest = Trim(t.substr(end));
    const std::size_t semi = rest.find(';');
    const std::string_view amountText = Trim(rest.substr(0, semi));
    const auto it = byName_.find(name);
    if (it == byName_.end()) {
      // "1010 Cash 12.50": one space leaves the amount in the account's name.
      const std::size_t space = name.rfind(' ');
      bool dollar = false;
      if (space != std::string::npos && byName_.count(name.substr(0, space)) != 0 &&
          ParseAmount(name.substr(space + 1), dollar)) {
        Error(n, "\"" + Excerpt(name) + "\": the amount must follow the account name after two spaces or a tab (one space "
                 "makes it part of the name)");
        p.bad = true;
        return;
      }
      Error(n, "account \"" + Excerpt(name) + "\" is not declared (an account directive must come before its first use)");
      p.bad = true;
      return;
    }
    JournalPosting posting{n, it->second, 0};
    if (amountText.empty()) {
      if (p.missingAmountLine != 0) {
        Error(n, "only one posting of a transaction may leave its amount out (another does on line " +
                     std::to_string(p.missingAmountLine) + ")");
        p.bad = true;
        return;
      }
      p.missingAmountLine = n;
    } else {
      bool dollar = false;
      const std::optional<long long> cents = ParseAmount(amountText, dollar);
      if (!cents) {
        std::string why = "\"" + Excerpt(amountText) + "\" is not an amount of the form -1234.56";
        if (amountText.find('=') != std::string_view::npos) why += " (balance assertions are not supported)";
        if (amountText.find('@') != std::string_view::npos) why += " (prices are not supported)";
        Error(n, why + ": an optional sign and \"$\", up to 12 digits, up to 2 decimals, no thousands separators");
        p.bad = true;
        return;
      }
      if (!dollarStyleLine_) {
        dollarStyleLine_ = n;
        dollarStyle_ = dollar;
      } else if (dollar != dollarStyle_) {
        Error(n, std::string("the amount ") + (dollar ? "has" : "lacks") + " a \"$\" where the one on line " +
                     std::to_string(dollarStyleLine_) + (dollarStyle_ ? " has one" : " has none") +
                     " (hledger would count them as two currencies)");
        p.bad = true;
        return;
      }
      posting.cents = *cents;
    }
    p.t.postings.push_back(posting);
  }

  void EndTransaction() {
    if (!pending_) return;
    Pending p = std::move(*pending_);
    pending_.reset();
    if (p.bad) return;
    const int n = p.t.sourceLine;
    if (p.t.postings.empty()) {
      Error(n, "the transaction has no postings");
      return;
    }
    if (p.t.postings.size() > static_cast<std::size_t>(kMaxWriteLines)) {
      Error(n, "the transaction has " + std::to_string(p.t.postings.size()) +
                   " postings; a transaction holds at most 11");
      return;
    }
    long long sum = 0;
    for (const JournalPosting& posting : p.t.postings) sum += posting.cents;
    if (p.missingAmountLine != 0) {
      for (JournalPosting& posting : p.t.postings) {
        if (posting.sourceLine == p.missingAmountLine) posting.cents = -sum;
      }
    } else if (sum != 0) {
      Error(n, "the transaction does not balance: its postings add up to " + Money(sum));
      return;
    }
    if (p.codeTagLine != 0) {
      const std::optional<int> code = TransactionCodeFromText(p.codeTag);
      if (!code) {
        Error(p.codeTagLine, "\"" + Excerpt(p.codeTag) + "\" is no transaction code (1 to 100, or CK, CD, SA, PR, DP, JE, "
                                                  "MC, VR)");
        return;
      }
      p.t.code = *code;
    }
    std::string why;
    const std::optional<std::string> description = ToCp437(p.description, lookup_, why);
    if (!description) {
      Error(n, "the description " + why);
      return;
    }
    const bool textCode = p.t.code == 2 || p.t.code == 4 || p.t.code == 5 || p.t.code == 6;
    const bool voucher = textCode && p.hasCode && !p.codeText.empty() && p.codeText.front() == '#';
    const std::size_t room = voucher ? 19 : 20;
    if (description->size() > room) {
      Error(n, "the description \"" + Excerpt(p.description) + "\" is longer than " + std::to_string(room) + " characters");
      return;
    }
    p.t.description = FixedText<20>::From(*description);
    if (voucher) p.t.description.bytes[19] = '\0';
    if (textCode && !voucher) {
      std::string refWhy;
      const std::optional<std::string> ref = ToCp437(p.codeText, lookup_, refWhy);
      if (!ref) {
        Error(n, "the reference " + refWhy);
        return;
      }
      if (ref->size() > 4) {
        Error(n, "the reference \"" + Excerpt(p.codeText) + "\" of a " + (p.t.code == 2 ? "sales" : "journal") +
                     " transaction is at most 4 characters (or \"#\" and a voucher number)");
        return;
      }
      p.t.reference = ReferenceFromText(*ref);
    } else if (p.codeText.size() == 16 && EscapedByte(p.codeText, 0) >= 0 && EscapedByte(p.codeText, 4) >= 0 &&
               EscapedByte(p.codeText, 8) >= 0 && EscapedByte(p.codeText, 12) >= 0) {
      // Four escaped bytes: the reference field exactly as stored.
      std::string bytesWhy;
      p.t.reference = ReferenceFromText(*ToCp437(p.codeText, nullptr, bytesWhy));
    } else {
      const std::string_view digits = voucher ? std::string_view(p.codeText).substr(1) : std::string_view(p.codeText);
      const std::optional<int> number = digits.empty() ? std::optional<int>(0) : SmallNumber(digits);
      if (!number || *number < 0 || *number > 9999999 ||
          !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        Error(n, "the reference \"(" + Excerpt(p.codeText) + ")\" must be a check, voucher or document number of up to 7 digits");
        return;
      }
      p.t.reference = ReferenceFromNumber(static_cast<float>(*number));
    }
    result_.journal.transactions.push_back(std::move(p.t));
  }

  void Finish() {
    const JournalHeader& h = result_.journal.header;
    if (h.company.empty() && headerSeen_.count("company") == 0) {
      Error(1, "the journal's header comments name no company (\"; company: NAME\" before the first directive)");
    }
    if (!h.cashAccount.empty() && result_.journal.FindAccount(h.cashAccount) < 0) {
      Error(cashAccountLine_, "the cash account " + h.cashAccount + " is not a declared account number");
    }
  }

  Cp437Lookup lookup_;
  JournalParse result_;
  std::optional<Pending> pending_;
  // Index in the accounts of each journal name and each account number.
  std::unordered_map<std::string, std::size_t> byName_;
  std::unordered_map<std::string, std::size_t> byNumber_;
  std::map<std::string, int> headerSeen_;
  bool inHeader_ = true;
  bool afterAccount_ = false;
  int cashAccountLine_ = 0;
  int dollarStyleLine_ = 0;
  bool dollarStyle_ = false;
};

}  // namespace

JournalParse ParseJournal(std::string_view text, Cp437Lookup toCp437) { return Parser(toCp437).Run(text); }

JournalParse ParseJournalFile(const std::filesystem::path& path, Cp437Lookup toCp437) {
  std::optional<std::vector<std::uint8_t>> bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const RunError& e) {
    JournalParse failed;
    failed.errors.push_back({0, std::string("cannot read ") + path.string() + ": " + e.what()});
    return failed;
  }
  if (!bytes) {
    JournalParse failed;
    failed.errors.push_back({0, "no journal " + path.string()});
    return failed;
  }
  return ParseJournal(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), toCp437);
}

// --- posting ----------------------------------------------------------------------

std::string TransactionFileName(std::string_view client, std::string_view periodCode) {
  return "C" + std::string(client) + std::string(periodCode) + ".GL2";
}

namespace {

int MonthIndex(YearMonth ym) { return ym.year * 12 + (ym.month - 1); }

// What the old posting programs stored: the MBF number nearest the decimal
// amount; in memory the value a reader of that number gets.
struct StoredAmount {
  explicit StoredAmount(long long cents) : mbf(CentsToMbfDouble(cents)), value(FromMbfDouble(mbf.data())) {}
  std::array<std::uint8_t, 8> mbf;
  double value;
};

ChartHeader HeaderOf(const JournalHeader& h) {
  ChartHeader header = ChartHeader::Make(h.company, h.yearEndMonth);
  header.cashAccount = FixedText<kAccountWidth>::From(h.cashAccount);
  header.layoutDigit = static_cast<char>('0' + h.layoutVariant);
  header.secondDateDigit = h.secondDate ? '1' : '0';
  header.firstIncomeLineField = ChartAccount::LineText(h.firstIncomeLine);
  return header;
}

}  // namespace

Posting PostJournal(const Journal& journal, YearMonth period) {
  if (period.month < 1 || period.month > 12) throw LedgerFormatError("a period's month is 1 to 12");
  // A journal built by hand gets the checks the parser makes.
  for (const JournalTransaction& t : journal.transactions) {
    const std::string where = "the transaction of line " + std::to_string(t.sourceLine);
    if (t.postings.empty() || t.postings.size() > static_cast<std::size_t>(kMaxWriteLines)) {
      throw LedgerFormatError(where + " has " + std::to_string(t.postings.size()) + " postings (1 to 11)");
    }
    long long sum = 0;
    for (const JournalPosting& p : t.postings) {
      if (p.account >= journal.accounts.size()) throw LedgerFormatError(where + " names an unknown account");
      sum += p.cents;
    }
    if (sum != 0) throw LedgerFormatError(where + " does not balance: its postings add up to " + Money(sum));
  }
  Posting posting;
  const std::vector<YearMonth> months = FiscalMonthsThrough(journal.header.yearEndMonth, period);
  posting.fiscalYearStart = months.front();
  const int first = MonthIndex(months.front());
  const std::size_t accountCount = journal.accounts.size();

  std::vector<long long> opening(accountCount, 0);
  std::vector<std::vector<long long>> change(months.size(), std::vector<long long>(accountCount, 0));
  std::vector<std::vector<std::size_t>> byMonth(months.size());
  for (std::size_t i = 0; i < journal.transactions.size(); ++i) {
    const JournalTransaction& t = journal.transactions[i];
    const int m = MonthIndex(t.date.yearMonth()) - first;
    if (m < 0) {
      ++posting.openingTransactions;
      for (const JournalPosting& p : t.postings) opening[p.account] += p.cents;
    } else if (m >= static_cast<int>(months.size())) {
      ++posting.laterTransactions;
    } else {
      byMonth[static_cast<std::size_t>(m)].push_back(i);
      for (const JournalPosting& p : t.postings) change[static_cast<std::size_t>(m)][p.account] += p.cents;
    }
  }

  for (std::size_t a = 0; a < accountCount; ++a) {
    const JournalAccount& account = journal.accounts[a];
    if (opening[a] != 0 && account.line >= journal.header.firstIncomeLine) {
      posting.warnings.push_back("account " + std::string(Trim(account.number.view())) + " (line " +
                                 std::to_string(account.line) + ", an income-statement line) opens the fiscal year with " +
                                 Money(opening[a]) + " from earlier postings; close earlier years into equity");
    }
  }

  // Chart order: ascending account number, byte by byte.
  std::vector<std::size_t> order(accountCount);
  for (std::size_t a = 0; a < accountCount; ++a) order[a] = a;
  std::sort(order.begin(), order.end(),
            [&](std::size_t x, std::size_t y) { return journal.accounts[x].number < journal.accounts[y].number; });

  const ChartHeader header = HeaderOf(journal.header);
  std::vector<long long> running = opening;
  for (std::size_t m = 0; m < months.size(); ++m) {
    PostedMonth pm;
    pm.month = months[m];
    pm.chart.header = header;
    pm.chart.accounts.reserve(accountCount);
    for (std::size_t a : order) {
      running[a] += change[m][a];
      const JournalAccount& account = journal.accounts[a];
      ChartAccount c;
      c.number = account.number;
      c.name = account.name;
      c.lineField = ChartAccount::LineText(account.line);
      c.sideCode = account.detail ? 'D' : ' ';
      const StoredAmount periodChange(change[m][a]);
      const StoredAmount balance(running[a]);
      c.periodChange = periodChange.value;
      c.periodChangeMbf = periodChange.mbf;
      c.balance = balance.value;
      c.balanceMbf = balance.mbf;
      pm.chart.accounts.push_back(c);
    }
    std::stable_sort(byMonth[m].begin(), byMonth[m].end(), [&](std::size_t x, std::size_t y) {
      return journal.transactions[x].date < journal.transactions[y].date;
    });
    for (std::size_t i : byMonth[m]) {
      const JournalTransaction& t = journal.transactions[i];
      PostedEntry e;
      e.code = t.code;
      e.reference = t.reference;
      e.description = t.description;
      e.date = FixedText<6>::From(t.date.Digits());
      for (const JournalPosting& p : t.postings) {
        const StoredAmount amount(p.cents);
        e.lines.push_back({journal.accounts[p.account].number, amount.value, amount.mbf});
      }
      pm.entries.push_back(std::move(e));
    }
    posting.months.push_back(std::move(pm));
  }
  return posting;
}

std::vector<LedgerFile> BuildLedgerFiles(const Posting& posting, std::string_view client) {
  std::vector<LedgerFile> files;
  for (const PostedMonth& m : posting.months) {
    const std::string code = PeriodCode(m.month);
    files.push_back({ChartFileName(client, code), EncodeChart(m.chart)});
    files.push_back({TransactionFileName(client, code),
                     m.entries.empty() ? std::vector<std::uint8_t>() : WriteTransactionFile(m.entries)});
  }
  return files;
}

std::vector<std::string> WriteLedgerFiles(const Posting& posting, std::string_view client,
                                          const std::filesystem::path& dir) {
  const std::vector<LedgerFile> files = BuildLedgerFiles(posting, client);
  std::vector<SetMember> members;
  std::vector<std::string> names;
  for (const LedgerFile& f : files) {
    members.push_back({f.name, f.bytes});
    names.push_back(f.name);
  }
  if (!ReplaceFileSet(LedgerFileSet(dir, client), members)) return {};
  return names;
}

}  // namespace kp
