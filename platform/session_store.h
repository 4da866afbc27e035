// The session home of the KV service: the shared values and byte cells, the
// drive map, and the emulated interrupt vector 66h with the handler word the
// presence check reads. Each lives in a small file of its own, written
// atomically (temporary file, then rename) under a lock on "session.lock".
//
// A station (one terminal's `kv start`) keeps its own values, cells and
// vector in stations/NAME/ under the home; the drive map and the report
// spool stay the home's. A store opened without a station works on the
// home's own files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/session_values.h"

namespace kp::platform {

// The values, cells and drive map are the service core's; the store keeps
// them in the session home.
using kp::DefaultValues;
using kp::DriveMap;
using kp::SessionValues;
using kp::SharedEntry;

// The four bytes of vector 66h, lowest address first: offset low, offset
// high, segment low, segment high.
using VectorBytes = std::array<std::uint8_t, 4>;

// The entry offset of the service's handler: the vector's offset word and
// the word stored before the entry both hold it when the service is present.
inline constexpr std::uint16_t kHandlerEntry = 0x4B56;
inline constexpr std::uint16_t kHandlerSegment = 0x0C66;

// The default session home: $KV_HOME, else $XDG_STATE_HOME/kestrovan, else
// $HOME/.local/state/kestrovan.
std::filesystem::path DefaultSessionHome();

// Writes `content` to `path` through a temporary file in the same directory
// and a rename, so readers see the old file or the new one, never a torn
// one. Returns an error text, empty on success.
std::string WriteFileAtomically(const std::filesystem::path& path, const std::string& content);


// The text forms of the files, exposed for tests.
std::string FormatValues(const SessionValues& values);
// Empty when the text is not a complete session file.
std::optional<SessionValues> ParseValues(const std::string& text);
std::string FormatDrives(const DriveMap& map);
std::optional<DriveMap> ParseDrives(const std::string& text);

class SessionStore {
 public:
  explicit SessionStore(std::filesystem::path home, std::string station = {});

  const std::filesystem::path& home() const { return home_; }
  const std::string& station() const { return station_; }
  // Where the values, cells and vector live: the station's folder or the home.
  std::filesystem::path StateDir() const;
  std::filesystem::path ValuesFile() const { return StateDir() / "session"; }
  std::filesystem::path DrivesFile() const { return home_ / "drives"; }
  std::filesystem::path VectorFile() const { return StateDir() / "vector"; }
  std::filesystem::path HandlerFile() const { return StateDir() / "handler"; }
  std::filesystem::path LockFile() const { return StateDir() / "session.lock"; }
  std::filesystem::path ReportSpool() const { return home_ / "reports"; }
  // Notes other stations left for this one, shown at its next screen.
  std::filesystem::path NotesFile() const { return StateDir() / "notes"; }

  // Whether a session was ever set up here (the values file exists).
  bool Exists() const;
  // Creates the home and the report spool. Returns an error text.
  std::string CreateHome();

  // The values, re-read when the file changed since the last read. A damaged
  // file is kept aside as "session.damaged" and a fresh default session
  // takes its place; notice() then says so.
  const SessionValues& Values();
  // Read, change and write back under the lock. Returns an error text.
  std::string UpdateValues(const std::function<void(SessionValues&)>& change);

  DriveMap Drives();
  std::string WriteDrives(const DriveMap& map);

  VectorBytes ReadVector() const;
  std::string WriteVector(const VectorBytes& bytes);
  // The handler's segment and the word before its entry, as registered.
  std::optional<std::array<std::uint16_t, 2>> ReadHandler() const;
  // Registers the handler and points the vector at it.
  std::string Register();
  // The presence check: vector offset and handler word both hold
  // kHandlerEntry, and the vector's segment is the handler's.
  bool Present() const;

  // A message for the user about something found while loading (a damaged
  // file replaced) or a note another station left; cleared by TakeNotice.
  std::string TakeNotice();
  // Leaves a note for the user of this store's station.
  void AddNote(const std::string& text);

 private:
  struct Stamp {
    long long inode = -1;
    long long size = -1;
    long long mtimeNs = -1;
    bool operator==(const Stamp&) const = default;
  };
  Stamp StampOf(const std::filesystem::path& path) const;
  // Loads the values file; the caller holds the lock.
  void LoadLocked();

  std::filesystem::path home_;
  std::string station_;
  SessionValues values_;
  Stamp loaded_;
  bool haveValues_ = false;
  std::string notice_;
};

}  // namespace kp::platform
