#include "programs/common/report_line.h"

#include <cmath>
#include <cstring>

#include "core/basic_forms.h"

namespace kp {

void LineBuilder::TextIn(int& column, std::string_view text) {
  if (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
    column = 0;  // a whole line
    return;
  }
  // Most other texts hold no line break: two library searches tell.
  if (text.empty() || (std::memchr(text.data(), '\r', text.size()) == nullptr &&
                       std::memchr(text.data(), '\n', text.size()) == nullptr)) {
    column += static_cast<int>(text.size());
    return;
  }
  std::size_t i = text.size();
  while (i > 0 && text[i - 1] != '\r' && text[i - 1] != '\n') --i;
  column = static_cast<int>(text.size() - i);
}

void LineBuilder::TabIn(std::string& text, int& column, int reportColumn) {
  const int position = PrintPosition(reportColumn);
  if (column + 1 > position) {
    text += "\r\n";
    column = 0;
  }
  if (column + 1 < position) {
    text.append(static_cast<std::size_t>(position - 1 - column), ' ');
    column = position - 1;
  }
}

LineBuilder& LineBuilder::Text(std::string_view text) {
  Begin();
  text_.append(text);
  TextIn(column_, text);
  return *this;
}

LineBuilder& LineBuilder::Char(char c) {
  Begin();
  text_ += c;
  column_ = (c == '\r' || c == '\n') ? 0 : column_ + 1;
  return *this;
}

LineBuilder& LineBuilder::Tab(int column) {
  Begin();
  TabIn(text_, column_, column);
  return *this;
}

LineBuilder& LineBuilder::EndLine() {
  Begin();
  text_ += "\r\n";
  column_ = 0;
  return *this;
}

void LineBuilder::FlushTo(ReportPrinter& printer) {
  if (text_.empty()) return;
  if (flushedFrom_ == 0 && column_ == 0 && printer.Position() == 1) {
    service_.PrinterWrite(text_);
  } else {
    printer.Text(text_);
  }
  text_.clear();
}

namespace {

// Amounts up to this size print with the fast path: their cents come out of
// one multiplication exactly as the general routine's decimal rounding gives
// them, except near a half cent, where the general routine decides.
constexpr double kFastAmountLimit = 1e7;
constexpr double kHalfCentMargin = 1e-5;

}  // namespace

void AppendAmount(std::string& out, double amount) {
  const double magnitude = std::fabs(amount);
  if (!(magnitude < kFastAmountLimit)) {
    out += FormatUsing(kAmountMask, amount);
    return;
  }
  const double scaled = magnitude * 100;
  const double fraction = scaled - std::floor(scaled);
  if (std::fabs(fraction - 0.5) < kHalfCentMargin) {
    out += FormatUsing(kAmountMask, amount);
    return;
  }
  auto cents = static_cast<std::uint64_t>(std::floor(scaled) + (fraction > 0.5 ? 1 : 0));
  const bool negative = amount < 0 && cents != 0;
  // Right to left into the 16 columns: sign, two decimals, the point, the
  // integer part with a separator every three digits, "$", blanks.
  char field[16];
  int at = 16;
  field[--at] = negative ? '-' : ' ';
  field[--at] = static_cast<char>('0' + cents % 10);
  cents /= 10;
  field[--at] = static_cast<char>('0' + cents % 10);
  cents /= 10;
  field[--at] = '.';
  int digits = 0;
  do {
    if (digits > 0 && digits % 3 == 0) field[--at] = ',';
    field[--at] = static_cast<char>('0' + cents % 10);
    cents /= 10;
    ++digits;
  } while (cents != 0);
  field[--at] = '$';
  while (at > 0) field[--at] = ' ';
  out.append(field, sizeof field);
}

std::string Amount(double amount) {
  std::string s;
  AppendAmount(s, amount);
  return s;
}

void AppendNumberMask(std::string& out, float number) {
  if (number >= 0 && number <= 999999 && number == std::floor(number)) {
    char field[6];
    auto n = static_cast<std::uint32_t>(number);
    int at = 6;
    do {
      field[--at] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    while (at > 0) field[--at] = ' ';
    out.append(field, sizeof field);
    return;
  }
  out += FormatUsingSingle(kNumberMask, number);
}

void AppendPlainNumber(std::string& out, double value) {
  // Whole numbers of up to 15 digits print as sign and digits.
  if (value == std::floor(value) && std::fabs(value) < 1e15 && value != 0) {
    // Right to left: the blank, the digits, the sign.
    char field[24];
    auto n = static_cast<std::uint64_t>(std::fabs(value));
    int at = sizeof field;
    field[--at] = ' ';
    do {
      field[--at] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    field[--at] = value < 0 ? '-' : ' ';
    out.append(field + at, sizeof field - static_cast<std::size_t>(at));
    return;
  }
  out += Str(value);
  out += ' ';
}

void AppendPlainSingle(std::string& out, float value) {
  // Whole numbers of up to 7 digits print as sign and digits.
  if (value == std::floor(value) && std::fabs(value) < 1e7F && value != 0) {
    AppendPlainNumber(out, static_cast<double>(value));
    return;
  }
  out += StrSingle(value);
  out += ' ';
}

void AppendDate(std::string& out, std::string_view digits) {
  if (digits.size() >= 6) {
    const char date[8] = {digits[0], digits[1], '/',       digits[2],
                          digits[3], '/',       digits[4], digits[5]};
    out.append(date, sizeof date);
    return;
  }
  out.append(digits.substr(0, 2));
  out += '/';
  out.append(digits.substr(2, 2));
  out += '/';
  out.append(digits.substr(4, 2));
}

}  // namespace kp
