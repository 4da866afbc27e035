/*
 * Holds the table of programs in menu order and looks up a label by name for callers outside the
 * platform namespace.
 */
#include "platform/suite_programs.h"

#include <string>
#include <string_view>

#include "core/entry.h"

namespace kp::platform {

const std::vector<SuiteProgram>& SuitePrograms() {
  // Built on the first call and kept until exit, so the returned reference stays valid.
  static const std::vector<SuiteProgram> programs = {
      {"FINRPT", "Financial Statements"},
      {"FINCMP", "Comparative-Year Statements"},
      {"FINBUD", "Budget-Comparison Statements"},
      {"FINCUS", "Custom Statements"},
      {"LEDREG", "Ledger Registers"},
      {"LEDYTD", "Year-to-Date Ledger"},
      {"LEDEXP", "Ledger Export"},
      {"PAYSET", "Payroll Set-up"},
      {"PAYEMP", "Payroll Employees"},
  };
  return programs;
}

}  // namespace kp::platform

namespace kp {

std::string ProgramDescription(std::string_view name) {
  if (name == "MENU") return "the program menu";
  for (const platform::SuiteProgram& p : platform::SuitePrograms()) {
    // An exact, case-sensitive match: "LEDREG" gives "Ledger Registers", "ledreg" gives the empty
    // string.
    if (name == p.name) return p.label;
  }
  return {};
}

}  // namespace kp
