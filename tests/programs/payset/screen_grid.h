// The scripted service with the 25x80 text screen the payroll programs draw
// on: what is printed at the cursor lands in the grid, and a cleared screen
// or a screen title clears it, so a test can read a row as the user sees it.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scripted_service.h"

namespace kp::payroll::test {

class GridService : public kp::test::ScriptedService {
 public:
  GridService(const std::filesystem::path& data, const std::filesystem::path& programs)
      : ScriptedService(data, programs) {
    Clear();
  }

  // Row r (0-based, as the programs count), trailing blanks removed.
  std::string Row(int r) const {
    std::string s = rows_[static_cast<std::size_t>(r)];
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  // The screen as it stood at each entry (ReadField, ReadLine), row by row.
  std::vector<std::array<std::string, 25>> atEntry;

  void Call(ServiceBlock& block, std::string& text) override {
    if (block.Code() == kClearScreen || block.Code() == kShowScreenTitle) Clear();
    if (block.Code() == kReadField || block.Code() == kReadLine) atEntry.push_back(rows_);
    ScriptedService::Call(block, text);
  }
  void Locate(int row, int column) override {
    row_ = row - 1;
    column_ = column - 1;
  }
  void Print(std::string_view text) override {
    ScriptedService::Print(text);
    for (char c : text) {
      if (c == '\r' || c == '\n') continue;
      if (row_ >= 0 && row_ < 25 && column_ >= 0 && column_ < 80)
        rows_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = c;
      ++column_;
    }
  }

 private:
  void Clear() {
    for (std::string& r : rows_) r.assign(80, ' ');
  }
  std::array<std::string, 25> rows_;
  int row_ = 0;
  int column_ = 0;
};

}  // namespace kp::payroll::test
