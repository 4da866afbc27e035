// Stations: each `kv start` is a station of its own, as each DOS station had
// its own resident KV. A station's values, cells, run flag and vector are
// seeded from the session home when it opens and live in stations/NAME/
// while it runs; when its last program ends, the settings a user expects to
// keep are saved back to the home and the station is removed. Stations share
// the home's drive map, report spool and the data directories.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/session_store.h"

namespace kp::platform {

// The environment variable that names a program's station.
inline constexpr const char* kStationVariable = "KV_STATION";

// Station names are what OpenStation hands out: 1 to 4 digits.
bool IsStationName(std::string_view name);
// $KV_STATION when it holds a station name, else empty (the home itself).
std::string CurrentStation();

struct StationInfo {
  std::string name;
  long owner = 0;        // the process id of the station's `kv start`
  std::string terminal;  // the terminal it runs on, "" when none
  SessionValues values;  // its resident state now
};

// The running stations of a home, by number. Stations whose `kv start` is
// gone (killed) are left out.
std::vector<StationInfo> RunningStations(const std::filesystem::path& home);

struct OpenedStation {
  std::string name;    // empty on failure
  SessionValues seed;  // the values it started from
  std::string error;
};

// Opens a new station for `owner`: the lowest free number (a dead station's
// number is taken back), its values seeded from the home's with the run flag
// set, and its own vector registered.
OpenedStation OpenStation(SessionStore& home, pid_t owner, const std::string& terminal);

// The values saved back to the home when a station closes: client, company,
// dates, report margin, multi-user mode, colours and the client cells.
bool IsKeptSetting(int value);
bool IsKeptCell(int address);

// Saves back what the station changed of the kept settings since `seed`
// (so a `kv setup` made meanwhile is not undone by stale copies), then
// removes the station. Returns an error text.
std::string CloseStation(SessionStore& home, const std::string& name, const SessionValues& seed);

// Running stations other than `name` that work on the same data directory.
std::vector<StationInfo> StationsSharingData(const std::filesystem::path& home, const std::string& name);

}  // namespace kp::platform
