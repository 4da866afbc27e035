// CLEARKV: shows the old contents of the KV interrupt vector of a session
// home and clears it. It works on the vector file alone, never through the
// service.
#pragma once

#include <filesystem>
#include <ostream>

namespace kp::clearkv {

// Prints the four old bytes (segment high, segment low, offset high, offset
// low) and zeroes the vector. A vector that is already zero, or absent, is
// left as it was. Returns the exit code: 0, or 1 when the vector could not
// be written.
int Run(const std::filesystem::path& home, std::ostream& out, std::ostream& err);

}  // namespace kp::clearkv
