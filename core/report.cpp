/*
 * Sends report text to the printer and counts the characters on the line, so that Tab can pad or
 * start a new line; free functions blank control bytes and mask amounts.
 */
#include "core/report.h"

#include <cmath>

#include "core/basic_forms.h"

namespace kp {

ReportPrinter& ReportPrinter::Text(std::string_view text) {
  if (text.empty()) return *this;
  service_.PrinterWrite(text);
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      column_ = 0;
    } else {
      ++column_;
    }
  }
  return *this;
}

ReportPrinter& ReportPrinter::Tab(int column) {
  const int position = PrintPosition(column);
  // With column_ at 12, Tab(10) wants position 11 but stands at 13: the line ends, then ten blanks
  // follow.
  if (column_ + 1 > position) EndLine();
  if (column_ + 1 < position)
    Text(std::string(static_cast<std::size_t>(position - 1 - column_), ' '));
  return *this;
}

ReportPrinter& ReportPrinter::Number(double value) { return Text(Str(value) + " "); }

ReportPrinter& ReportPrinter::EndLine() {
  service_.PrinterWrite("\r\n");
  column_ = 0;
  return *this;
}

void AppendReportText(std::string& out, std::string_view text) {
  const std::size_t from = out.size();
  out.append(text);
  // A select on every byte rather than a branch, which the compiler turns
  // into vector code.
  char* p = out.data() + from;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, since bytes from 0x80 up would be negative in a signed char and turn blank.
    const auto c = static_cast<unsigned char>(p[i]);
    p[i] = (c < 0x20 || c == 0x7F) ? ' ' : p[i];
  }
}

std::string ReportText(std::string_view text) {
  std::string out;
  AppendReportText(out, text);
  return out;
}

std::string StatementAmount(double amount, bool dollar) {
  // An amount of -0.004 stays with the ordinary mask.
  if (amount < -0.005) {
    return FormatUsing(dollar ? kMaskDollarNegative : kMaskPlainNegative, std::fabs(amount));
  }
  return FormatUsing(dollar ? kMaskDollar : kMaskPlain, amount);
}

}  // namespace kp
