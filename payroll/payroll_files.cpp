#include "payroll/payroll_files.h"

namespace kp::payroll {

const PayrollFileSpec& SpecOf(PayrollFile file) {
  static const PayrollFileSpec specs[] = {
      {"PR1", kMasterLength, 1, 1, true},        {"PR2", kEmployeeDataLength, 2, 2, true},
      {"PR3", kTaxLength, 3, 3, true},           {"PR4", kCodeLength, 4, 4, false},
      {"PR5", kHistoryLength, 5, 6, true},       {"PR0", kAccountCodeLength, 6, 4, false},
      {"PR3", kTaxLength, 5, 0, false},          {"PR4", kCodeLength, 5, 0, false},
  };
  return specs[static_cast<int>(file)];
}

std::string PayrollFileName(PayrollFile file, std::string_view client, std::string_view periodCode) {
  const PayrollFileSpec& spec = SpecOf(file);
  if (file == PayrollFile::kTemplateTax || file == PayrollFile::kTemplateCode) {
    return "STARTFIL." + std::string(spec.extension);
  }
  std::string name(1, 'C');
  name.append(client);
  if (spec.yearFile) name.append(periodCode.size() >= 2 ? periodCode.substr(periodCode.size() - 2) : periodCode);
  name.push_back('.');
  name.append(spec.extension);
  return name;
}

}  // namespace kp::payroll
