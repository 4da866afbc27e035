/*
 * Looks up a payroll file's fixed layout and builds its name from that layout, the client code
 * and, for year files, the period.
 */
#include "payroll/payroll_files.h"

namespace kp::payroll {

const PayrollFileLayout& LayoutOf(PayrollFile file) {
  static const PayrollFileLayout layouts[] = {
      {"PR1", kMasterLength, 1, 1, true},  {"PR2", kEmployeeDataLength, 2, 2, true},
      {"PR3", kTaxLength, 3, 3, true},     {"PR4", kCodeLength, 4, 4, false},
      {"PR5", kHistoryLength, 5, 6, true}, {"PR0", kAccountCodeLength, 6, 4, false},
      {"PR3", kTaxLength, 5, 0, false},    {"PR4", kCodeLength, 5, 0, false},
  };
  // The enum value is the index, so the rows must stay in the order of PayrollFile.
  return layouts[static_cast<int>(file)];
}

std::string PayrollFileName(PayrollFile file, std::string_view client,
                            std::string_view periodCode) {
  const PayrollFileLayout& layout = LayoutOf(file);
  if (file == PayrollFile::kTemplateTax || file == PayrollFile::kTemplateCode) {
    return "STARTFIL." + std::string(layout.extension);
  }
  std::string name(1, 'C');
  name.append(client);
  // Client "AB" with period "1284" gives "CAB84.PR1" for the master file and "CAB.PR4" for the
  // codes.
  if (layout.yearFile)
    name.append(periodCode.size() >= 2 ? periodCode.substr(periodCode.size() - 2) : periodCode);
  name.push_back('.');
  name.append(layout.extension);
  return name;
}

}  // namespace kp::payroll
