// The programs of the suite as the program menu offers them.
#pragma once

#include <vector>

namespace kp::platform {

struct SuiteProgram {
  const char* name;  // as the suite names it; the executable is its lower case
  const char* label;
};

// The programs the menu may offer, in menu order.
const std::vector<SuiteProgram>& SuitePrograms();

}  // namespace kp::platform
