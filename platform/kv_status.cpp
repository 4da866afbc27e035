/*
 * Prints the state of a session as a list of labelled lines. Status reads the values, drives and
 * vector from the store, shows them one by one, and has ListStations add the running stations with
 * their own values. Its return value serves as a command's exit status: 1 where no session is set
 * up, otherwise 0. Setup ends with the same call, so its user sees the settings as they were
 * stored.
 */
#include <cstdio>
#include <iostream>

#include "core/service.h"
#include "core/text.h"
#include "platform/kv_command.h"
#include "platform/report_paper.h"
#include "platform/stations.h"

namespace kp::platform::kv_command {

namespace fs = std::filesystem;

namespace {

// Indexed by colour number, so the order must stay as it is and all 16 places must be filled.
const char* kColourNames[16] = {"black",     "blue",          "green",       "cyan",
                                "red",       "magenta",       "brown",       "white",
                                "grey",      "light blue",    "light green", "light cyan",
                                "light red", "light magenta", "yellow",      "bright white"};

void ListStations(const fs::path& home) {
  const std::vector<kp::platform::StationInfo> stations = kp::platform::RunningStations(home);
  if (stations.empty()) {
    std::cout << "Stations:      none running\n";
    return;
  }
  std::cout << "Stations:\n";
  for (const kp::platform::StationInfo& s : stations) {
    // These values come from the station, not from the session, so its client and date can differ
    // from those Status prints above.
    const std::string client = s.values.Value(kp::kValClientCode).text;
    const std::string program = s.values.Value(kp::kValProgramName).text;
    // A station without a program name yet is shown as "starting". One whose run flag no longer
    // holds the expected value gets ", stopped" at the end.
    std::cout << "  " << s.name << ": " << (s.terminal.empty() ? "no terminal" : s.terminal)
              << ", pid " << s.owner << ", " << (program.empty() ? "starting" : program)
              << ", client " << (client.empty() ? "(none)" : client) << ", date "
              << s.values.Value(kp::kValStatementDate).text
              << (s.values.Value(kp::kValRunFlag).number == kp::kRunFlagValue ? "" : ", stopped")
              << "\n";
  }
}

}  // namespace

int Status(SessionStore& store) {
  std::cout << "Session home:  " << store.home().string() << "\n";
  if (!store.Exists()) {
    std::cout << "No session is set up here. Run \"kv setup\".\n";
    return 1;
  }
  const SessionValues values = store.Values();
  const DriveMap drives = store.Drives();
  const kp::platform::VectorBytes v = store.ReadVector();
  char vector[32];
  // The bytes are stored low byte first and printed high word first: 34 12 78 56 shows as
  // 5678:1234.
  std::snprintf(vector, sizeof vector, "%02X%02X:%02X%02X", v[3], v[2], v[1], v[0]);
  std::cout << "KV interrupt:  " << (store.Present() ? "present" : "not present") << " (vector "
            << vector << ")\n";
  std::cout << "Run flag:      "
            << (values.Value(kp::kValRunFlag).number == kp::kRunFlagValue ? "set" : "not set")
            << "\n";
  std::cout << "Drives:\n";
  for (const auto& [letter, dir] : drives.drives) {
    std::cout << "  " << letter << ": " << dir.string();
    // Both marks can appear on one line when a single drive serves for data and programs.
    if (letter == drives.dataDrive) std::cout << "   (data)";
    if (letter == drives.programDrive) std::cout << "   (programs)";
    std::cout << "\n";
  }
  auto text = [&](int n) { return values.Value(n).text; };
  std::cout << "Client:        "
            << (text(kp::kValClientCode).empty() ? "(none)" : text(kp::kValClientCode)) << "\n";
  std::cout << "Company:       " << text(kp::kValCompanyName) << "\n";
  std::cout << "Date:          " << text(kp::kValStatementDate) << "\n";
  // The period is the first four characters of the settings; an empty text simply prints nothing
  // here.
  std::cout << "Period:        " << text(kp::kValPeriodSettings).substr(0, 4) << "\n";
  std::cout << "Program menu:  " << text(kp::kValMenuProgram) << "\n";
  std::cout << "Report margin: " << values.Value(kp::kValReportMargin).number << "\n";
  const int fg = values.Cell(kp::kCellNormalFg), bg = values.Cell(kp::kCellNormalBg),
            hi = values.Cell(kp::kCellHighlightFg);
  // The mask keeps the index inside the name table: a stored 23 is printed as 23 but named by
  // entry 7, "white".
  std::cout << "Colours:       " << fg << "," << bg << "," << hi << " (" << kColourNames[fg & 15]
            << " on " << kColourNames[bg & 15] << ", highlight " << kColourNames[hi & 15] << ")\n";
  std::cout << "Multi-user:    " << (values.Value(kp::kValMultiUser).number > 0 ? "on" : "off")
            << "\n";
  std::string fixed;
  // The code sits in two cells as character codes and is shown only while the flag is 1.
  if (values.Cell(kp::kCellFixedClientFlag) == 1) {
    fixed += static_cast<char>(values.Cell(kp::kCellFixedClient1));
    fixed += static_cast<char>(values.Cell(kp::kCellFixedClient2));
    // Cuts the padding, so 'A' and ' ' print as "A". The view needs its length of 2, since
    // otherwise it would end at the zero character and trim blanks only.
    fixed = std::string(kp::text::TrimRight(fixed, std::string_view(" \0", 2)));
  }
  std::cout << "Fixed client:  " << (fixed.empty() ? "off" : fixed) << "\n";
  std::cout << "Report spool:  " << store.ReportSpool().string() << "\n";
  // Anything ReadPaper returns other than A4 is shown as Letter.
  std::cout << "PDF paper:     "
            << (kp::platform::ReadPaper(store.home()) == kp::platform::Paper::kA4 ? "A4" : "Letter")
            << "\n";
  ListStations(store.home());
  if (std::string notice = store.TakeNotice(); !notice.empty())
    std::cout << "Note: " << notice << "\n";
  return 0;
}

}  // namespace kp::platform::kv_command
