// CLEARKV: shows the old contents of the KV interrupt vector of a session
// home and clears it. It works on the vector file alone, never through the
// service.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kp::clearkv {

// Prints the four old bytes (segment high, segment low, offset high, offset
// low) and zeroes the vector. A vector that is already zero, or absent, is
// left as it was. Returns the exit code: 0, or 1 when the vector could not
// be written.
// `station` names the station whose vector it is; empty: the home's own.
int Run(const std::filesystem::path& home, std::ostream& out, std::ostream& err,
        const std::string& station = {});

// The command line: --help and --version answered, other arguments refused
// (exit 2) before anything is cleared; otherwise Run on this terminal's
// station.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kp::clearkv
