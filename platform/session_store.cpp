/*
 * Keeps the session's state in small files, so that separate processes can share it. The Format
 * and Parse functions turn values, cells and drives into line-based text and back, and a parser
 * refuses the whole text rather than return part of it. SessionStore holds one copy of the values
 * in memory, with the stamp of the file it came from, and reads the file again when the stamp
 * differs. Changes to the values go through UpdateValues, which reads, changes and writes under
 * one exclusive lock. The vector and handler files are four raw bytes apiece; Register writes the
 * pair and Present compares them.
 */
#include "platform/session_store.h"

#include "core/file_layer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/basic_forms.h"
#include "core/service.h"

namespace kp::platform {

namespace fs = std::filesystem;

// --- values -------------------------------------------------------------------

fs::path DefaultSessionHome() {
  // An empty variable counts as unset, here and for HOME below.
  if (const char* home = std::getenv("KV_HOME"); home != nullptr && *home != '\0') return home;
  // A relative XDG_STATE_HOME is passed over, since it would name a different home in every
  // working directory.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
    return fs::path(state) / "kestrovan";
  }
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr && *home != '\0' ? home : "/tmp") / ".local" / "state" /
         "kestrovan";
}

std::string WriteFileAtomically(const fs::path& path, const std::string& content) {
  // The file layer's replace; its failure is this function's answer, never
  // a question to the program whose service call this is.
  const FileErrorScope noHandler(nullptr);
  try {
    ReplaceFile(path, std::string_view(content));
    return {};
  } catch (const FileError& e) {
    return e.what();
  }
}

// --- text forms -------------------------------------------------------------------

