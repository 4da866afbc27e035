/*
 * Gives each run a numbered directory under stations/, whose owner file holds a process id; the
 * number stays taken while that process lives. OpenStation claims a directory, writes the owner
 * file, then copies the home's values in. The caller must keep the returned seed, because
 * CloseStation saves back only what differs from it. Opening and removal take the same file lock,
 * while listing reads without it. Separate marks in the data directory let homes that share data
 * find each other.
 */
#include "platform/stations.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/service.h"

namespace kp::platform {

namespace fs = std::filesystem;

namespace {

// The largest number that passes IsStationName's limit of four digits; the two must change
// together.
constexpr int kMaxStations = 9999;

fs::path StationsDir(const fs::path& home) { return home / "stations"; }

// Held while stations are opened or taken back, so two `kv start` at once
// never pick the same number.
class StationsLock {
 public:
  explicit StationsLock(const fs::path& home) {
    std::error_code ec;
    fs::create_directories(StationsDir(home), ec);
    // O_CLOEXEC matters because an flock lasts while a descriptor of this open file remains: a
    // program started meanwhile would otherwise inherit it and keep the lock.
    fd_ = ::open((StationsDir(home) / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      // A signal can interrupt the wait, so only EINTR tries again.
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~StationsLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  StationsLock(const StationsLock&) = delete;
  StationsLock& operator=(const StationsLock&) = delete;

 private:
  int fd_ = -1;
};

struct Owner {
  long pid = 0;
  std::string terminal;
};

// "pid terminal" in the station's owner file.
std::optional<Owner> ReadOwner(const fs::path& dir) {
  std::ifstream in(dir / "owner");
  Owner o;
  // A missing, empty or garbled owner file gives no owner, which OpenStation treats like a dead
  // one. The terminal may be absent: "812" alone still gives pid 812 with terminal "".
  if (!(in >> o.pid) || o.pid <= 0) return std::nullopt;
  in >> std::ws;
  std::getline(in, o.terminal);
  return o;
}

bool Alive(long pid) {
  // Signal 0 delivers nothing and only checks that the process exists. EPERM means it exists but
  // belongs to another user, so it counts as alive.
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace

// Refusing a leading zero leaves one spelling per number: "7" passes, "07", "0" and "12345" do
// not. It also keeps ".lock" out of listings and lets the sort in RunningStations call std::stoi
// without a failure.
bool IsStationName(std::string_view name) {
  if (name.empty() || name.size() > 4 || name[0] == '0') return false;
  for (char c : name) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string CurrentStation(const fs::path& home) {
  const char* name = std::getenv(kStationVariable);
  if (name == nullptr || !IsStationName(name)) return {};
  // Only the `kv start` that opened the station runs its programs (as its
  // children); a station name inherited from elsewhere names another
  // terminal's run, which this program must not disturb.
  std::optional<Owner> owner = ReadOwner(StationsDir(home) / name);
  // With KV_STATION=3 and an owner file starting with 4120, the answer is "3" only if this
  // process's parent is 4120. A grandchild gets the empty name.
  if (!owner || owner->pid != static_cast<long>(::getppid())) return {};
  return name;
}

bool IsKeptSetting(int value) {
  return value == kValClientCode || value == kValCompanyName || value == kValStatementDate ||
         value == kValPeriodSettings || value == kValReportMargin || value == kValMultiUser;
}

bool IsKeptCell(int address) {
  return address == kCellNormalFg || address == kCellNormalBg || address == kCellHighlightFg ||
         address == kCellFixedClientFlag || address == kCellFixedClient1 ||
         address == kCellFixedClient2 || address == kCellClient1 || address == kCellClient2;
}

std::vector<StationInfo> RunningStations(const fs::path& home) {
  std::vector<StationInfo> stations;
  std::error_code ec;
  // A missing stations directory sets ec at once, so the result is an empty list rather than an
  // exception.
  for (fs::directory_iterator it(StationsDir(home), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsStationName(name)) continue;
    std::optional<Owner> owner = ReadOwner(it->path());
    if (!owner || !Alive(owner->pid)) continue;
    SessionStore store(home, name);
    stations.push_back({name, owner->pid, owner->terminal, store.Values()});
  }
  std::sort(stations.begin(), stations.end(), [](const StationInfo& a, const StationInfo& b) {
    // Compared as numbers, since as text "10" would come before "9".
    return std::stoi(a.name) < std::stoi(b.name);
  });
  return stations;
}

OpenedStation OpenStation(SessionStore& home, pid_t owner, const std::string& terminal) {
  OpenedStation opened;
  StationsLock lock(home.home());
  for (int n = 1; n <= kMaxStations && opened.name.empty(); ++n) {
    const std::string name = std::to_string(n);
    const fs::path dir = StationsDir(home.home()) / name;
    // mkdir either creates the directory or fails, so success alone proves the number was free.
    if (::mkdir(dir.c_str(), 0755) != 0) {
      // Another cause, such as a denied permission, would most likely meet the next numbers too,
      // so the search ends with that error.
      if (errno != EEXIST) {
        opened.error = "cannot create " + dir.string() + ": " + std::strerror(errno);
        return opened;
      }
      std::optional<Owner> o = ReadOwner(dir);
      // With 1 alive and 2 dead, 1 is skipped and 2 is cleared and reused before 3 is tried.
      if (o && Alive(o->pid)) continue;
      // A station whose kv was killed: its number is free again.
      std::error_code ec;
      fs::remove_all(dir, ec);
      if (ec || ::mkdir(dir.c_str(), 0755) != 0) continue;
    }
    opened.name = name;
  }
  if (opened.name.empty()) {
    opened.error = "no free station number in " + StationsDir(home.home()).string();
    return opened;
  }
  SessionStore station(home.home(), opened.name);
  opened.seed = home.Values();
  // Must be written before the lock goes: a directory without an owner reads as dead, and another
  // opener would remove it.
  std::string error = WriteFileAtomically(station.StateDir() / "owner",
                                          std::to_string(owner) + " " + terminal + "\n");
  if (error.empty()) {
    error = station.UpdateValues([&](SessionValues& v) {
      // The run flag and next program are changed in the station's copy only. opened.seed keeps
      // the home's values as they were, as CloseStation needs for its comparison.
      v = opened.seed;
      v.Set(kValRunFlag, "66", kRunFlagValue);
      v.Set(kValNextProgram, "", 0);
    });
  }
  if (error.empty()) error = station.Register();
  // A half-made station is removed so its number is free again, and the cleared name tells the
  // caller that opening failed.
  if (!error.empty()) {
    std::error_code ec;
    fs::remove_all(station.StateDir(), ec);
    opened.name.clear();
    opened.error = error;
  }
  return opened;
}

std::string CloseStation(SessionStore& home, const std::string& name, const SessionValues& seed) {
  SessionStore station(home.home(), name);
  std::string error;
  if (station.Exists()) {
    const SessionValues now = station.Values();
    error = home.UpdateValues([&](SessionValues& v) {
      // If the seed had margin 5 and the station now has 7, the home gets 7; if the station still
      // has 5, the home's present value stays, whatever it is by then. An entry that is no longer
      // in the station is not removed from the home.
      for (const auto& [n, entry] : now.values) {
        const SharedEntry& before = seed.Value(n);
        if (IsKeptSetting(n) && (entry.text != before.text || entry.number != before.number))
          v.values[n] = entry;
      }
      for (const auto& [address, byte] : now.cells) {
        if (IsKeptCell(address) && byte != seed.Cell(address)) v.SetCell(address, byte);
      }
    });
  }
  // Removal takes the lock because the owner file may go first: an opener could then claim the
  // number while this removal is still deleting inside it.
  StationsLock lock(home.home());
  std::error_code ec;
  fs::remove_all(station.StateDir(), ec);
  // An error from saving the settings is the one reported, even if the removal fails as well.
  if (ec && error.empty())
    error = "cannot remove " + station.StateDir().string() + ": " + ec.message();
  return error;
}

std::vector<StationInfo> StationsSharingData(const fs::path& home, const std::string& name) {
  // Every station of a home uses the home's drive map, so all of them work
  // on its data drive.
  std::vector<StationInfo> others;
  for (StationInfo& s : RunningStations(home)) {
    if (s.name != name) others.push_back(std::move(s));
  }
  return others;
}

namespace {

fs::path MarkDir(const fs::path& data) { return data / ".kestrovan-stations"; }

std::string HostName() {
  char host[256] = {};
  // The zeroed buffer and the size less one leave a terminator even when the name is cut short.
  if (::gethostname(host, sizeof host - 1) != 0) return "localhost";
  std::string name = host;
  for (char& c : name) {
    // A '/' would split the mark's file name into a path; "my host" becomes "my_host".
    if (c == '/' || c == '\n' || c == ' ') c = '_';
  }
  return name.empty() ? "localhost" : name;
}

// Host and process id make up the whole name, as in "box-4120", so WithdrawFromData can find the
// mark without reading it.
fs::path MarkFile(const fs::path& data, long owner) {
  return MarkDir(data) / (HostName() + "-" + std::to_string(owner));
}

}  // namespace

void AnnounceOnData(const fs::path& data, const DataStation& station) {
  std::error_code ec;
  // Creates one level only, so a data directory that does not exist is not made by announcing on
  // it.
  fs::create_directory(MarkDir(data), ec);
  if (!fs::is_directory(MarkDir(data), ec)) return;
  WriteFileAtomically(MarkFile(data, station.owner),
                      station.home.string() + "\n" + station.name + "\n" + station.terminal + "\n");
}

void WithdrawFromData(const fs::path& data, long owner) {
  std::error_code ec;
  fs::remove(MarkFile(data, owner), ec);
}

std::vector<DataStation> OtherHomesOnData(const fs::path& data, const fs::path& home) {
  std::vector<DataStation> others;
  const std::string prefix = HostName() + "-";
  std::error_code ec;
  std::error_code same;
  for (fs::directory_iterator it(MarkDir(data), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (file.rfind(prefix, 0) != 0) continue;
    DataStation s;
    char* stop = nullptr;
    s.owner = std::strtol(file.c_str() + prefix.size(), &stop, 10);
    // The rest of the name must be digits only. On host "box", the mark "box-2-77" of host "box-2"
    // passes the prefix test, but strtol stops at the second '-' and it is skipped.
    if (stop == nullptr || *stop != '\0' || s.owner <= 0) continue;
    if (!Alive(s.owner)) {
      // A separate error code, since a failed removal stored in ec would end the loop.
      std::error_code gone;
      fs::remove(it->path(), gone);
      continue;
    }
    std::ifstream in(it->path());
    std::string homeText;
    if (!std::getline(in, homeText) || !std::getline(in, s.name)) continue;
    std::getline(in, s.terminal);
    s.home = homeText;
    // equivalent sees through links and different spellings of one directory; when it fails, as
    // for a home that is gone, the plain path comparison decides.
    if (fs::equivalent(s.home, home, same) || s.home == home) continue;
    others.push_back(std::move(s));
  }
  return others;
}

}  // namespace kp::platform
