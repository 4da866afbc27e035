// The code file ("PR4", 37 records of 50 bytes) and the account code file
// ("PR0", 20 records of 32 bytes).
//
// Code file: records 1 to 8 the SUTA lines of the eight state/local tables,
// 9 FICA employer, 10 FICA employee, 11 FUTA; the code with letter L (A to Z)
// is record code(L) - 53, so A is record 12 and Z record 37. Offsets: 0 type
// ("Y" for the lines; "E" earnings, "D" deduction, "T" tax, "N" not used for
// codes), 1 description (20), 21 G/L account (10; the accrual account of a
// line), 31 limit (single, dollars), 35 percentage (single, a percent), 39
// expense account (10), 49 unused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "payroll/payroll_files.h"
#include "payroll/record_bytes.h"

namespace kp::payroll {

inline constexpr int kCodeRecords = 37;
inline constexpr int kTaxLines = 11;
inline constexpr int kFicaEmployeeLine = 10;

// Record number of code letter A to Z; 0 for anything else.
int CodeRecordOf(char letter);
// Whether c is a letter that has a code record.
inline bool IsCodeLetter(char c) { return c >= 'A' && c <= 'Z'; }
// The types a code record may have.
inline bool IsCodeType(char c) { return c == 'E' || c == 'D' || c == 'T' || c == 'N'; }

struct CodeRecord : RecordBytes<kCodeLength> {
  char type() const { return Char(0); }
  void setType(char c) { SetChar(0, c); }
  std::string description() const { return Text(1, 20); }
  void setDescription(std::string_view s) { SetText(1, 20, s); }
  std::string account() const { return Text(21, 10); }
  void setAccount(std::string_view s) { SetText(21, 10, s); }
  float limit() const { return Single(31); }
  void setLimit(float v) { SetSingle(31, v); }
  float percentage() const { return Single(35); }
  void setPercentage(float v) { SetSingle(35, v); }
  std::string expenseAccount() const { return Text(39, 10); }
  void setExpenseAccount(std::string_view s) { SetText(39, 10, s); }
};

// The records start from scratch writes without a template, in the order it
// writes them (record number, contents): records 1 to 37, then the eight
// preset codes over their records. Each record starts from the one written
// before it, as the one record buffer did.
struct CodeWrite {
  int record;
  CodeRecord bytes;
};
std::vector<CodeWrite> DefaultCodeWrites();
// The 37 records those writes leave.
std::vector<CodeRecord> DefaultCodeFile();

// Account code file: byte 0 in use (1) or not (0), 1 description (20),
// 21 G/L account (10; ten zero bytes when none), 31 the linked code letter
// (a zero byte when none). Records 1 to 5 are fixed.
inline constexpr int kAccountCodes = 20;
inline constexpr int kFixedAccountCodes = 5;

struct AccountCode : RecordBytes<kAccountCodeLength> {
  bool inUse() const { return Byte(0) == 1; }
  void setInUse(bool on) { SetByte(0, on ? 1 : 0); }
  std::string description() const { return Text(1, 20); }
  void setDescription(std::string_view s) { SetText(1, 20, s); }
  // The account, or empty when the field holds no account (zero bytes).
  std::string account() const;
  void setAccount(std::string_view s);
  char codeLetter() const { return Char(31); }  // '\0' when none
  void setCodeLetter(char c) { SetChar(31, c); }
};

// The 20 records the G/L account code option creates: "GROSS PAY", "FICA",
// "F.I.T.", "S.I.T.", "L.I.T.", then "Unused".
std::vector<AccountCode> DefaultAccountCodes();

}  // namespace kp::payroll
