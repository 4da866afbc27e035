// What a report's page headings are made of, as the program announced them
// and the session adds (company, margin, run date).
#pragma once

#include <array>
#include <string>

namespace kp {

struct ReportHeadings {
  std::string company;
  std::string title;
  std::string dateLine;                // the statements' "As of ..." line
  std::array<std::string, 4> lines{};  // heading lines 1-4; "\r" splits one in two
  int width = 80;
  int margin = 0;
  std::string runDate;  // MM/DD/YY, printed at the left of the first line
  // The client and period a report file's name starts with ("DM", "0626").
  std::string client;
  std::string period;
};

}  // namespace kp
