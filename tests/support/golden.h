// Golden reports: the reports a program printed, as a reader sees them
// (title, heading lines after the margin, then the printed lines), compared
// whole with a text file kept beside the tests.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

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

// print(i, margin): report `names[i]` of a program as read at `margin`.
using PrintAtMargin = std::function<std::string(std::size_t report, int margin)>;

// Each report at margins 0 and 2 against its golden file `folder`/NAME-mM.txt.
void ExpectGoldenAtMarginsZeroAndTwo(const std::string& folder,
                                     const std::vector<std::string>& names,
                                     const PrintAtMargin& print);
// At every margin from 1 to 10 each report is its margin-0 one moved right
// as a whole: no text passed its column and wrapped.
void ExpectEveryMarginMovesTheWholeLine(const std::vector<std::string>& names,
                                        const PrintAtMargin& print);

}  // namespace kp::test
