/*
 * Builds small sets of the three employee files for other tests and reads them back as raw bytes.
 * Writer and reader both take their names from PathsIn, so they meet on the same files in a
 * directory.
 */
#include "tests/payroll/payroll_fixture.h"

#include "tests/support/test_files.h"

namespace kp::payroll::test {

EmployeePaths PathsIn(const std::filesystem::path& dir) {
  return {(dir / "CAB88.PR1").string(), (dir / "CAB88.PR2").string(), (dir / "CAB88.PR5").string()};
}

// The amounts follow from the number, so a record shows whose it is: employee 3 has rate 13,
// earnings 3, 6, 9 and 0, and a vacation balance of 3.
Employee SampleEmployee(int number) {
  Employee e = Employee::New(number);
  e.master.setName("Employee " + std::to_string(number));
  e.master.setRate(1, 10.0 + number);
  e.data.setGroup(AccumulatorGroup::kEarnings, {number * 1.0, number * 2.0, number * 3.0, 0});
  e.history.setLeave(EarningsHistory::kVacationBalance, static_cast<float>(number));
  return e;
}

// Record 0 of each file belongs to no employee, and the rest follow in the order given, unsorted.
// With {5, 9}, employee 9 is record 2 in all three files.
void WriteEmployeeFiles(const std::filesystem::path& dir, const std::vector<int>& numbers) {
  const MasterRecord m = MasterRecord::Initial();
  std::vector<std::uint8_t> master(m.bytes.begin(), m.bytes.end());
  const EmployeeData placeholder = EmployeeData::Placeholder();
  std::vector<std::uint8_t> data(placeholder.bytes.begin(), placeholder.bytes.end());
  // The history's record 0 is all zeros; it keeps the record numbers in step with the other two
  // files.
  std::vector<std::uint8_t> history(kHistoryLength, 0);
  for (int n : numbers) {
    const Employee e = SampleEmployee(n);
    master.insert(master.end(), e.master.bytes.begin(), e.master.bytes.end());
    data.insert(data.end(), e.data.bytes.begin(), e.data.bytes.end());
    history.insert(history.end(), e.history.bytes.begin(), e.history.bytes.end());
  }
  const EmployeePaths p = PathsIn(dir);
  kp::test::WriteBytes(p.master, master);
  kp::test::WriteBytes(p.data, data);
  kp::test::WriteBytes(p.history, history);
}

FileSet ReadFileSet(const std::filesystem::path& dir) {
  const EmployeePaths p = PathsIn(dir);
  return {kp::test::ReadBytes(p.master), kp::test::ReadBytes(p.data),
          kp::test::ReadBytes(p.history)};
}

}  // namespace kp::payroll::test
