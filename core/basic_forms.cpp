#include "core/basic_forms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace kp {
namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Walks a text the way BASIC's number reader does: blanks are invisible
// everywhere, so Peek already skips them.
class NumberReader {
 public:
  explicit NumberReader(std::string_view text) : text_(text) {}

  // The next non-blank byte, or -1 at the end.
  int Peek() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n')) {
      ++at_;
    }
    return at_ < text_.size() ? static_cast<unsigned char>(text_[at_]) : -1;
  }
  void Take() { ++at_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// "&H..." hex or "&O..." / "&..." octal, read as a 16-bit two's complement
// word; the reader stands on the "&".
double RadixWord(NumberReader& reader) {
  reader.Take();
  unsigned base = 8;
  const int marker = reader.Peek();
  if (marker == 'H' || marker == 'h') {
    base = 16;
    reader.Take();
  } else if (marker == 'O' || marker == 'o') {
    reader.Take();
  }
  std::uint32_t word = 0;
  for (;;) {
    const int c = reader.Peek();
    unsigned digit = 0;
    if (IsDigit(c)) {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else {
      break;
    }
    if (digit >= base) break;
    word = (word * base + digit) & 0xFFFF;
    reader.Take();
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(word));
}

// Significant decimal digits of a finite nonzero magnitude, rounded to
// `count`, trailing zeros dropped; `exponent10` is set so that the value is
// 0.DIGITS times 10^exponent10.
std::string SignificantDigits(double magnitude, int count, int& exponent10) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", count - 1, magnitude);
  std::string digits;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (IsDigit(*p)) digits += *p;
  }
  exponent10 = std::atoi(p + 1) + 1;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return digits;
}

std::string BasicNumberText(double value, int significant, char exponentLetter) {
  if (std::isnan(value)) return " NAN";
  const std::string sign = std::signbit(value) && value != 0 ? "-" : " ";
  if (std::isinf(value)) return sign + "INF";
  if (value == 0) return " 0";
  int point = 0;  // digits before the decimal point
  // BASIC's doubles carry three more bits than ours, so their 16th digit
  // never shows the error of a decimal amount (82619.9 prints as 82619.9).
  // One digit fewer is used whenever it still names the same value.
  int digitsWanted = significant;
  if (significant > 15) {
    char shorter[64];
    std::snprintf(shorter, sizeof shorter, "%.*e", significant - 2, std::fabs(value));
    if (std::strtod(shorter, nullptr) == std::fabs(value)) digitsWanted = significant - 1;
  }
  const std::string digits = SignificantDigits(std::fabs(value), digitsWanted, point);
  const int count = static_cast<int>(digits.size());
  // Digit positions the fixed form needs, leading fraction zeros included.
  const int fixedWidth = point > 0 ? std::max(point, count) : count - point;
  if (fixedWidth <= significant) {
    if (point >= count) return sign + digits + std::string(point - count, '0');
    if (point > 0) return sign + digits.substr(0, point) + "." + digits.substr(point);
    return sign + "." + std::string(-point, '0') + digits;
  }
  std::string text = sign + digits.substr(0, 1);
  if (count > 1) text += "." + digits.substr(1);
  const int exponent = point - 1;
  char tail[16];
  std::snprintf(tail, sizeof tail, "%c%c%02d", exponentLetter, exponent < 0 ? '-' : '+',
                std::abs(exponent));
  return text + tail;
}

// A magnitude rounded half away from zero at `places` decimals, as digit
// strings: `integer` without leading zeros (empty below 1), `fraction` of
// exactly `places` digits.
struct RoundedDecimal {
  std::string integer;
  std::string fraction;
  bool IsZero() const {
    return integer.empty() && fraction.find_first_not_of('0') == std::string::npos;
  }
};

// Amounts reach here with a few units of binary error in the last place; at
// 15 significant digits (every such decimal survives a round trip through a
// double) 1.115 * 3 = 3.3449999999999998 reads as the 3.345 it stands for
// before the half-up rounding to the field's places.
constexpr int kUsingSignificant = 15;

RoundedDecimal RoundToPlaces(double magnitude, int places) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", kUsingSignificant - 1, magnitude);
  std::string significant;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (IsDigit(*p)) significant += *p;
  }
  const int point = std::atoi(p + 1) + 1;  // digits of `significant` before the point

  // All digits, integer then fraction, with `integerCount` before the point.
  std::string digits;
  std::size_t integerCount = 0;
  if (point > 0) {
    digits = significant;
    integerCount = static_cast<std::size_t>(point);
    if (digits.size() < integerCount) digits.append(integerCount - digits.size(), '0');
  } else {
    digits = std::string(static_cast<std::size_t>(-point), '0') + significant;
  }
  const std::size_t keep = integerCount + static_cast<std::size_t>(places);
  const bool roundUp = digits.size() > keep && digits[keep] >= '5';
  digits.resize(keep, '0');
  if (roundUp) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i > 0) {
      ++digits[i - 1];
    } else {
      digits.insert(digits.begin(), '1');
      ++integerCount;
    }
  }
  RoundedDecimal result;
  result.integer = digits.substr(0, integerCount);
  result.integer.erase(0, result.integer.find_first_not_of('0'));
  result.fraction = digits.substr(integerCount);
  return result;
}

