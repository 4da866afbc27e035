// Golden reports: the reports a program printed, as a reader sees them
// (title, heading lines after the margin, then the printed lines), compared
// whole with a text file kept beside the tests.
#pragma once

#include <string>

#include "tests/support/scripted_service.h"

namespace kp::test {

// Every report the program started, in order: "==== title ====", the
// heading lines 1 to 4 run on and broken at their carriage returns after
// `margin` blanks, a line "----", then the report's printed lines.
std::string ReportsAsRead(const ScriptedService& kv, int margin);

// What ReportsAsRead gives at `margin` when the reports at margin 0 read
// `atMarginZero` and nothing wraps: every printed and heading line moved
// right by the margin; blank lines and the "====" and "----" marks stay.
std::string MovedByMargin(const std::string& atMarginZero, int margin);

// Compares `text` with the file at `path` (relative to the source tree);
// with KP_UPDATE_GOLDEN=1 in the environment the file is written instead.
void ExpectGolden(const std::string& path, const std::string& text);

}  // namespace kp::test
