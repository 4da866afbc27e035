// The trial balance as a table, for the spreadsheet forms beside the .PRN
// text (CSV and XLSX): the same accounts, in the same order, with the same
// amounts rounded to cents, the texts in UTF-8 without their padding.
#pragma once

#include <string>
#include <vector>

#include "programs/ledexp/export_file.h"

namespace kp {

struct ExportTable {
  std::vector<std::string> heading;  // company, title and date lines; empty without a heading
  std::vector<std::string> columns;  // "Account", "Name", then the amount's column
  bool numbersAndNames = true;
  struct Row {
    std::string number;  // as in the chart, blanks at the end cut
    std::string name;
    double amount = 0;       // rounded to cents as the .PRN writes it
    std::string amountText;  // the same as a plain decimal ("-0.25", "1234.5")
  };
  std::vector<Row> rows;
};

ExportTable MakeExportTable(const std::vector<ExportAccount>& accounts, int firstIncomeLine,
                            const ExportHeading& heading, const ExportOptions& options);

}  // namespace kp
