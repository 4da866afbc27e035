// The master file ("PR1", 240-byte records): record 1 the client's payroll
// master record, records 2 on one employee each in ascending employee number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "payroll/payroll_files.h"
#include "payroll/record_bytes.h"

namespace kp::payroll {

using MasterBytes = RecordBytes<kMasterLength>;

// Record 1. Offsets: 0 password check value (integer), 13 company name (25),
// 40 cash account (25, 10 used), 65 payroll expense account (25, 10 used),
// 90 G/L interactive byte, 99 "N", 100 two-step update "Y"/"N", 101 paycheck
// form byte, 102 default state table byte, 103 accrual byte (1 = yes),
// 104 "N", 105 a byte 0. Bytes 2-12, 38-39, 91-98 and 106-239 unused.
struct MasterRecord : MasterBytes {
  MasterRecord() = default;
  explicit MasterRecord(const MasterBytes& b) : MasterBytes(b) {}

  int passwordCheck() const { return Int16(0); }
  void setPasswordCheck(int v) { SetInt16(0, v); }
  std::string companyName() const { return Text(13, 25); }
  void setCompanyName(std::string_view s) { SetText(13, 25, s); }
  std::string cashAccount() const { return Text(40, 10); }
  void setCashAccount(std::string_view s) { SetText(40, 25, s); }
  std::string expenseAccount() const { return Text(65, 10); }
  void setExpenseAccount(std::string_view s) { SetText(65, 25, s); }
  bool glInteractive() const { return Byte(90) == 1; }
  void setGlInteractive(bool on) { SetByte(90, on ? 1 : 0); }
  bool twoStepUpdate() const { return Char(100) == 'Y'; }
  void setTwoStepUpdate(bool on) { SetChar(100, on ? 'Y' : 'N'); }
  int paycheckForm() const { return Byte(101); }
  void setPaycheckForm(int v) { SetByte(101, v); }
  int defaultStateTable() const { return Byte(102); }
  void setDefaultStateTable(int v) { SetByte(102, v); }
  bool accrueEmployerTaxes() const { return Byte(103) == 1; }
  void setAccrueEmployerTaxes(bool on) { SetByte(103, on ? 1 : 'N'); }

  // What start from scratch writes.
  static MasterRecord Initial();
  // Whether the bytes can be a master record at all: the two-step flag a
  // "Y" or "N", a paycheck form 1 to 3, a state table 0 to 8. An employee
  // record (pay type "H"/"S", pay periods 12 to 52) is not one.
  bool Plausible() const;
};

// The password check value: the sum of the character codes.
int PasswordCheckValue(std::string_view password);

// Records 2 on. Offsets as the employee record lays them out; bytes 104-107,
// 137-148, 222-223 and 231-239 are carried unchanged.
struct EmployeeRecord : MasterBytes {
  EmployeeRecord() = default;
  explicit EmployeeRecord(const MasterBytes& b) : MasterBytes(b) {}

  static constexpr int kMaxNumber = 32000;
  static constexpr int kRates = 10;

  int number() const { return Int16(0); }
  void setNumber(int v) { SetInt16(0, v); }
  std::string ssn() const { return Text(2, 11); }
  void setSsn(std::string_view s) { SetText(2, 11, s); }
  std::string name() const { return Text(13, 25); }
  void setName(std::string_view s) { SetText(13, 25, s); }
  int federalDependents() const { return Int16(38); }
  void setFederalDependents(int v) { SetInt16(38, v); }
  std::string street() const { return Text(40, 25); }
  void setStreet(std::string_view s) { SetText(40, 25, s); }
  std::string cityStateZip() const { return Text(65, 25); }
  void setCityStateZip(std::string_view s) { SetText(65, 25, s); }
  char marital() const { return Char(90); }
  void setMarital(char c) { SetChar(90, c); }
  char status() const { return Char(99); }
  void setStatus(char c) { SetChar(99, c); }
  char payType() const { return Char(100); }  // "H" hourly, "S" salaried
  void setPayType(char c) { SetChar(100, c); }
  int payPeriods() const { return Byte(101); }
  void setPayPeriods(int v) { SetByte(101, v); }
  int stateDependents() const { return Byte(102); }
  void setStateDependents(int v) { SetByte(102, v); }
  int localDependents() const { return Byte(103); }
  void setLocalDependents(int v) { SetByte(103, v); }
  int regularHours() const { return Byte(108); }
  void setRegularHours(int v) { SetByte(108, v); }
  std::string dateHired() const { return Text(109, 8); }
  void setDateHired(std::string_view s) { SetText(109, 8, s); }
  std::string dateLastCheck() const { return Text(117, 8); }
  void setDateLastCheck(std::string_view s) { SetText(117, 8, s); }
  std::string dateRateChange() const { return Text(125, 8); }
  void setDateRateChange(std::string_view s) { SetText(125, 8, s); }
  float previousRate() const { return Single(133); }
  void setPreviousRate(float v) { SetSingle(133, v); }
  char statusChanged() const { return Char(149); }
  void markStatusChanged() { SetChar(149, '0'); }
  // Rate 1 at offset 91, rates 2 to 10 at 150 + 8 (i - 2).
  double rate(int i) const { return Double(RateOffset(i)); }
  void setRate(int i, double v) { SetDouble(RateOffset(i), v); }
  float sitExemption() const { return Single(224); }
  void setSitExemption(float v) { SetSingle(224, v); }
  int sitTable() const { return Byte(228); }
  void setSitTable(int v) { SetByte(228, v); }
  char sitFiling() const { return Char(229); }
  void setSitFiling(char c) { SetChar(229, c); }
  int localTable() const { return Byte(230); }
  void setLocalTable(int v) { SetByte(230, v); }

  static std::size_t RateOffset(int i) {
    return i == 1 ? 91 : 150 + 8 * static_cast<std::size_t>(i - 2);
  }

  // A new employee: blanks, zero amounts and the given number, status "A",
  // the status-change byte "0".
  static EmployeeRecord New(int number);
};

// Pay periods per year and the regular hours a period gets when it has none:
// 12 -> 176, 24 -> 88, 26 -> 80, 52 -> 40; 0 for any other count.
int DefaultRegularHours(int payPeriods);

}  // namespace kp::payroll
