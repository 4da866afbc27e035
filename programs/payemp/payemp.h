// PAYEMP: the employees of a client's payroll. Adds, changes and inquires
// employee records (an employee who leaves is set to status "I", never
// deleted), finds them by number, and prints the employee listing and the
// time-card labels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "payroll/code_file.h"
#include "payroll/employee_files.h"
#include "programs/paycommon/payroll_program.h"

namespace kp::payroll {

class Payemp : public PayrollProgram {
 public:
  explicit Payemp(Service& service, PayrollIo& io = PosixPayrollIo())
      : PayrollProgram(service, "PAYEMP"), io_(io) {}

  enum Option {
    kOptionChangeClient = 1,
    kOptionAdd = 2,
    kOptionChange = 3,
    kOptionInquire = 4,
    kOptionListing = 5,
    kOptionLabels = 6,
    kOptionReturn = 7,
  };

 protected:
  std::vector<std::string> OptionLabels() const override;
  void RunOption(int option) override;

 private:
  // The employee files of the current client, open for one option.
  EmployeeFiles& Employees();
  void CloseEmployees() { employees_.reset(); }
  void LoadCodes();
  bool CodeUsable(char letter) const;
  // Shows a file failure and offers the error choice; true for retry.
  bool Failed(const FileStatus& s);

  // find.cpp: asks for a number until one on file is given; shows the near
  // matches when it is not. Returns the record.
  long AskEmployee(std::string_view title);
  void ShowNearMatches(const EmployeeSearch& s, int wanted);

  // employee_pages.cpp: the screens of one employee.
  std::vector<FormPage> Pages(Employee& e);
  FormPage PersonalPage(Employee& e);
  FormPage RatesPage(Employee& e);
  FormPage CodesPage(Employee& e);
  FormPage LeavePage(Employee& e);
  void ShowAccumulators(const Employee& e);

  // maintain.cpp
  void Add();
  void Change();
  void Inquire();

  // reports.cpp
  void Listing();
  void Labels();

  PayrollIo& io_;
  std::unique_ptr<EmployeeFiles> employees_;
  std::vector<CodeRecord> codes_;
};

// The forms an employee's fields take on the screens and reports.
std::string RateText(double rate);   // "##,###.###"
std::string HoursText(float hours);  // "#,###.##"

}  // namespace kp::payroll
