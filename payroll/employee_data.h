// The employee data file ("PR2", 256 bytes) and the earnings history file
// ("PR5", 512 bytes): record k of each belongs to the employee in record k of
// the master file; record 1 of each is a placeholder.
#pragma once

#include <array>
#include <string>

#include "payroll/payroll_files.h"
#include "payroll/record_bytes.h"

namespace kp::payroll {

// An accumulator group: month, quarter and year to date, and the fourth
// amount every posted check also increases.
struct Accumulator {
  double monthToDate = 0;
  double quarterToDate = 0;
  double yearToDate = 0;
  double fourth = 0;
};

enum class AccumulatorGroup { kEarnings, kFederal, kFica, kSit, kLocal, kFicaWages };
inline constexpr std::array<AccumulatorGroup, 6> kAccumulatorGroups = {
    AccumulatorGroup::kEarnings, AccumulatorGroup::kFederal, AccumulatorGroup::kFica,
    AccumulatorGroup::kSit,      AccumulatorGroup::kLocal,   AccumulatorGroup::kFicaWages};
const char* AccumulatorName(AccumulatorGroup g);

struct PermanentCode {
  char letter = ' ';  // A to Z, blank when the slot is free
  float amount = 0;
};

// Groups: earnings 0/8/16/169 and federal withholding 24/32/40/177 doubles;
// FICA 48/52/56/185, SIT 60/64/68/189 and local 157/161/165/193 singles;
// FICA wages 197/205/213/221 doubles. Permanent codes: ten pairs from 72 of a
// 2-byte code field and a single. Bytes 132-156 and 229-255 unused.
struct EmployeeData : RecordBytes<kEmployeeDataLength> {
  static constexpr int kCodes = 10;

  Accumulator group(AccumulatorGroup g) const;
  void setGroup(AccumulatorGroup g, const Accumulator& a);
  PermanentCode code(int slot) const;  // slot 0 to 9
  void setCode(int slot, const PermanentCode& c);

  // A new employee's record: zero amounts, no codes, the unused bytes blank.
  static EmployeeData New();
  // Record 1 as start from scratch writes it: 254 blanks, then two zero bytes.
  static EmployeeData Placeholder();
};

// Per code letter (A = 0 to Z = 25) a 16-byte group: month-to-date single,
// quarter-to-date single, year-to-date double. Byte 416 is 1 for an added
// employee; leave hours are singles at 429 year-to-date vacation, 433
// year-to-date sick, 441 vacation taken, 445 vacation balance, 453
// quarter-to-date sick, 457 sick balance, 461 month-to-date sick.
struct EarningsHistory : RecordBytes<kHistoryLength> {
  struct CodeAmounts {
    float monthToDate = 0;
    float quarterToDate = 0;
    double yearToDate = 0;
  };
  enum Leave : std::size_t {
    kVacationYtd = 429,
    kSickYtd = 433,
    kVacationTaken = 441,
    kVacationBalance = 445,
    kSickQtd = 453,
    kSickBalance = 457,
    kSickMtd = 461,
  };
  static constexpr std::array<Leave, 7> kLeaveFields = {
      kVacationYtd, kSickYtd, kVacationTaken, kVacationBalance, kSickQtd, kSickBalance, kSickMtd};
  static const char* LeaveName(Leave field);

  CodeAmounts amounts(char letter) const;
  void setAmounts(char letter, const CodeAmounts& a);
  float leave(Leave field) const { return Single(field); }
  void setLeave(Leave field, float hours) { SetSingle(field, hours); }

  // A new employee's record: all zero bytes, byte 416 set to 1.
  static EarningsHistory New();
};

}  // namespace kp::payroll
