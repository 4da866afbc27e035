// The five files "Start Client Payroll File from Scratch" creates when there
// are no templates, as bytes: what the record files leave on disk, the end
// marker record behind the last record of the short-record files included.
// PAYSET writes them record by record; tools that set a payroll up without
// the service write these bytes (the tests hold the two to each other).
#pragma once

#include <cstdint>
#include <vector>

namespace kp::payroll {

struct StartFiles {
  std::vector<std::uint8_t> master, employeeData, tax, codes, history;
};
StartFiles DefaultStartFiles();

// Records of `length` bytes followed, for records shorter than 128 bytes,
// by the end marker: a copy of the last record beginning FD FD.
std::vector<std::uint8_t> WithEndMarker(std::vector<std::uint8_t> records, std::size_t length);

}  // namespace kp::payroll