namespace {

// The parsers compare the first line with these exactly, so changing one makes files already
// written unreadable.
constexpr const char* kValuesMagic = "kestrovan-session 1";
constexpr const char* kDrivesMagic = "kestrovan-drives 1";

// Control bytes become hex escapes, so a text with a line break still fills one line: byte 0A is
// written as \x0A. Without that the line-based parser would split the entry.
std::string Escape(std::string_view text) {
  std::string out = "\"";
  // The bytes are read as unsigned because a negative char would be widened for %02X, turning E1
  // into FFFFFFE1.
  for (unsigned char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes Escape and is strict about it: a bare quote inside, a backslash at the end or an unknown
// escape gives no result, which makes ParseValues refuse the file.
std::optional<std::string> Unescape(std::string_view quoted) {
  // The length test keeps a single quote character from passing as both the opening and the
  // closing one.
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  quoted = quoted.substr(1, quoted.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    char c = quoted[i];
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= quoted.size()) return std::nullopt;
    if (quoted[i] == '\\' || quoted[i] == '"') {
      out += quoted[i];
    } else if (quoted[i] == 'x' && i + 2 < quoted.size() && HexDigit(quoted[i + 1]) >= 0 &&
               HexDigit(quoted[i + 2]) >= 0) {
      // For \x41 this is 4 * 16 + 1 = 65, the letter A; the loop's own step then passes the second
      // digit.
      out += static_cast<char>(HexDigit(quoted[i + 1]) * 16 + HexDigit(quoted[i + 2]));
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// A whole decimal integer in [lo, hi].
std::optional<long> Integer(const std::string& word, long lo, long hi) {
  // strtol would turn an empty word into 0 without an error, so a missing field must be caught
  // here.
  if (word.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(word.c_str(), &end, 10);
  // errno catches a number too large for long, and the end pointer catches trailing characters, as
  // in 12x.
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return std::nullopt;
  return v;
}

// A final newline adds no empty line, and a last line without one is still returned, so the result
// does not show whether the text ended in a newline.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::string FormatValues(const SessionValues& values) {
  std::string out = std::string(kValuesMagic) + "\n";
  for (const auto& [n, entry] : values.values) {
    out += "value " + std::to_string(n) + " " + std::to_string(entry.number) + " " +
           Escape(entry.text) + "\n";
  }
  for (const auto& [address, byte] : values.cells) {
    out += "cell " + std::to_string(address) + " " + std::to_string(byte) + "\n";
  }
  // Two values and one cell give "end 3"; ParseValues checks this number against the entry lines
  // it read.
  out += "end " + std::to_string(values.values.size() + values.cells.size()) + "\n";
  return out;
}

std::optional<SessionValues> ParseValues(const std::string& text) {
  std::vector<std::string> lines = Lines(text);
  // The test for no lines comes first because back() must not be called on an empty string. The
  // newline test refuses a file that lost its very last byte.
  if (lines.empty() || lines.front() != kValuesMagic || text.back() != '\n') return std::nullopt;
  SessionValues v;
  std::size_t entries = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::istringstream in(line);
    std::string kind, a, b;
    in >> kind >> a;
    if (kind == "end") {
      auto count = Integer(a, 0, 1L << 30);
      // The count and the position of "end" show the file is whole.
      if (!count || static_cast<std::size_t>(*count) != entries || i + 1 != lines.size())
        return std::nullopt;
      return v;
    }
    in >> b;
    if (kind == "value") {
      auto n = Integer(a, -32768, 32767);
      auto number = Integer(b, -32768, 32767);
      // The text is taken from the line itself, not from the stream, because it may hold spaces at
      // which >> would stop.
      std::size_t quote = line.find('"');
      if (!n || !number || quote == std::string::npos) return std::nullopt;
      auto t = Unescape(std::string_view(line).substr(quote));
      if (!t) return std::nullopt;
      v.Set(static_cast<int>(*n), *t, static_cast<int>(*number));
    } else if (kind == "cell") {
      auto address = Integer(a, 0, 65535);
      auto byte = Integer(b, 0, 255);
      std::string rest;
      // A further word after the byte makes the line invalid.
      if (!address || !byte || (in >> rest)) return std::nullopt;
      v.SetCell(static_cast<int>(*address), static_cast<int>(*byte));
    } else {
      // A blank line ends up here too, with an empty kind.
      return std::nullopt;
    }
    ++entries;
  }
  return std::nullopt;  // no "end": cut short
}

std::string FormatDrives(const DriveMap& map) {
  std::string out = std::string(kDrivesMagic) + "\n";
  out += std::string("data ") + map.dataDrive + "\n";
  out += std::string("programs ") + map.programDrive + "\n";
  // The directory comes last and unquoted; ParseDrives takes the rest of the line, so spaces in it
  // survive.
  for (const auto& [letter, dir] : map.drives)
    out += std::string("drive ") + letter + " " + dir.string() + "\n";
  out += "end\n";
  return out;
}

// A map without a "data" or "programs" line is accepted and keeps DriveMap's default for it. The
// "end" line is required and must be the last.
std::optional<DriveMap> ParseDrives(const std::string& text) {
  std::vector<std::string> lines = Lines(text);
  if (lines.empty() || lines.front() != kDrivesMagic) return std::nullopt;
  DriveMap map;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == "end") return i + 1 == lines.size() ? std::optional<DriveMap>(map) : std::nullopt;
    // Gives the drive letter at a position, or 0 when the line is too short or the character is
    // outside A to J, so the result also serves as the test.
    auto letterAt = [&](std::size_t pos) -> char {
      if (line.size() <= pos) return 0;
      const char c = line[pos];
      return (c >= 'A' && c <= 'J') ? c : '\0';
    };
    if (line.rfind("data ", 0) == 0 && line.size() == 6 && letterAt(5)) {
      map.dataDrive = line[5];
    } else if (line.rfind("programs ", 0) == 0 && line.size() == 10 && letterAt(9)) {
      map.programDrive = line[9];
    } else if (line.rfind("drive ", 0) == 0 && line.size() > 8 && letterAt(6) && line[7] == ' ') {
      // In "drive C /srv/kv" the letter is at 6, the space at 7 and the path starts at 8; a size
      // above 8 means the path is not empty.
      map.drives[line[6]] = line.substr(8);
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// --- the store ----------------------------------------------------------------------

namespace {

// flock on the session's lock file for the life of the object.
class HomeLock {
 public:
  HomeLock(const fs::path& path, bool exclusive) {
    // Without O_CLOEXEC a program started meanwhile would inherit the descriptor and could hold
    // the lock after this object is gone.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // flock needs no write access, so a lock file that can only be read still serves.
    if (fd_ < 0) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0) {
      // A signal can interrupt the wait, which is then taken up again.
      while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    }
  }
  ~HomeLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  // A copy would close the same descriptor a second time and could drop the lock early.
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;

 private:
  int fd_ = -1;
};

// No result means the file could not be opened or read; an empty file gives an empty string, which
// the parsers refuse.
std::optional<std::string> ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

// The low byte comes first: 56 4B gives 0x4B56.
std::uint16_t Word(const VectorBytes& b, int at) {
  return static_cast<std::uint16_t>(b[static_cast<std::size_t>(at)] |
                                    (b[static_cast<std::size_t>(at) + 1] << 8));
}

}  // namespace

SessionStore::SessionStore(fs::path home, std::string station)
    : home_(std::move(home)), station_(std::move(station)) {}

fs::path SessionStore::StateDir() const {
  return station_.empty() ? home_ : home_ / "stations" / station_;
}

bool SessionStore::Exists() const {
  std::error_code ec;
  return fs::is_regular_file(ValuesFile(), ec);
}

std::string SessionStore::CreateHome() {
  std::error_code ec;
  fs::create_directories(home_, ec);
  if (ec) return "cannot create " + home_.string() + ": " + ec.message();
  // Directories that already exist are no error, so CreateHome can be repeated. A station's own
  // folder comes last, so finding it in UpdateValues means that the steps before it were done.
  fs::create_directories(ReportSpool(), ec);
  if (ec) return "cannot create " + ReportSpool().string() + ": " + ec.message();
  fs::create_directories(StateDir(), ec);
  if (ec) return "cannot create " + StateDir().string() + ": " + ec.message();
  return {};
}

// A missing file gives the default stamp of -1 values, so a file's appearing or vanishing counts
// as a change. The inode helps to tell a file replaced by rename from the old one even when size
// and time agree.
SessionStore::Stamp SessionStore::StampOf(const fs::path& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {static_cast<long long>(st.st_ino), static_cast<long long>(st.st_size),
          static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

void SessionStore::LoadLocked() {
  // The stamp is taken before the reading: if the file changed in between, the old stamp would
  // cause another read, not hide the change.
  const Stamp stamp = StampOf(ValuesFile());
  if (haveValues_ && stamp == loaded_) return;
  haveValues_ = true;
  loaded_ = stamp;
  std::optional<std::string> text = ReadWhole(ValuesFile());
  if (!text) {
    values_ = DefaultValues();
    return;
  }
  if (std::optional<SessionValues> parsed = ParseValues(*text)) {
    values_ = std::move(*parsed);
    return;
  }
  // Keep the damaged file for inspection; go on with a fresh session.
  const fs::path aside = home_ / "session.damaged";
  std::error_code ec;
  fs::rename(ValuesFile(), aside, ec);
  values_ = DefaultValues();
  // The session was set up (its file exists): the fresh one may run.
  values_.Set(kValRunFlag, "66", kRunFlagValue);
  notice_ = "The session file " + ValuesFile().string() + " was damaged; it is kept as " +
            aside.string() + " and a fresh session was started. Check the client and date.";
  // The fresh session is written only after the damaged file has been moved away; otherwise it
  // would overwrite the one copy there is. The new stamp spares the next call a second read.
  if (!ec) {
    WriteFileAtomically(ValuesFile(), FormatValues(values_));
    loaded_ = StampOf(ValuesFile());
  }
}

const SessionValues& SessionStore::Values() {
  // With no file and nothing loaded, the defaults are given without taking the lock, because
  // opening the lock file could create it. The stamp stays that of a missing file, so a session
  // set up later is noticed.
  if (!Exists() && !haveValues_) {
    values_ = DefaultValues();
    haveValues_ = true;
    return values_;
  }
  // This check is made without the lock, so an unchanged file costs little; LoadLocked repeats it
  // once the lock is held.
  if (!haveValues_ || StampOf(ValuesFile()) != loaded_) {
    // Exclusive: a damaged file is replaced while loading.
    HomeLock lock(LockFile(), true);
    LoadLocked();
  }
  return values_;
}

std::string SessionStore::UpdateValues(const std::function<void(SessionValues&)>& change) {
  std::error_code ec;
  if (!fs::is_directory(StateDir(), ec)) {
    if (std::string error = CreateHome(); !error.empty()) return error;
  }
  HomeLock lock(LockFile(), true);
  // Reading again under the lock that also covers the write keeps a change another process has
  // just made. The callback must not call UpdateValues or AddNote on this store: they open the
  // lock file anew and would wait for the lock held here.
  LoadLocked();
  change(values_);
  std::string error = WriteFileAtomically(ValuesFile(), FormatValues(values_));
  loaded_ = StampOf(ValuesFile());
  return error;
}

DriveMap SessionStore::Drives() {
  // The drive map belongs to the home, so its lock is the home's even for a station; LockFile()
  // would give stations different locks. Readers share it, while WriteDrives takes it alone.
  HomeLock lock(home_ / "session.lock", false);
  std::optional<std::string> text = ReadWhole(DrivesFile());
  if (!text) return {};
  if (std::optional<DriveMap> map = ParseDrives(*text)) return *map;
  notice_ = "The drive map " + DrivesFile().string() +
            " is damaged; run \"kv setup\" to set the drives again.";
  return {};
}

std::string SessionStore::WriteDrives(const DriveMap& map) {
  HomeLock lock(home_ / "session.lock", true);
  return WriteFileAtomically(DrivesFile(), FormatDrives(map));
}

VectorBytes SessionStore::ReadVector() const {
  VectorBytes bytes{};
  std::optional<std::string> text = ReadWhole(VectorFile());
  // A missing file or one of the wrong size reads as four zero bytes, which Present does not
  // accept.
  if (!text || text->size() != 4) return bytes;
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>((*text)[i]);
  return bytes;
}

std::string SessionStore::WriteVector(const VectorBytes& bytes) {
  return WriteFileAtomically(VectorFile(), std::string(bytes.begin(), bytes.end()));
}

std::optional<std::array<std::uint16_t, 2>> SessionStore::ReadHandler() const {
  std::optional<std::string> text = ReadWhole(HandlerFile());
  if (!text || text->size() != 4) return std::nullopt;
  VectorBytes b{};
  for (std::size_t i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>((*text)[i]);
  return std::array<std::uint16_t, 2>{Word(b, 0), Word(b, 2)};
}

std::string SessionStore::Register() {
  // The two files order their words differently: the handler file holds 66 0C 56 4B, segment
  // first, and the vector 56 4B 66 0C, offset first.
  const VectorBytes handler = {kHandlerSegment & 0xFF, kHandlerSegment >> 8, kHandlerEntry & 0xFF,
                               kHandlerEntry >> 8};
  // The handler goes first, so a failed write here leaves the vector as it was.
  if (std::string error =
          WriteFileAtomically(HandlerFile(), std::string(handler.begin(), handler.end()));
      !error.empty()) {
    return error;
  }
  return WriteVector(
      {kHandlerEntry & 0xFF, kHandlerEntry >> 8, kHandlerSegment & 0xFF, kHandlerSegment >> 8});
}

bool SessionStore::Present() const {
  const VectorBytes vector = ReadVector();
  const auto handler = ReadHandler();
  if (!handler) return false;
  return Word(vector, 0) == kHandlerEntry && Word(vector, 2) == (*handler)[0] &&
         (*handler)[1] == kHandlerEntry;
}

std::string SessionStore::TakeNotice() {
  std::string n = std::move(notice_);
  // A moved-from string has no guaranteed content, so it is cleared to keep the notice from
  // showing twice.
  notice_.clear();
  if (station_.empty()) return n;
  // A stat per screen: the notes file exists only while a note waits.
  std::error_code ec;
  if (!fs::exists(NotesFile(), ec)) return n;
  // The lock covers both reading and removal; without it a note added between the two would be
  // deleted unread.
  HomeLock lock(LockFile(), true);
  if (std::optional<std::string> notes = ReadWhole(NotesFile())) {
    while (!notes->empty() && notes->back() == '\n') notes->pop_back();
    // The newlines at the end are gone by now, so two notes "a" and "b" come out as "a|b".
    for (char& c : *notes) {
      if (c == '\n') c = '|';
    }
    if (!notes->empty()) n = n.empty() ? *notes : n + "||" + *notes;
  }
  fs::remove(NotesFile(), ec);
  return n;
}

void SessionStore::AddNote(const std::string& text) {
  std::error_code ec;
  // A station without a folder gets no note, and none is created for it.
  if (!fs::is_directory(StateDir(), ec)) return;
  HomeLock lock(LockFile(), true);
  // The file is rewritten whole with the new note at its end; the lock keeps two senders from
  // starting from the same old text and losing a note.
  std::string notes = ReadWhole(NotesFile()).value_or("");
  WriteFileAtomically(NotesFile(), notes + text + "\n");
}

}  // namespace kp::platform
