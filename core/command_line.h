// The command line of every executable of the suite: --help and --version
// answered the same way everywhere, and usage errors as one line with a
// pointer to --help and exit status 2, as Linux tools do.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kp::cli {

inline constexpr int kUsageError = 2;

// The suite's release, shown by every tool's --version.
inline constexpr std::string_view kSuiteRelease = "4.0";

// The arguments this process was started with, without the program name
// (from /proc/self/cmdline, so a main() that takes no arguments can still
// answer them). Empty when they cannot be read.
std::vector<std::string> ProcessArguments();

// "NAME (Kestrovan Plus) VERSION".
std::string VersionLine(std::string_view tool, std::string_view version);

// "TOOL: PROBLEM" and "Try 'TOOL --help' for more information." on `err`;
// returns kUsageError.
int UsageError(std::string_view tool, std::string_view problem, std::ostream& err);

// For a tool that takes no arguments of its own: --help prints `help`,
// --version the version line (exit 0); anything else is a usage error.
// Empty when there are no arguments and the tool should run.
std::optional<int> AnswerNoArguments(const std::vector<std::string>& args, std::string_view tool,
                                     std::string_view version, std::string_view help, std::ostream& out,
                                     std::ostream& err);

// The help text of a suite program: what it is and how it is started.
std::string ProgramHelp(std::string_view tool, std::string_view name, std::string_view version,
                        std::string_view description);

}  // namespace kp::cli
