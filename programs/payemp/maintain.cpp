// "Add New Employees", "Change Employee Records", "Inquire Employee Records".
#include "payroll/entry_rules.h"
#include "programs/payemp/payemp.h"

namespace kp::payroll {

void Payemp::Add() {
  EmployeeFiles& emp = Employees();
  LoadCodes();
  for (;;) {
    ScreenTitle("Add New Employees");
    const int next = emp.NextFree();
    const std::string prompt =
        "Employee number (ENTER for " + std::to_string(next) + ", Esc when done) :";
    PrintAt(0, 2, prompt);
    const std::string typed = TrimRight(ReadField(static_cast<int>(prompt.size()) + 1, 2, 6));
    // ENTER alone takes the number offered in the prompt; anything typed must pass
    // ParseEmployeeNumber.
    const std::optional<int> number =
        typed.empty() ? std::optional<int>(next) : ParseEmployeeNumber(typed);
    if (!number) {
      SignalInvalid();
      continue;
    }
    if (const EmployeeSearch s = emp.Find(*number)) {
      SignalInvalid();
      Tell("Employee " + std::to_string(*number) +
           " is already on file: " + TrimRight(emp.Read(s.found).master.name()) + ".");
      continue;
    }
    Employee e = Employee::New(*number);
    e.master.setSitTable(master().defaultStateTable());
    e.master.setRegularHours(DefaultRegularHours(e.master.payPeriods()));
    // A new employee is walked through each page once. If Validate then says no, the pages come
    // round again for correction only, with the entries kept in e.
    bool first = true;
    for (;;) {
      for (const FormPage& page : Pages(e)) {
        ShowPage(page);
        if (first) WalkPage(page);
        CorrectPage(page);
      }
      first = false;
      if (Validate()) break;
    }
    // A retry inserts the same e, so nothing has to be typed again; any other choice abandons the
    // option.
    for (;;) {
      long record = 0;
      const FileStatus s = emp.Insert(e, record);
      if (s) break;
      if (!Failed(s)) throw BackToMenu{};
    }
  }
}

// Has no exit of its own: the loop ends when AskEmployee, or a failure that is not retried, throws
// BackToMenu. RunOption then closes the files, which also drops a lock still held.
void Payemp::Change() {
  EmployeeFiles& emp = Employees();
  LoadCodes();
  for (;;) {
    long record = AskEmployee("Change Employee Records");
    const int number = emp.NumberAt(record);
    // Held against the other stations while it is changed; another
    // station's insert may have moved it before the lock was taken.
    for (;;) {
      const FileStatus s = emp.LockEmployee(record);
      if (!s) {
        if (!Failed(s)) throw BackToMenu{};
        continue;
      }
      // The lock is on a record, not on an employee. If 340 was found at record 12 and an insert
      // pushed it to 13, record 12 now shows another number: it is unlocked, 340 is searched
      // again, and the loop locks 13.
      if (emp.NumberAt(record) == number) break;
      emp.UnlockEmployee();
      const EmployeeSearch again = emp.Find(number);
      if (!again) {
        Tell("Employee " + std::to_string(number) + " is no longer on file.");
        throw BackToMenu{};
      }
      record = again.found;
    }
    // Read only once the lock is held, so the comparison below is made against what is on file
    // now.
    const Employee before = emp.Read(record);
    Employee e = before;
    for (;;) {
      for (const FormPage& page : Pages(e)) {
        ShowPage(page);
        CorrectPage(page);
      }
      if (Validate()) break;
    }
    // An unchanged employee is not written; either way the lock is released below.
    if (e.master != before.master || e.data != before.data || e.history != before.history) {
      for (;;) {
        const FileStatus s = emp.Write(record, e);
        if (s) break;
        if (!Failed(s)) throw BackToMenu{};
      }
    }
    emp.UnlockEmployee();
  }
}

// Takes no lock and never calls CorrectPage or Write: e is a local copy that Pages needs only
// because it takes a changeable Employee.
void Payemp::Inquire() {
  EmployeeFiles& emp = Employees();
  LoadCodes();
  for (;;) {
    const long record = AskEmployee("Inquire Employee Records");
    Employee e = emp.Read(record);
    for (const FormPage& page : Pages(e)) {
      ShowPage(page);
      PrintAt(0, 22, "Press ENTER to continue ::");
      ReadLine();
    }
    ShowAccumulators(e);
    PrintAt(0, 22, "Press ENTER to continue ::");
    ReadLine();
  }
}

}  // namespace kp::payroll
