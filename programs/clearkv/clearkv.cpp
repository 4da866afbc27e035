/*
 * Reads the four vector bytes of one session store, prints them and writes zeros over them. Main
 * settles the arguments first and can return before any store is opened; otherwise it finds the
 * home, asks for the station belonging to it, and hands both to Run. Run prints the old bytes
 * before writing, so they are shown even when the write fails.
 */
#include "programs/clearkv/clearkv.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "core/command_line.h"
#include "platform/session_store.h"
#include "platform/stations.h"

namespace kp::clearkv {

int Run(const std::filesystem::path& home, std::ostream& out, std::ostream& err,
        const std::string& station) {
  platform::SessionStore store(home, station);
  const platform::VectorBytes old = store.ReadVector();

  std::string line = "The KV interrupt was previously : ";
  // Index 3 is the highest byte and is printed first: stored 34 12 00 F0 prints as F0 00 12 34.
  // Two digits, a blank and the closing null fill hex exactly.
  for (int i = 3; i >= 0; --i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", old[static_cast<std::size_t>(i)]);
    line += hex;
  }
  out << line << " \n";

  const bool zero = old == platform::VectorBytes{};
  std::error_code ec;
  // With an error code, a failed lookup counts as no file instead of throwing. Nothing is written
  // then, and the run still ends with 0.
  if (!zero && std::filesystem::exists(store.VectorFile(), ec)) {
    if (std::string error = store.WriteVector({}); !error.empty()) {
      err << "clearkv: " << error << "\n";
      return 1;
    }
  }
  out << "The KV interrupt has been cleared, and is now ready.\n";
  return 0;
}

namespace {

constexpr const char* kHelp =
    "Usage: clearkv [--help | --version]\n"
    "\n"
    "CLEARKV 4.00, the interrupt reset utility of Kestrovan Plus: shows the old\n"
    "contents of the KV interrupt vector (segment high, segment low, offset high,\n"
    "offset low) and clears it, so the programs find no KV service until \"kv\n"
    "start\" or \"kv setup\" registers it again. It clears the vector of the\n"
    "station it runs on (started by \"kv start clearkv\"), else the session home's\n"
    "($KV_HOME, default ~/.local/state/kestrovan). It asks nothing and reads no\n"
    "client files.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 cleared, 1 the vector could not be written, 2 wrong usage.\n";

}  // namespace

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (auto code = cli::AnswerNoArguments(args, "clearkv", "4.00", kHelp, out, err)) return *code;
  const std::filesystem::path home = platform::DefaultSessionHome();
  return Run(home, out, err, platform::CurrentStation(home));
}

}  // namespace kp::clearkv
