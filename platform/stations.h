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
// $KV_STATION when it names a station of `home` opened by this process's
// parent (the `kv start` that runs it), else empty: the home itself.
std::string CurrentStation(const std::filesystem::path& home);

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

// Running stations of the same home other than `name`: they all work on
// the home's data drive.
std::vector<StationInfo> StationsSharingData(const std::filesystem::path& home,
                                             const std::string& name);

// A station as it announces itself on a data directory, so that stations of
// other session homes on this machine (another user, another KV_HOME) find
// it too. The marks live in ".kestrovan-stations" in the data directory.
struct DataStation {
  std::filesystem::path home;
  std::string name;
  std::string terminal;
  long owner = 0;
};
// Best effort: a data directory this user cannot write is left alone.
void AnnounceOnData(const std::filesystem::path& data, const DataStation& station);
void WithdrawFromData(const std::filesystem::path& data, long owner);
// The live stations announced on `data` by other homes than `home`. Marks
// of stations that are gone are removed; marks of other machines are not
// looked at (their processes cannot be checked from here).
std::vector<DataStation> OtherHomesOnData(const std::filesystem::path& data,
                                          const std::filesystem::path& home);

}  // namespace kp::platform
