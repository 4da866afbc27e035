// The text sources of the suite's default layout (data/defaults), built in.
#pragma once

#include <string_view>

namespace kp {

extern const std::string_view kDefaultStatementLinesText;
extern const std::string_view kDefaultGroupingText;

}  // namespace kp
