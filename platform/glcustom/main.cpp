// glcustom: writes a custom report definition (text) into the custom report
// file of a client and the fielding file, and turns existing files back into
// that text, so a definition can be read, changed and written again.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_line.h"
#include "core/errors.h"
#include "core/file_layer.h"
#include "core/text.h"
#include "ledger/custom_text.h"
#include "ledger/gl2_file_bytes.h"
#include "programs/fincus/write_back.h"

namespace {

namespace fs = std::filesystem;

// The whole file replaced at once (the old one stands on a failure).
bool WriteWhole(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  // Failure comes back as false instead of an exception, so the callers, Write and Read, turn it
  // into exit status 3 and the reason is already on stderr by then.
  try {
    kp::ReplaceFile(path, bytes);
    return true;
  } catch (const kp::FileError& e) {
    std::cerr << "glcustom: cannot write " << path.string() << ": " << e.reason() << "\n";
    return false;
  }
}

// main prints this text itself for --help, so a change to the options in the parser below needs
// the same change here.
constexpr std::string_view kUsage =
    "Usage: glcustom write DEFINITION --to DIR [--client CODE] [--only report|fielding]\n"
    "       glcustom read --from DIR --client CODE [--output FILE]\n"
    "       glcustom check DEFINITION\n"
    "\n"
    "Custom financial statements are defined by a client's report file\n"
    "C<CODE>.GL5 and the column formats of FIELDING.GL5, shared by all clients.\n"
    "glcustom turns a plain-text definition (docs/custom-format.md) into those\n"
    "files, and the files back into the text: a definition written and read\n"
    "back gives the same text, and files read and written the same bytes.\n"
    "\n"
    "  write   writes the sections the definition holds: \"report\" into\n"
    "          DIR/C<CODE>.GL5 (CODE from --client or the \"client\" line),\n"
    "          \"fielding\" into DIR/FIELDING.GL5; each file is replaced whole\n"
    "          (--only: that section alone)\n"
    "  read    prints the definition of DIR's files (to FILE with --output)\n"
    "  check   reads the definition and reports, writes nothing\n"
    "\n"
    "Errors are reported as FILE:LINE: message, and nothing is written when\n"
    "there is any; warnings (FILE:LINE: warning: ...) name lines that FINCUS\n"
    "will compute or print differently from what they seem to ask.\n"
    "Exit status: 0 done, 1 errors in the definition, 2 wrong usage, 3 a file\n"
    "could not be read or written.\n";

// Hands back the status UsageError returns, so a caller can write "return Usage(...)" and have the
// message and the exit status in one step.
int Usage(const std::string& problem) {
  return kp::cli::UsageError("glcustom", problem, std::cerr);
}

// The ranges are spelled out in ASCII, so the answer does not depend on the locale. Lower case
// passes because Write and Read raise the code to upper case before they build the file name: "a7"
// is accepted and names the files of A7, while "" and "ABC" fail on length.
bool ValidClient(const std::string& code) {
  if (code.empty() || code.size() > 2) return false;
  for (char c : code) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Serves both write and check. Parsing, error reporting and the client code test run for both;
// checkOnly leaves just before the directory is looked at, which is why main can pass an empty
// directory for check. The result is the exit status: 1 for trouble in the definition, 3 for a
// file or directory.
int Write(const std::string& definition, const std::string& to, std::string client, bool checkOnly,
          const std::string& only) {
  // Binary mode hands the parser the bytes as they stand, with no line-end translation on
  // platforms that do one.
  std::ifstream in(definition, std::ios::binary);
  if (!in) {
    std::cerr << "glcustom: cannot read " << definition << "\n";
    return 3;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::vector<kp::TextError> errors, warnings;
  const kp::CustomDefinition def = kp::ParseCustomText(buffer.str(), errors, warnings);
  // All errors and warnings are printed before the run stops, so one pass shows everything to
  // mend. Warnings alone do not stop it.
  for (const kp::TextError& e : errors)
    std::cerr << definition << ":" << e.line << ": " << e.message << "\n";
  for (const kp::TextError& w : warnings)
    std::cerr << definition << ":" << w.line << ": warning: " << w.message << "\n";
  if (!errors.empty()) {
    std::cerr << "glcustom: " << errors.size() << (errors.size() == 1 ? " error" : " errors")
              << "; nothing was written\n";
    return 1;
  }
  if (!def.report && !def.fielding) {
    std::cerr << definition
              << ":1: the definition has neither a \"report\" nor a \"fielding\" section\n";
    return 1;
  }
  // The command line wins over the "client" line. A code taken from the definition has not passed
  // the option parser's validator, so it is tested here; a definition with a fielding section
  // alone needs no code, because FIELDING.GL5 is shared by the clients.
  if (client.empty()) client = def.client;
  if (def.report && !ValidClient(client)) {
    std::cerr
        << "glcustom: the report section needs a client code (--client or a \"client\" line) of one or two "
           "letters or digits\n";
    return 1;
  }
  if (checkOnly) return 0;
  std::error_code ec;
  // The error_code overload answers false instead of throwing when the path cannot be examined, so
  // that case ends in the same message and status 3.
  if (!fs::is_directory(to, ec)) {
    std::cerr << "glcustom: " << to << " is not a directory\n";
    return 3;
  }
  // Paths and finished bytes are collected first and written in the loop below. When the fielding
  // section cannot be encoded, the return at the catch therefore comes before a file has been
  // touched.
  std::vector<std::pair<fs::path, std::vector<std::uint8_t>>> out;
  if (def.fielding && only != "report") {
    try {
      out.emplace_back(fs::path(to) / std::string(kp::kFieldingFileName),
                       kp::EncodeFieldingFile(*def.fielding));
    } catch (const std::exception& e) {
      std::cerr << definition << ": " << e.what() << "\n";
      return 1;
    }
  }
  if (def.report && only != "fielding")
    out.emplace_back(fs::path(to) / kp::CustomReportFileName(kp::text::Upper(client)),
                     kp::EncodeCustomReport(*def.report));
  for (const auto& [path, bytes] : out) {
    // FINCUS holds this lock while it computes the file; the definition
    // waits its turn rather than be overwritten by the computed copy.
    kp::FileLock lock;
    // The lock is tried on a file that exists; a new report file has nobody computing it yet. The
    // lock object is declared inside the loop body, so it lives through the replacement of this
    // file and ends before the next one.
    if (fs::exists(path, ec) && lock.TryLock(path) == kp::FileLock::Result::kBusy) {
      std::cerr << "glcustom: " << path.string()
                << " is in use at a station (FINCUS is computing it); try again\n";
      return 3;
    }
    if (!WriteWhole(path, bytes)) return 3;
    std::cout << "Wrote " << path.string() << " (" << bytes.size() << " bytes)\n";
  }
  return 0;
}

// Reads both files as bytes, decodes the ones that exist and joins them into one definition text.
// One missing file is normal: its section gets a null pointer in the call to WriteCustomText. Both
// missing is an error.
int Read(const std::string& from, const std::string& client, const std::string& output) {
  const fs::path reportPath = fs::path(from) / kp::CustomReportFileName(kp::text::Upper(client));
  const fs::path fieldingPath = fs::path(from) / std::string(kp::kFieldingFileName);
  std::optional<std::vector<std::uint8_t>> reportBytes, fieldingBytes;
  // A file that does not exist leaves its optional empty, whereas a RunError means the reading
  // itself failed; that is why the two cases are handled apart.
  try {
    reportBytes = kp::ReadFileBytes(reportPath);
    fieldingBytes = kp::ReadFileBytes(fieldingPath);
  } catch (const kp::RunError& e) {
    std::cerr << "glcustom: " << e.what() << "\n";
    return 3;
  }
  if (!reportBytes && !fieldingBytes) {
    std::cerr << "glcustom: neither " << reportPath.string() << " nor " << fieldingPath.string()
              << " exists\n";
    return 3;
  }
  std::optional<kp::CustomReport> report;
  std::optional<kp::FieldingFile> fielding;
  if (reportBytes) report = kp::ReadCustomReport(*reportBytes);
  if (fieldingBytes) fielding = kp::ReadFieldingFile(*fieldingBytes);
  // The pointers refer into the local optionals, which outlive the call.
  const std::string text = kp::WriteCustomText(
      kp::text::Upper(client), fielding ? &*fielding : nullptr, report ? &*report : nullptr);
  if (output.empty()) {
    std::cout << text;
    return std::cout ? 0 : 3;
  }
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  if (!WriteWhole(output, bytes)) return 3;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The command word must come first, so --help and --version are looked for in that place, ahead
  // of the option parser.
  if (args.empty()) return Usage("a command is due: write, read or check");
  if (args[0] == "--help" || args[0] == "-h") {
    // Written by length, because a string_view does not promise a closing null character.
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 0;
  }
  if (args[0] == "--version") {
    std::printf("%s\n", kp::cli::VersionLine("glcustom", kp::cli::kSuiteRelease).c_str());
    return 0;
  }
  const std::string command = args[0];
  std::string definition, to, from, client, output, only;
  // Validators for the option parser answer with nullopt to accept a value and with the message to
  // refuse it. "--client ABC" is thus turned down during parsing.
  const auto validClient = [](const std::string& code) -> std::optional<std::string> {
    if (ValidClient(code)) return std::nullopt;
    return "the client code is one or two letters or digits";
  };
  const auto reportOrFielding = [](const std::string& part) -> std::optional<std::string> {
    if (part == "report" || part == "fielding") return std::nullopt;
    return "--only takes report or fielding";
  };
  // The three commands share one set of options, and the branches below ask for the ones they
  // cannot do without. Parsing starts after the command word, so args[0] is not taken for the
  // DEFINITION operand. A value in done means the run is settled and holds its exit status.
  const std::optional<int> done =
      kp::cli::OptionParser("glcustom", {})
          .Value("--to", to, "--to needs a directory")
          .Value("--from", from, "--from needs a directory")
          .Value("--client", client, "--client needs a code", validClient)
          .Value("--only", only, "--only takes report or fielding", reportOrFielding)
          .Value("--output", output, "--output needs a file")
          .Alias("-o")
          .Operand(definition, "one definition at a time")
          .BareUnknown()
          .Parse(std::span(args).subspan(1));
  if (done) return *done;
  if (command == "write") {
    if (definition.empty() || to.empty()) return Usage("write needs a DEFINITION and --to DIR");
    return Write(definition, to, client, false, only);
  }
  if (command == "check") {
    if (definition.empty()) return Usage("check needs a DEFINITION");
    return Write(definition, "", client, true, only);
  }
  if (command == "read") {
    if (from.empty() || client.empty()) return Usage("read needs --from DIR and --client CODE");
    return Read(from, client, output);
  }
  // Reached after the options have been parsed, so a wrong option is reported ahead of an unknown
  // command.
  return Usage("unknown command " + command);
}