std::string WithSeparators(const std::string& digits) {
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// The one numeric field of a PRINT USING mask and the literals around it.
struct UsingField {
  std::string_view prefix;
  std::string_view suffix;
  bool floatingDollar = false;
  bool separators = false;
  bool point = false;
  bool trailingMinus = false;
  std::size_t integerWidth = 0;  // positions before the point, "$$" included
  int places = 0;
};

UsingField ParseUsingMask(std::string_view mask) {
  const std::size_t n = mask.size();
  std::size_t start = 0;
  while (start < n) {
    const char next = start + 1 < n ? mask[start + 1] : '\0';
    if (mask[start] == '#' || (mask[start] == '$' && next == '$') ||
        (mask[start] == '.' && next == '#')) {
      break;
    }
    ++start;
  }
  if (start == n) {
    throw std::invalid_argument("PRINT USING mask \"" + std::string(mask) +
                                "\" has no numeric field");
  }
  UsingField field;
  field.prefix = mask.substr(0, start);
  std::size_t at = start;
  if (mask[at] == '$') {
    field.floatingDollar = true;
    at += 2;
  }
  for (; at < n && (mask[at] == '#' || mask[at] == ','); ++at) {
    if (mask[at] == ',') field.separators = true;
  }
  field.integerWidth = at - start;
  if (at < n && mask[at] == '.') {
    field.point = true;
    for (++at; at < n && mask[at] == '#'; ++at) ++field.places;
  }
  if (at < n && mask[at] == '-') {
    field.trailingMinus = true;
    ++at;
  }
  field.suffix = mask.substr(at);
  return field;
}

}  // namespace

double Val(std::string_view text) {
  NumberReader reader(text);
  int c = reader.Peek();
  if (c == '&') return RadixWord(reader);
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    reader.Take();
  }
  std::string digits;
  long fractionDigits = 0;
  bool point = false;
  for (;; reader.Take()) {
    c = reader.Peek();
    if (IsDigit(c)) {
      digits += static_cast<char>(c);
      if (point) ++fractionDigits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits.empty()) return 0.0;
  long exponent = 0;
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    reader.Take();
    bool exponentNegative = false;
    c = reader.Peek();
    if (c == '+' || c == '-') {
      exponentNegative = c == '-';
      reader.Take();
    }
    for (; IsDigit(c = reader.Peek()); reader.Take()) {
      if (exponent < 100000) exponent = exponent * 10 + (c - '0');  // far past any range
    }
    if (exponentNegative) exponent = -exponent;
  }
  // Digits and a plain exponent, no point: strtod rounds correctly and no
  // locale's decimal point gets in the way.
  const std::string decimal = digits + "e" + std::to_string(exponent - fractionDigits);
  const double magnitude = std::strtod(decimal.c_str(), nullptr);
  if (magnitude == 0) return 0.0;
  return negative ? -magnitude : magnitude;
}

std::string Str(double value) { return BasicNumberText(value, 16, 'D'); }

std::string StrSingle(float value) { return BasicNumberText(static_cast<double>(value), 7, 'E'); }

std::string FormatUsing(std::string_view mask, double value) {
  const UsingField field = ParseUsingMask(mask);
  std::string text(field.prefix);
  if (!std::isfinite(value)) {
    text += std::isnan(value) ? "%NAN" : (value < 0 ? "%-INF" : "%INF");
    return text.append(field.suffix);
  }
  const RoundedDecimal rounded = RoundToPlaces(std::fabs(value), field.places);
  const bool negative = value < 0 && !rounded.IsZero();

  std::string lead;
  if (negative && !field.trailingMinus) lead += '-';
  if (field.floatingDollar) lead += '$';
  std::string integer =
      lead + (field.separators ? WithSeparators(rounded.integer) : rounded.integer);
  // Below 1 the units "0" shows only where it fits; without it the number
  // may still fit (".50" in ".##", "-.50" in "#.##").
  const std::string withZero = integer.size() == lead.size() ? integer + "0" : integer;
  if (withZero.size() <= field.integerWidth) {
    integer = withZero;
  }
  if (integer.size() <= field.integerWidth) {
    text.append(field.integerWidth - integer.size(), ' ');
    text += integer;
  } else {
    text += '%';
    text += withZero;
  }
  if (field.point) text += "." + rounded.fraction;
  if (field.trailingMinus) text += negative ? '-' : ' ';
  return text.append(field.suffix);
}

std::string FormatUsingSingle(std::string_view mask, float value) {
  if (!std::isfinite(value)) return FormatUsing(mask, static_cast<double>(value));
  // The double nearest the 7-digit decimal rounds back to that decimal at 15
  // significant digits, so FormatUsing then rounds the decimal, not the binary.
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.6e", static_cast<double>(value));
  return FormatUsing(mask, std::strtod(digits, nullptr));
}

double ReplyNumber(std::string_view reply, int resultNumber) {
  if (reply.find_first_of("DdEe%") != std::string_view::npos) return 0.0;
  const double number = Val(reply);
  if (number != 0 && resultNumber > 0 && reply.find('-') != std::string_view::npos) {
    return -std::fabs(number);
  }
  return number;
}

}  // namespace kp
