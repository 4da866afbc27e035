// Employees as lines of text, for setting a payroll up from a file (the
// demo client's employees are kept this way). One employee a line, fields
// separated by "|", blanks around a field ignored; empty lines and lines
// starting with "#" are skipped:
//
//   number | name | social security no. | street | city, state, zip |
//   marital M/S | status A/I/L | H hourly / S salaried | pay periods 12/24/26/52 |
//   regular hours (0: the default of the pay periods) | dependents federal |
//   dependents state | dependents local | date hired MM/DD/YY | rate 1 |
//   SIT/SUTA table 0-8 | SIT filing S/J | local table 0-8 |
//   permanent codes, "B=150.00 I=25.50" (letter=amount, blank-separated)
//
// Fields are checked by the rules of the employee screens. Parsing returns
// the employees and a list of errors with their line numbers; a caller
// writes nothing when the list is not empty.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "payroll/employee_files.h"

namespace kp::payroll {

struct TextError {
  int line = 0;
  std::string message;
};

struct EmployeeText {
  std::vector<Employee> employees;
  std::vector<TextError> errors;
};

// `codeUsable(letter)` says whether a permanent code letter may be used.
EmployeeText ParseEmployeeText(std::string_view text, const std::function<bool(char)>& codeUsable);

}  // namespace kp::payroll
