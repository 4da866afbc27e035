#include "core/command_line.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>

#include "core/errors.h"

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
                                     std::string_view version, std::string_view help,
                                     std::ostream& out, std::ostream& err) {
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
  return UsageError(
      tool,
      (!first.empty() && first[0] == '-' ? "unknown option '" : "unexpected argument '") + first +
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

int RunWork(std::string_view tool, const std::function<int()>& work) {
  const std::string name(tool);
  try {
    return work();
  } catch (const RunError& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
    return 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s; nothing written\n", name.c_str(), e.what());
    return 1;
  }
}

OptionParser& OptionParser::Value(std::string_view name, std::string& into,
                                  std::string_view missing, Check check) {
  options_.push_back({{name}, &into, nullptr, missing, std::move(check)});
  return *this;
}

OptionParser& OptionParser::Alias(std::string_view name) {
  options_.back().names.push_back(name);
  return *this;
}

OptionParser& OptionParser::Flag(std::string_view name, bool& into) {
  options_.push_back({{name}, nullptr, &into, {}, nullptr});
  return *this;
}

OptionParser& OptionParser::Operand(std::string& into, std::string_view tooMany) {
  operand_ = &into;
  tooMany_ = tooMany;
  return *this;
}

const OptionParser::Option* OptionParser::Find(std::string_view arg) const {
  for (const Option& o : options_) {
    for (std::string_view name : o.names) {
      if (name == arg) return &o;
    }
  }
  return nullptr;
}

int OptionParser::Usage(const std::string& problem) const {
  return UsageError(tool_, problem, std::cerr);
}

std::optional<int> OptionParser::Parse(std::span<const std::string> args) const {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!help_.empty() && (arg == "--help" || (shortHelp_ && arg == "-h"))) {
      std::fwrite(help_.data(), 1, help_.size(), stdout);
      return 0;
    }
    if (!help_.empty() && arg == "--version") {
      std::printf("%s\n", VersionLine(tool_, kSuiteRelease).c_str());
      return 0;
    }
    if (const Option* o = Find(arg)) {
      if (o->flag != nullptr) {
        *o->flag = true;
        continue;
      }
      if (i + 1 >= args.size()) return Usage(std::string(o->missing));
      *o->value = args[++i];
      if (o->check) {
        if (const std::optional<std::string> refused = o->check(*o->value)) return Usage(*refused);
      }
    } else if (operand_ == nullptr) {
      return Usage("unknown argument \"" + arg + "\"");
    } else if (arg.starts_with("-")) {
      return Usage(bareUnknown_ ? "unknown option " + arg : "unknown option \"" + arg + "\"");
    } else if (operand_->empty()) {
      *operand_ = arg;
    } else {
      return Usage(std::string(tooMany_));
    }
  }
  return std::nullopt;
}

std::optional<int> OptionParser::Parse(int argc, char** argv) const {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return Parse(args);
}

}  // namespace kp::cli
