/*
 * Checks the reader that turns bar-separated text into employee records, one employee to a line. A
 * good line has to fill the master and data records, a bad one has to give an error with its line
 * number and no employee, and the demo data has to read without errors. The predicate passed in
 * decides which permanent code letters are accepted.
 */
#include "payroll/employee_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kp::payroll {
namespace {

bool InUse(char c) { return c == 'B' || c == 'I'; }

// The # line, the blank line and the \r\n ending must not get in the way, and the commas in name
// and city must not split a field.
TEST(EmployeeText, ReadsEveryFieldOfALine) {
  const EmployeeText t = ParseEmployeeText(
      "# a comment\n\n"
      "12 | Doe, Jane | 123-45-6789 | 1 Main St | Austin, TX | M | L | S | 24 | 0 | 2 | 1 | 0 | 02/29/24 | 2500.5 | 3 | J | 4 | "
      "B=100 I=25.5\r\n",
      InUse);
  ASSERT_TRUE(t.errors.empty()) << t.errors[0].message;
  ASSERT_EQ(t.employees.size(), 1u);
  const EmployeeRecord& m = t.employees[0].master;
  EXPECT_EQ(m.number(), 12);
  EXPECT_EQ(m.name(), "Doe, Jane                ");
  EXPECT_EQ(m.marital(), 'M');
  EXPECT_EQ(m.status(), 'L');
  EXPECT_EQ(m.payType(), 'S');
  EXPECT_EQ(m.payPeriods(), 24);
  EXPECT_EQ(m.regularHours(), 88);  // 0: the default of 24 pay periods
  EXPECT_EQ(m.federalDependents(), 2);
  EXPECT_EQ(m.dateHired(), "02/29/24");
  EXPECT_EQ(m.rate(1), 2500.5);
  EXPECT_EQ(m.sitTable(), 3);
  EXPECT_EQ(m.localTable(), 4);
  // Codes count from 0 in the order written, so B=100 is code 0 and I=25.5 is code 1.
  EXPECT_EQ(t.employees[0].data.code(1).letter, 'I');
  EXPECT_EQ(t.employees[0].data.code(1).amount, 25.5f);
}

TEST(EmployeeText, ErrorsNameTheirLineAndTheField) {
  // Holds the 18 fields behind the number; the closing bar leaves the 19th, the codes, empty.
  const std::string good =
      " | N | | | | S | A | H | 26 | 0 | 0 | 0 | 0 | 01/01/25 | 10 | 0 | S | 0 | ";
  struct Case {
    std::string line;
    std::string says;
  };
  const Case cases[] = {
      {"0" + good, "employee number"},
      {"32001" + good, "employee number"},
      {"1.5" + good, "employee number"},
      {"5 | too few", "expected 19 fields"},
      {"5 | N | | | | X | A | H | 26 | 0 | 0 | 0 | 0 | 01/01/25 | 10 | 0 | S | 0 | ",
       "marital status"},
      {"5 | N | | | | S | A | H | 25 | 0 | 0 | 0 | 0 | 01/01/25 | 10 | 0 | S | 0 | ",
       "pay periods"},
      {"5 | N | | | | S | A | H | 26 | 0 | 0 | 0 | 0 | 02/30/25 | 10 | 0 | S | 0 | ", "date hired"},
      {"5 | N | | | | S | A | H | 26 | 0 | 0 | 0 | 0 | 01/01/25 | ten | 0 | S | 0 | ", "rate 1"},
      {"5 | N | | | | S | A | H | 26 | 0 | 0 | 0 | 0 | 01/01/25 | 10 | 9 | S | 0 | ",
       "SIT/SUTA table"},
      {"5 | N | | | | S | A | H | 26 | 0 | 0 | 0 | 0 | 01/01/25 | 10 | 0 | S | 0 | Q=5",
       "permanent code"},
  };
  for (const Case& c : cases) {
    const EmployeeText t = ParseEmployeeText("# header\n" + c.line + "\n", InUse);
    ASSERT_EQ(t.errors.size(), 1u) << c.line;
    EXPECT_EQ(t.errors[0].line, 2) << c.line;
    EXPECT_NE(t.errors[0].message.find(c.says), std::string::npos) << t.errors[0].message;
    EXPECT_TRUE(t.employees.empty()) << c.line;
  }
  // Of two equal numbers the second is the one reported.
  const EmployeeText twice = ParseEmployeeText("5" + good + "\n5" + good + "\n", InUse);
  ASSERT_EQ(twice.errors.size(), 1u);
  EXPECT_EQ(twice.errors[0].line, 2);
}

TEST(EmployeeText, TheDemoClientsEmployeesRead) {
  std::ifstream in(std::string(KP_SOURCE_DIR) + "/data/demo/employees.txt");
  std::stringstream s;
  // A file that does not open leaves the text empty, and the count below then fails the test.
  s << in.rdbuf();
  const EmployeeText t = ParseEmployeeText(
      s.str(), [](char c) { return c == 'B' || c == 'C' || c == 'I' || c == 'W'; });
  EXPECT_TRUE(t.errors.empty());
  EXPECT_GE(t.employees.size(), 5u);
}

}  // namespace
}  // namespace kp::payroll
