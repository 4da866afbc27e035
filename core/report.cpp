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

ReportPrinter& ReportPrinter::Tab(int position) {
  if (position < 1) position = 1;
  if (column_ + 1 > position) EndLine();
  if (column_ + 1 < position) Text(std::string(static_cast<std::size_t>(position - 1 - column_), ' '));
  return *this;
}

ReportPrinter& ReportPrinter::Number(double value) { return Text(Str(value) + " "); }

ReportPrinter& ReportPrinter::EndLine() {
  service_.PrinterWrite("\r\n");
  column_ = 0;
  return *this;
}

std::string StatementAmount(double amount, bool dollar) {
  if (amount < -0.005) {
    return FormatUsing(dollar ? kMaskDollarNegative : kMaskPlainNegative, std::fabs(amount));
  }
  return FormatUsing(dollar ? kMaskDollar : kMaskPlain, amount);
}

}  // namespace kp
