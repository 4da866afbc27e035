// kv: sets up the KV session of this user, shows it, and starts the suite.
#include <cstddef>
#include <iostream>
#include <optional>
#include <string>

#include "core/command_line.h"
#include "platform/kv_command.h"
#include "platform/kv_run.h"

using kp::platform::SessionStore;
using kp::platform::kv_command::Args;
using kp::platform::kv_command::Fail;
using kp::platform::kv_command::Failure;
using kp::platform::kv_command::HomeFrom;

namespace {

// The adjacent literals join into one string that holds the marker %RUN% exactly once. main puts
// the text of KvRunHelp there, so the options and devices of kv run are described beside their
// code. The marker must stay: without it find gives npos and replace throws std::out_of_range.
constexpr const char* kHelp = R"(kv - the KV service of Kestrovan Plus: sessions and stations

Usage:
  kv setup [--home DIR] [--data DIR] [--programs DIR] [--drive X=DIR]...
           [--margin N] [--colours FG,BG,HI] [--multi-user on|off]
           [--fixed-client CODE|off] [--client CODE] [--company NAME]
           [--date MM/DD/YY] [--period MMYY] [--paper letter|a4]
  kv status [--home DIR]
  kv start [--home DIR] [PROGRAM]
  kv run [--home DIR] PROGRAM [--client CODE[,CODE...] | --all-clients]
         [--date MM/DD/YY] [--choose A,B,...] [--answer TEXT]...
         [--output DEVICE[:WHERE]] [--job FILE] [--trace]
  kv --help | --version

setup     Creates or updates the session home, registers the KV interrupt
          and sets the drive map. The first setup takes the data folder
          $KP_DATA_DIR (default ~/.local/share/kestrovan/data) unless --data
          is given, and the folder of kv itself as the program drive unless
          --programs is given; later ones change only what they name.
            --data DIR        data drive A: (client files); created if missing
            --programs DIR    program drive B: (the suite's executables)
            --drive X=DIR     maps drive letter X (A to J) to DIR
            --margin N        report margin, 0 to 60 columns
            --colours FG,BG,HI  normal foreground, background and highlight
                              foreground, DOS colours 0 to 15
            --multi-user on|off   shared files and record locks
            --fixed-client CODE|off  fixes the client code (never asked for)
            --client CODE     current client code (1 or 2 characters)
            --company NAME    current company name
            --date MM/DD/YY   statement date; the period follows it unless
                              --period is given
            --period MMYY     period code of the ledger file names
            --paper letter|a4 paper size of the PDF reports (default letter)
status    Shows the session and the stations running on it.
start     Opens a station on this terminal and starts PROGRAM from the
          program drive (default: menu). The station has its own shared
          values, run flag and interrupt, seeded from the session; when its
          last program ends, the client, company, dates, margin, colours and
          multi-user mode it changed are saved back to the session. Several
          terminals can run stations at once; Ctrl+C in one ends only that
          one. Two stations share the data drive safely in multi-user mode.
)"
                              "%RUN%"
                              R"(
The session home is --home DIR, else $KV_HOME, else
$XDG_STATE_HOME/kestrovan (default ~/.local/state/kestrovan). Reports written
to a text file go to its reports/ folder.

Exit status: 0 done, 1 an error, 2 wrong usage; kv start ends with the
status of the station's last program.
)";

}  // namespace

// The first word picks the command, and the handler it reaches decides the exit status, which main
// returns unchanged. Help and version are answered before the try block, straight from words[0]
// and without opening a session store.
int main(int argc, char** argv) {
  Args args;
  for (int i = 1; i < argc; ++i) args.words.emplace_back(argv[i]);
  // Must come before words[0] is read below, which would be out of range with no arguments.
  if (!args.More())
    return kp::cli::UsageError("kv", "a command is missing (setup, status, start or run)",
                               std::cerr);
  const std::string& first = args.words[0];
  if (first == "--help" || first == "-h" || first == "help") {
    std::string help = kHelp;
    // The 5 is the length of %RUN%, so the marker disappears and the text around it stays joined.
    help.replace(help.find("%RUN%"), 5, kp::platform::KvRunHelp());
    std::cout << help;
    return 0;
  }
  if (first == "--version") {
    std::cout << kp::cli::VersionLine("kv", kp::cli::kSuiteRelease) << "\n";
    return 0;
  }
  try {
    const std::string command = args.Next();
    if (command == "setup") return kp::platform::kv_command::Setup(args);
    if (command == "start") return kp::platform::kv_command::Start(args);
    if (command == "run") {
      // KvRun gets only the words from args.at on, the ones not yet consumed: for "kv run finrpt
      // --trace" these are finrpt and --trace. It prints its own errors and returns a status, so
      // its Usage and Trouble do not reach the catch below.
      return kp::platform::KvRun(
          {args.words.begin() + static_cast<std::ptrdiff_t>(args.at), args.words.end()}, std::cout,
          std::cerr);
    }
    if (command == "status") {
      std::optional<std::string> home;
      // Status takes no option but --home. Given twice, the last one counts, since each pass
      // overwrites home.
      while (args.More()) {
        const std::string word = args.Next();
        if (word != "--home") Fail("unknown option \"" + word + "\"");
        home = args.Value(word);
      }
      // An empty optional tells HomeFrom that no --home was given.
      SessionStore store(HomeFrom(home));
      return kp::platform::kv_command::Status(store);
    }
    Fail("unknown command \"" + command + "\"");
  } catch (const Failure& f) {
    // Failure carries its own kind: wrong usage goes through UsageError like the missing command
    // above, everything else is one line on standard error and exit status 1.
    if (f.usage) return kp::cli::UsageError("kv", f.message, std::cerr);
    std::cerr << "kv: " << f.message << "\n";
    return 1;
  }
}
