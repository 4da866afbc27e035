// kpdefaults: writes a statement layout (the statement-line and grouping
// files) from its text form, by default the suite's standard layout.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_line.h"
#include "core/errors.h"
#include "core/file_layer.h"
#include "core/text.h"
#include "default_layout.h"
#include "ledger/chart.h"
#include "ledger/journal.h"
#include "ledger/statement_lines.h"

namespace {

// Passed to the option parser in main; an option added there needs its line here.
constexpr std::string_view kUsage =
    "Usage: kpdefaults --to DIR [--client CODE] [--lines FILE] [--grouping FILE] [--check]\n"
    "\n"
    "Writes a statement layout into DIR: the statement-line file CLN.GL3 and the\n"
    "grouping file CRG.GL3, the suite's defaults that belong in the program\n"
    "directory; with --client CODE the client's own files C<CODE>LN.GL3 and\n"
    "C<CODE>RG.GL3, for the client's data directory.\n"
    "\n"
    "  --to DIR         directory to write into (must exist)\n"
    "  --client CODE    one or two letters or digits: write a client's layout\n"
    "  --lines FILE     statement lines in text form (default: the built-in\n"
    "                   standard layout, data/defaults/statement-lines.txt)\n"
    "  --grouping FILE  groups and ranges in text form (default: built in,\n"
    "                   data/defaults/grouping.txt)\n"
    "  --check          read and check the layout, write nothing\n"
    "\n"
    "Exit status: 0 done, 1 errors in the layout (nothing written), 2 wrong\n"
    "usage, 3 a file could not be read or written.\n";

int Usage(const std::string& problem) {
  return kp::cli::UsageError("kpdefaults", problem, std::cerr);
}

// Tells a missing file apart from an empty one: the first gives no value, the second an empty
// string that goes on to the parser.
std::optional<std::string> ReadText(const std::string& path) {
  std::optional<std::vector<std::uint8_t>> bytes = kp::ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

int main(int argc, char** argv) {
  std::string to;
  std::string client;
  std::string linesPath;
  std::string groupingPath;
  bool check = false;
  const std::optional<int> done = kp::cli::OptionParser("kpdefaults", kUsage)
                                      .Value("--to", to, "--to needs a directory")
                                      .Value("--client", client, "--client needs a code")
                                      .Value("--lines", linesPath, "--lines needs a file")
                                      .Value("--grouping", groupingPath, "--grouping needs a file")
                                      .Flag("--check", check)
                                      .Parse(argc, argv);
  if (done) return *done;
  // --check ends before the directory is used, so --to may then be left out.
  if (to.empty() && !check) return Usage("--to DIR is missing");
  client = kp::text::Upper(client);
  // An empty code is allowed and means the suite's own layout, CLN.GL3 and CRG.GL3, instead of a
  // client's files.
  if (!client.empty() && !kp::IsClientCode(client)) {
    return Usage("the client code is one or two letters or digits");
  }

  try {
    // Both texts start as copies of the built-in layout, and a file given on the command line
    // replaces its copy. One of the two can thus come from a file while the other stays standard.
    std::string linesText(kp::kDefaultStatementLinesText);
    std::string groupingText(kp::kDefaultGroupingText);
    // The pairs hold pointers, so assigning through text changes the strings outside the loop
    // although the pairs themselves are copied.
    for (auto [path, text] :
         {std::pair{&linesPath, &linesText}, std::pair{&groupingPath, &groupingText}}) {
      if (path->empty()) continue;
      std::optional<std::string> read = ReadText(*path);
      if (!read) {
        std::fprintf(stderr, "kpdefaults: no file %s\n", path->c_str());
        return 3;
      }
      *text = std::move(*read);
    }

    // Two lists, because the errors are printed under different file names. Both texts are parsed
    // before the run stops, so one run shows the errors of both.
    std::vector<kp::TextError> lineErrors;
    std::vector<kp::TextError> groupErrors;
    const std::vector<kp::StatementLine> lines = kp::ParseStatementLinesText(linesText, lineErrors);
    const kp::GroupingFile grouping = kp::ParseGroupingText(groupingText, groupErrors);
    // The built-in texts have no path, so their errors carry the names of their source files.
    const std::string linesName = linesPath.empty() ? "statement-lines.txt" : linesPath;
    const std::string groupingName = groupingPath.empty() ? "grouping.txt" : groupingPath;
    for (const kp::TextError& e : lineErrors)
      std::fprintf(stderr, "%s:%d: %s\n", linesName.c_str(), e.line, e.message.c_str());
    for (const kp::TextError& e : groupErrors) {
      std::fprintf(stderr, "%s:%d: %s\n", groupingName.c_str(), e.line, e.message.c_str());
    }
    if (!lineErrors.empty() || !groupErrors.empty()) return 1;

    // Checks lines and grouping against each other. It waits until both have parsed without
    // errors, as a half-read file would bring up problems that are not in the layout.
    const std::vector<std::string> problems =
        kp::CheckLayout(kp::StatementLines::FromRecords(lines), kp::Grouping::From(grouping));
    for (const std::string& p : problems) std::fprintf(stderr, "kpdefaults: %s\n", p.c_str());
    if (!problems.empty()) return 1;
    // Stands after the last test of the layout and before the first use of the directory, so
    // --check reports the same layout errors as a real run.
    if (check) return 0;

    const std::filesystem::path dir(to);
    if (!std::filesystem::is_directory(dir)) {
      std::fprintf(stderr, "kpdefaults: %s is not a directory\n", to.c_str());
      return 3;
    }
    // Both files are encoded before the first is replaced; if encoding throws, the old pair is
    // still in place.
    const std::vector<std::uint8_t> lineBytes = kp::EncodeStatementLines(lines);
    const std::vector<std::uint8_t> groupBytes = kp::EncodeGrouping(grouping);
    // The client code picks the name: "AB" gives CABLN.GL3 and CABRG.GL3.
    kp::ReplaceFile(dir / kp::StatementLineFileName(client), lineBytes);
    kp::ReplaceFile(dir / kp::GroupingFileName(client), groupBytes);
    return 0;
  } catch (const kp::RunError& e) {
    // Handlers are tried in order, so this one has to stay ahead of the general one below.
    // RunError ends with status 3, other exceptions with 1.
    std::fprintf(stderr, "kpdefaults: %s\n", e.what());
    return 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kpdefaults: %s\n", e.what());
    return 1;
  }
}
