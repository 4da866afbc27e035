/*
 * Maps accumulators, permanent codes and earnings history amounts onto fixed byte offsets in the
 * employee records. Accumulator groups find their offsets and number width in a table, while code
 * slots and letters compute theirs. Indexes are not checked here, so callers must pass a valid
 * group, slot or letter.
 */
#include "payroll/employee_data.h"

namespace kp::payroll {
namespace {

struct GroupLayout {
  std::size_t offsets[4];
  bool doubles;
};

// Rows follow the order of AccumulatorGroup and columns run month, quarter, year, fourth.
// Reordering the enum alone would make a group use another's bytes.
const GroupLayout& LayoutOf(AccumulatorGroup g) {
  static const GroupLayout layouts[] = {
      {{0, 8, 16, 169}, true},    {{24, 32, 40, 177}, true},     {{48, 52, 56, 185}, false},
      {{60, 64, 68, 189}, false}, {{157, 161, 165, 193}, false}, {{197, 205, 213, 221}, true},
  };
  return layouts[static_cast<int>(g)];
}

constexpr std::size_t kFirstCode = 72;
constexpr std::size_t kCodeWidth = 6;

}  // namespace

const char* AccumulatorName(AccumulatorGroup g) {
  static const char* names[] = {"Gross Pay", "Federal W/H", "FICA",
                                "SIT",       "Local Tax",   "FICA Wages"};
  return names[static_cast<int>(g)];
}

Accumulator EmployeeData::group(AccumulatorGroup g) const {
  const GroupLayout& l = LayoutOf(g);
  double v[4];
  for (int i = 0; i < 4; ++i) v[i] = l.doubles ? Double(l.offsets[i]) : Single(l.offsets[i]);
  return {v[0], v[1], v[2], v[3]};
}

// Groups held as singles are rounded: 123456.78 becomes 123456.78125.
void EmployeeData::setGroup(AccumulatorGroup g, const Accumulator& a) {
  const GroupLayout& l = LayoutOf(g);
  const double v[4] = {a.monthToDate, a.quarterToDate, a.yearToDate, a.fourth};
  for (int i = 0; i < 4; ++i) {
    if (l.doubles) {
      SetDouble(l.offsets[i], v[i]);
    } else {
      SetSingle(l.offsets[i], static_cast<float>(v[i]));
    }
  }
}

// Slot 9 starts at 72 + 54 = 126 and ends at byte 131. Only the first byte of the two-byte code
// field is read.
PermanentCode EmployeeData::code(int slot) const {
  const std::size_t at = kFirstCode + kCodeWidth * static_cast<std::size_t>(slot);
  return {Char(at), Single(at + 2)};
}

void EmployeeData::setCode(int slot, const PermanentCode& c) {
  const std::size_t at = kFirstCode + kCodeWidth * static_cast<std::size_t>(slot);
  SetText(at, 2, std::string(1, c.letter));
  SetSingle(at + 2, c.amount);
}

// The blanks must go in first, since filling afterwards would overwrite the encoded zero amounts.
EmployeeData EmployeeData::New() {
  EmployeeData d;
  d.bytes.fill(' ');
  for (AccumulatorGroup g : kAccumulatorGroups) d.setGroup(g, {});
  for (int i = 0; i < kCodes; ++i) d.setCode(i, {});
  return d;
}

// The amount fields hold blanks here, not encoded zeros, so group() does not return zero amounts
// for this record.
EmployeeData EmployeeData::Placeholder() {
  EmployeeData d;
  for (std::size_t i = 0; i < 254; ++i) d.bytes[i] = ' ';
  return d;
}

const char* EarningsHistory::LeaveName(Leave field) {
  switch (field) {
    case kVacationYtd: return "Vacation hours, year to date";
    case kSickYtd: return "Sick leave hours, year to date";
    case kVacationTaken: return "Total vacation hours taken";
    case kVacationBalance: return "Vacation balance (hours)";
    case kSickQtd: return "Sick leave hours, quarter to date";
    case kSickBalance: return "Sick leave balance (hours)";
    case kSickMtd: return "Sick leave hours, month to date";
  }
  return "";
}

// C starts at 32, with its double at 40; Z ends at 415, just before the flag at 416. A lowercase
// 'a' would give 512, past the record's end.
EarningsHistory::CodeAmounts EarningsHistory::amounts(char letter) const {
  const std::size_t at = 16 * static_cast<std::size_t>(letter - 'A');
  return {Single(at), Single(at + 4), Double(at + 8)};
}

void EarningsHistory::setAmounts(char letter, const CodeAmounts& a) {
  const std::size_t at = 16 * static_cast<std::size_t>(letter - 'A');
  SetSingle(at, a.monthToDate);
  SetSingle(at + 4, a.quarterToDate);
  SetDouble(at + 8, a.yearToDate);
}

// Zero bytes already read as zero amounts, so only the flag needs setting.
EarningsHistory EarningsHistory::New() {
  EarningsHistory h;
  h.SetByte(416, 1);
  return h;
}

}  // namespace kp::payroll
