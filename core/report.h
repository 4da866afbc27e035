// Report printing helpers: BASIC print positions on the printer and the
// statement amount masks.
#pragma once

#include <string>
#include <string_view>

#include "core/service.h"

namespace kp {

// The print position (1-based, as BASIC's TAB counts) of report column
// `column`: "at column N" has N characters before it on the line, counted
// from 0 like the screen's columns, so it is TAB(N + 1). Every report places
// its texts through this one mapping.
constexpr int PrintPosition(int column) { return column < 0 ? 1 : column + 1; }

// Writes report text to the service's printer output, keeping the print
// position the way BASIC does: Tab(column) moves to the print position of
// that report column; a position already passed continues on the next line
// at that position. A carriage return in the text starts the count again.
class ReportPrinter {
 public:
  explicit ReportPrinter(Service& service) : service_(service) {}

  ReportPrinter& Text(std::string_view text);
  ReportPrinter& Tab(int column);
  // The plain number form: STR$ of the value and one blank.
  ReportPrinter& Number(double value);
  ReportPrinter& EndLine();
  ReportPrinter& Line(std::string_view text) { return Text(text).EndLine(); }

  // 1-based position of the next character on the line.
  int Position() const { return column_ + 1; }

 private:
  Service& service_;
  int column_ = 0;
};

// Text from a data file as a report prints it: a control byte (the NUL that
// flags a voucher description, a stray CR or ESC) or DEL would move the
// printer instead of printing, so it prints as a blank.
void AppendReportText(std::string& out, std::string_view text);
std::string ReportText(std::string_view text);

// Amount masks of the statements.
inline constexpr std::string_view kMaskDollar = " $###,###,###.##-";
inline constexpr std::string_view kMaskPlain = "  ###,###,###.##-";
inline constexpr std::string_view kMaskDollarNegative = "<$###,###,###.##>";
inline constexpr std::string_view kMaskPlainNegative = "< ###,###,###.##>";
inline constexpr std::string_view kMaskPercent = "####.#";
inline constexpr std::string_view kMaskPercentShort = "###.#";
inline constexpr std::string_view kMaskPercentNegative = "<##.#>";

// A statement amount: the dollar or plain mask, and for an amount below
// -0.005 the angle-bracket form of the same kind with the absolute value.
std::string StatementAmount(double amount, bool dollar);

// The dollar-sign rule of the statements: the first amount of a statement,
// of its second side and after a group total, and every total, use the
// dollar form; all others the plain form.
class DollarRule {
 public:
  // The next amount gets the dollar sign (start, second side, after a total).
  void Restart() { dollarNext_ = true; }
  std::string Amount(double amount) {
    std::string s = StatementAmount(amount, dollarNext_);
    dollarNext_ = false;
    return s;
  }
  std::string Total(double amount) {
    dollarNext_ = true;
    return StatementAmount(amount, true);
  }
  bool dollarNext() const { return dollarNext_; }

 private:
  bool dollarNext_ = true;
};

}  // namespace kp
