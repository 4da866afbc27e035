// "Print Employee Listing" and "Print Time-Card Labels".
#include <iterator>

#include "core/basic_forms.h"
#include "programs/payemp/payemp.h"

namespace kp::payroll {
namespace {

const char* PayTypeName(char c) { return c == 'S' ? "Salary" : (c == 'H' ? "Hourly" : "?"); }

}  // namespace

// Lists employees of every status, two lines each. The files are opened before StartReport, so a
// failure there goes back to the menu with no report begun.
void Payemp::Listing() {
  EmployeeFiles& emp = Employees();
  // The \r parts the two heading lines, whose columns match the At positions below; the ten-wide
  // rate starts at 63 so that its last digit falls under the end of "Rate 1".
  StartReport("Employee Listing",
              "Emp.  Name                      Soc.Sec.No. S M Type    Per Hrs    Rate 1\r"
              "      Address                   City, state, zip          Hired");
  long printed = 0;
  // Count() serves as the last record number, and employees do not start at record 0, so the
  // headcount is tallied separately in printed.
  for (long r = kFirstEmployeeRecord; r <= emp.Count(); ++r) {
    const Employee e = emp.Read(r);
    const EmployeeRecord& m = e.master;
    PrintLine(NewLine()
                  .At(0, FormatUsing("#####", m.number()))
                  .At(6, m.name())
                  .At(32, m.ssn())
                  .At(44, std::string(1, m.status()))
                  .At(46, std::string(1, m.marital()))
                  .At(48, PayTypeName(m.payType()))
                  .At(56, FormatUsing("##", m.payPeriods()))
                  .At(60, FormatUsing("###", m.regularHours()))
                  .At(63, RateText(m.rate(1))));
    PrintLine(NewLine().At(6, m.street()).At(32, m.cityStateZip()).At(58, m.dateHired()));
    ++printed;
  }
  PrintBlank();
  PrintLine(NewLine().At(0, std::to_string(printed) + (printed == 1 ? " employee" : " employees")));
  EndReport();
}

void Payemp::Labels() {
  EmployeeFiles& emp = Employees();
  StartReport("Time-Card Labels");
  // Six lines to a label: one blank, four printed, one blank. A label is
  // paced as one block, so a page never breaks inside it.
  for (long r = kFirstEmployeeRecord; r <= emp.Count(); ++r) {
    const Employee e = emp.Read(r);
    const EmployeeRecord& m = e.master;
    // Any status other than 'A' gets no label, so inactive employees are passed over.
    if (m.status() != 'A') continue;
    // The number of entries here is the height of the label; a line added or dropped shifts every
    // label after it on the stock.
    const Line label[] = {
        NewLine(),
        NewLine().At(0, TrimRight(m.name())),
        NewLine()
            .At(0, "Emp. No. " + std::to_string(m.number()))
            .At(18, "SSN " + TrimRight(m.ssn())),
        NewLine().At(0, std::string(PayTypeName(m.payType())) + ", " +
                            std::to_string(m.regularHours()) + " regular hours"),
        NewLine().At(0, "Period ending ________"),
        NewLine(),
    };
    for (const Line& line : label) printer().Line(TrimRight(line.str()));
    // The size is taken from the array, so the count reported for the label follows the lines
    // actually sent.
    LinePrinted(static_cast<int>(std::size(label)));
  }
  EndReport();
}

}  // namespace kp::payroll
