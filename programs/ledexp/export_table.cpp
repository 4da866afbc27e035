/*
 * Reshapes the chart accounts into the table that the CSV and XLSX writers read. Account choice
 * and rounding come from ExportIncludes and ExportNumber, so the rows agree with the text export.
 * Text cleans the blank-padded CP437 fields, and each amount is kept both as text and as a number.
 */
#include "programs/ledexp/export_table.h"

#include <cstdlib>

#include "core/cp437.h"

namespace kp {
namespace {

// The blanks are cut at both ends before the conversion; an all-blank field leaves nothing to
// convert.
std::string Text(std::string_view cp437) {
  while (!cp437.empty() && cp437.back() == ' ') cp437.remove_suffix(1);
  while (!cp437.empty() && cp437.front() == ' ') cp437.remove_prefix(1);
  return Cp437ToUtf8Glyphs(cp437);
}

}  // namespace

ExportTable MakeExportTable(const std::vector<ExportAccount>& accounts, int firstIncomeLine,
                            const ExportHeading& heading, const ExportOptions& options) {
  ExportTable t;
  t.numbersAndNames = options.numbersAndNames;
  if (options.numbersAndNames && options.heading) {
    t.heading = {Text(heading.companyName), "Trial Balance Accounts",
                 "As of " + heading.statementDate};
  }
  if (options.numbersAndNames) t.columns = {"Account", "Name"};
  t.columns.emplace_back(options.yearToDate ? "Balance" : "Period Change");
  for (const ExportAccount& a : accounts) {
    if (!ExportIncludes(a, firstIncomeLine, options)) continue;
    ExportTable::Row row;
    if (options.numbersAndNames) {
      row.number = Text(a.number);
      row.name = Text(a.name);
    }
    // The .PRN's number form, without its sign blank and with a 0 before a
    // leading point.
    std::string number = ExportNumber(options.yearToDate ? a.balance : a.periodChange);
    // The sign blank must go first: " .5" becomes ".5", which the next test then turns into "0.5".
    if (!number.empty() && number.front() == ' ') number.erase(0, 1);
    if (number.starts_with(".")) number.insert(0, "0");
    if (number.starts_with("-.")) number.insert(1, "0");
    row.amountText = number;
    row.amount = std::strtod(number.c_str(), nullptr);
    t.rows.push_back(std::move(row));
  }
  return t;
}

}  // namespace kp
