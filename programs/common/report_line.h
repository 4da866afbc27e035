// Printed lines of the ledger reports, built in memory and handed to the
// printer in one write per pacing step, and the number forms they print,
// with fast paths for the values a ledger report is full of (cents, small
// whole numbers) that give exactly what the general routines give.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/report.h"

namespace kp {

// Text for the printer with its print positions: Tab(column) moves to the
// print position of that report column (PrintPosition); a position already
// passed ends the line and goes on at that position on the next one; a carriage return or line feed starts
// the count again. The same rules as ReportPrinter, which receives the text.
class LineBuilder {
 public:
  // Starts from the printer's current position; the text goes to the
  // printer of `service`.
  LineBuilder(Service& service, const ReportPrinter& printer)
      : service_(service), column_(printer.Position() - 1) {}

  // Drops what was not handed over and starts from the printer's position.
  void Reset(const ReportPrinter& printer) {
    text_.clear();
    column_ = printer.Position() - 1;
  }

  LineBuilder& Text(std::string_view text);
  LineBuilder& Char(char c);
  LineBuilder& Tab(int column);
  LineBuilder& EndLine();
  // Hands what was built to the printer and starts again (empty). Text
  // that starts and ends at the start of a line is written straight to the
  // service, the printer's position being the same afterwards.
  void FlushTo(ReportPrinter& printer);

  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }
  // The column (from 0) the next text goes to.
  int column() const { return column_; }

  // The rules of Text() and Tab() for a line a caller builds in a string of
  // its own and hands over with one Text(): `column` is where `text` ends
  // and is moved on.
  static void TextIn(int& column, std::string_view text);
  static void TabIn(std::string& text, int& column, int reportColumn);

 private:
  void Begin() {
    if (text_.empty()) flushedFrom_ = column_;
  }

  Service& service_;
  std::string text_;
  int column_ = 0;
  int flushedFrom_ = 0;  // the printer's column when text_ began
};

// The amount mask of the registers.
inline constexpr std::string_view kAmountMask = "$$####,#####.##-";
// The year-to-date ledger's: the separators go every three digits wherever
// the mask puts its comma, so it prints what kAmountMask prints.
inline constexpr std::string_view kYtdAmountMask = "$$##,###,###.##-";
// Check and voucher numbers.
inline constexpr std::string_view kNumberMask = "######";

// FormatUsing(kAmountMask, amount) (and kYtdAmountMask), 16 characters.
void AppendAmount(std::string& out, double amount);
std::string Amount(double amount);
// FormatUsingSingle(kNumberMask, number): check and voucher numbers are
// singles.
void AppendNumberMask(std::string& out, float number);
// The plain number form: STR$ and one blank (" 12 ", "-3 ").
void AppendPlainNumber(std::string& out, double value);
// The same for a single-precision value.
void AppendPlainSingle(std::string& out, float value);
// Six stored digits into "00/00/00".
void AppendDate(std::string& out, std::string_view digits);

}  // namespace kp
