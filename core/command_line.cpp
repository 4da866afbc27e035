#include "core/command_line.h"

#include <fstream>
#include <iterator>

namespace kp::cli {

std::vector<std::string> ProcessArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t at = 0;
  bool first = true;
  while (at < all.size()) {
    std::size_t end = all.find('\0', at);
    if (end == std::string::npos) end = all.size();
    if (!first) args.push_back(all.substr(at, end - at));
    first = false;
    at = end + 1;
  }
  return args;
}

std::string VersionLine(std::string_view tool, std::string_view version) {
  return std::string(tool) + " (Kestrovan Plus) " + std::string(version);
}

int UsageError(std::string_view tool, std::string_view problem, std::ostream& err) {
  err << tool << ": " << problem << "\nTry '" << tool << " --help' for more information.\n";
  return kUsageError;
}

std::optional<int> AnswerNoArguments(const std::vector<std::string>& args, std::string_view tool,
                                     std::string_view version, std::string_view help, std::ostream& out,
                                     std::ostream& err) {
  if (args.empty()) return std::nullopt;
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << help;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << VersionLine(tool, version) << "\n";
    return 0;
  }
  const std::string& first = args[0];
  return UsageError(tool, (!first.empty() && first[0] == '-' ? "unknown option '" : "unexpected argument '") + first +
                              "'; it takes no arguments",
                    err);
}

std::string ProgramHelp(std::string_view tool, std::string_view name, std::string_view version,
                        std::string_view description) {
  std::string help = "Usage: " + std::string(tool) + " [--help | --version]\n\n";
  help += std::string(name) + " " + std::string(version);
  if (!description.empty()) help += ", " + std::string(description);
  help += ": a program of Kestrovan Plus.\n\n";
  help +=
      "It runs on a KV station and takes no arguments: the client, the dates and\n"
      "the drives come from the station. Start the suite with \"kv start\" and pick\n"
      "the program in the menu, or start it alone with \"kv start " +
      std::string(tool) +
      "\".\n\n"
      "  --help     show this help and exit\n"
      "  --version  show the version and exit\n\n"
      "Exit status: 0 after the program ends or hands over, 1 when it may not\n"
      "run (the run flag is not set) or cannot start the next program, 99 when\n"
      "the KV service is not present (\"kv start\" sets it up), 2 wrong usage.\n";
  return help;
}

}  // namespace kp::cli
