// The six files of a client's payroll and the two templates: their names,
// record lengths, file numbers and drive-table entries.
//
// The year files (master, employee data, tax, earnings history) carry the
// two year digits of the period code in their names, so a new payroll year
// starts new files; the code and account code files serve every year.
#pragma once

#include <string>
#include <string_view>

namespace kp::payroll {

enum class PayrollFile {
  kMaster,        // "PR1": record 1 the master record, then employees
  kEmployeeData,  // "PR2": accumulated pay data, record k for employee k
  kTax,           // "PR3": 17 rows of 30 singles
  kCode,          // "PR4": lines 1 to 11, then codes A to Z
  kHistory,       // "PR5": earnings history and leave hours, record k
  kAccountCode,   // "PR0": 20 G/L account codes
  kTemplateTax,   // "STARTFIL.PR3" on the program drive
  kTemplateCode,  // "STARTFIL.PR4" on the program drive
};

struct PayrollFileLayout {
  std::string_view extension;
  int recordLength;
  int fileNumber;
  int driveEntry;  // drive-table entry: 0 the program drive
  bool yearFile;   // the name carries the year digits
};

const PayrollFileLayout& LayoutOf(PayrollFile file);

// "C" + client code (+ the last two characters of the period code) + "." +
// extension; the templates are "STARTFIL." + extension.
std::string PayrollFileName(PayrollFile file, std::string_view client, std::string_view periodCode);

inline constexpr int kMasterLength = 240;
inline constexpr int kEmployeeDataLength = 256;
inline constexpr int kTaxLength = 120;
inline constexpr int kCodeLength = 50;
inline constexpr int kHistoryLength = 512;
inline constexpr int kAccountCodeLength = 32;

// The chart of accounts, read when account numbers are checked.
inline constexpr int kChartFileNumber = 7;
inline constexpr int kChartDriveEntry = 4;

}  // namespace kp::payroll
