/*
 * Builds fresh master and employee records, tests whether bytes can be a master record, and holds
 * two small payroll rules. Both builders start from all blanks and then set fields, so bytes they
 * do not set stay blank.
 */
#include "payroll/master_file.h"

namespace kp::payroll {

MasterRecord MasterRecord::Initial() {
  MasterRecord m(MasterBytes::Blank());
  m.setPasswordCheck(0);
  m.setCompanyName("Change Master Data");
  m.setGlInteractive(false);
  m.setCashAccount("*****");
  m.setExpenseAccount("*****");
  m.SetChar(99, 'N');
  m.setTwoStepUpdate(false);
  m.setPaycheckForm(1);
  m.setDefaultStateTable(1);
  m.SetChar(103, 'N');
  m.SetChar(104, 'N');
  m.SetByte(105, 0);
  return m;
}

bool MasterRecord::Plausible() const {
  // The raw character is tested because twoStepUpdate() reads anything but "Y" as false.
  return (Char(100) == 'Y' || Char(100) == 'N') && paycheckForm() >= 1 && paycheckForm() <= 3 &&
         defaultStateTable() <= 8;
}

int PasswordCheckValue(std::string_view password) {
  int sum = 0;
  for (char c : password) sum += static_cast<unsigned char>(c);
  return sum;
}

EmployeeRecord EmployeeRecord::New(int number) {
  // Numeric fields need their zeros written: two blanks left at offset 38 would read as 8224
  // dependents.
  EmployeeRecord e(MasterBytes::Blank());
  e.setNumber(number);
  e.setFederalDependents(0);
  e.setMarital('S');
  e.setStatus('A');
  e.setPayType('H');
  e.setPayPeriods(26);
  e.setStateDependents(0);
  e.setLocalDependents(0);
  e.setRegularHours(0);
  e.setPreviousRate(0);
  e.markStatusChanged();
  for (int i = 1; i <= kRates; ++i) e.setRate(i, 0);
  e.setSitExemption(0);
  e.setSitTable(0);
  e.setSitFiling('S');
  e.setLocalTable(0);
  return e;
}

int DefaultRegularHours(int payPeriods) {
  switch (payPeriods) {
    case 12: return 176;
    case 24: return 88;
    case 26: return 80;
    case 52: return 40;
    default: return 0;
  }
}

}  // namespace kp::payroll
