// The trial-balance export file: the Lotus 1-2-3 ".PRN" text (or the plain
// form word processors read), built in memory and laid out as 128-byte
// records ending with the end-of-file character. Pure: no service, no files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kp {

struct ExportOptions {
  bool incomeOnly = true;  // only accounts on income-statement lines
  bool lineFeed = true;    // lines end CR LF, else CR
  bool lotus = true;       // labels quoted and padded with empty cells
  bool numbersAndNames = true;
  bool yearToDate = true;  // current balance, else the period change
  bool heading = true;     // only with numbers and names
  // The file's form: the Lotus .PRN text (or the plain text), or one of the
  // spreadsheet forms with the same rows.
  enum class Form { kPrn, kCsv, kXlsx } form = Form::kPrn;
};

// One account as the export takes it from the chart.
struct ExportAccount {
  std::string number;  // 10 bytes
  std::string name;    // 30 bytes
  int line = 0;        // financial-statement line number
  double periodChange = 0;
  double balance = 0;
};

struct ExportHeading {
  std::string companyName;
  std::string statementDate;
};

// Whether the export sends this account (income-statement accounts only:
// line at least the first income-statement line).
bool ExportIncludes(const ExportAccount& account, int firstIncomeLine,
                    const ExportOptions& options);

// A label: for Lotus quoted, then one empty cell per 9 characters when it
// is 10 or more characters long, then a comma; otherwise as it stands.
std::string ExportLabel(std::string_view text, bool lotus);

// An amount rounded to cents in the plain number form (" 1234.5", "-.25",
// " 0").
std::string ExportNumber(double value);

// The whole text of the export, lines only (no end mark).
std::string ExportText(const std::vector<ExportAccount>& accounts, int firstIncomeLine,
                       const ExportHeading& heading, const ExportOptions& options);

// The file bytes: the text, the end-of-file character 26, and spaces up to
// the end of that 128-byte record.
std::string ExportRecords(std::string_view text);

inline constexpr std::size_t kExportRecordLength = 128;
inline constexpr char kExportEndMark = 26;

// A file name as the user types it: a DOS name of 1 to 8 characters and an
// optional extension of 1 to 3 after a "."; letters (made upper case),
// digits and the DOS name characters only, so never a path.
struct ExportName {
  // kDataFile: the extension of one of the suite's own files (a chart, a
  // transaction or year-to-date file, a payroll file, a lock), which an
  // export must never replace.
  enum Kind { kName, kTooLong, kInvalid, kDataFile } kind = kInvalid;
  std::string name;  // upper case, for kName
};
ExportName CheckExportName(std::string_view typed);

}  // namespace kp
