// The command line of every executable of the suite: --help and --version
// answered the same way everywhere, and usage errors as one line with a
// pointer to --help and exit status 2, as Linux tools do.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <span>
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
                                     std::string_view version, std::string_view help,
                                     std::ostream& out, std::ostream& err);

// The help text of a suite program: what it is and how it is started.
std::string ProgramHelp(std::string_view tool, std::string_view name, std::string_view version,
                        std::string_view description);

// Runs the work of a command that writes files: a run-time error (a file
// that cannot be read or written) is told as "TOOL: what" with exit status
// 3, any other failure as "TOOL: what; nothing written" with 1.
int RunWork(std::string_view tool, const std::function<int()>& work);

// The one loop of a command's options: "--name VALUE" values, flags and at
// most one operand, with --help (and -h) and --version answered the same
// way as everywhere. A usage error is told as UsageError tells it.
class OptionParser {
 public:
  // What a value is refused with, or nothing when it is good.
  using Check = std::function<std::optional<std::string>(const std::string&)>;

  // `help` is what --help prints; empty when --help and --version are not
  // options of this command (arguments after a subcommand).
  OptionParser(std::string_view tool, std::string_view help) : tool_(tool), help_(help) {}

  // `missing`: the usage error when the value is missing.
  OptionParser& Value(std::string_view name, std::string& into, std::string_view missing,
                      Check check = nullptr);
  // Another name of the option named last.
  OptionParser& Alias(std::string_view name);
  OptionParser& Flag(std::string_view name, bool& into);
  // The one operand; a second one is the usage error `tooMany`. With an
  // operand, an unknown argument that starts with "-" is an unknown option;
  // without one, any unknown argument is an unknown argument.
  OptionParser& Operand(std::string& into, std::string_view tooMany);
  // -h is no name of --help.
  OptionParser& NoShortHelp() {
    shortHelp_ = false;
    return *this;
  }
  // An unknown option is named without quotes.
  OptionParser& BareUnknown() {
    bareUnknown_ = true;
    return *this;
  }

  // Empty when the command should run; otherwise the exit status (0 after
  // --help or --version).
  std::optional<int> Parse(std::span<const std::string> args) const;
  std::optional<int> Parse(int argc, char** argv) const;

 private:
  struct Option {
    std::vector<std::string_view> names;
    std::string* value = nullptr;
    bool* flag = nullptr;
    std::string_view missing;
    Check check;
  };
  const Option* Find(std::string_view arg) const;
  int Usage(const std::string& problem) const;

  std::string_view tool_;
  std::string_view help_;
  std::vector<Option> options_;
  std::string* operand_ = nullptr;
  std::string_view tooMany_;
  bool shortHelp_ = true;
  bool bareUnknown_ = false;
};

}  // namespace kp::cli
