// A client's employee files on disk for the payroll tests: the master record
// and the employees of the given numbers, in the order given, each with a
// name, employee data and earnings history that tell them apart.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "payroll/employee_files.h"

namespace kp::payroll::test {

struct FileSet {
  std::vector<std::uint8_t> master, data, history;
  friend bool operator==(const FileSet&, const FileSet&) = default;
};

EmployeePaths PathsIn(const std::filesystem::path& dir);
Employee SampleEmployee(int number);
void WriteEmployeeFiles(const std::filesystem::path& dir, const std::vector<int>& numbers);
FileSet ReadFileSet(const std::filesystem::path& dir);

}  // namespace kp::payroll::test
