// Finding an employee by number: the binary search of the master file, and
// the near matches when the number is not on file.
#include "payroll/entry_rules.h"
#include "programs/payemp/payemp.h"

namespace kp::payroll {

// Returns the record number, not the employee number. A blank entry, or a file with no employee
// records, leaves by throwing BackToMenu, so callers need no test for a failed search.
long Payemp::AskEmployee(std::string_view title) {
  EmployeeFiles& emp = Employees();
  if (emp.Count() < kFirstEmployeeRecord) {
    Tell("There are no employees on file for " + companyName() + ".");
    throw BackToMenu{};
  }
  // Drawn once, outside the loop, so the near matches from a miss are still on screen while the
  // next number is typed.
  ScreenTitle(title);
  for (;;) {
    PrintAt(0, 2, Field("Employee number :", 40));
    const std::string typed = TrimRight(ReadField(18, 2, 6));
    if (typed.empty()) throw BackToMenu{};
    const std::optional<int> number = ParseEmployeeNumber(typed);
    if (!number) {
      SignalInvalid();
      continue;
    }
    const EmployeeSearch s = emp.Find(*number);
    if (s) return s.found;
    SignalInvalid();
    ShowNearMatches(s, *number);
  }
}

void Payemp::ShowNearMatches(const EmployeeSearch& s, int wanted) {
  EmployeeFiles& emp = Employees();
  // Blanked first, since an earlier, longer list would show through below a shorter one.
  for (int row = 4; row <= 12; ++row) PrintAt(0, row, std::string(60, ' '));
  PrintAt(0, 4, "Employee " + std::to_string(wanted) + " is not on file.  Near it are:");
  const NearMatches near = emp.Near(s);
  int row = 5;
  for (long r = near.first; r <= near.last; ++r) {
    const Employee e = emp.Read(r);
    std::string number = std::to_string(e.master.number());
    // Right-aligns in six columns: 42 gets four blanks in front. The size test keeps the unsigned
    // subtraction from wrapping on a longer number.
    number.insert(0, number.size() < 6 ? 6 - number.size() : 0, ' ');
    PrintAt(2, row++,
            number + "  " + TrimRight(e.master.name()) +
                (e.master.status() == 'I' ? "  (inactive)" : ""));
  }
}

}  // namespace kp::payroll
