// kv: sets up the KV session of this user, shows it, and starts the suite.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/basic_forms.h"
#include "core/command_line.h"
#include "core/paths.h"
#include "core/service.h"
#include "core/text.h"
#include "platform/kv_run.h"
#include "platform/report_paper.h"
#include "platform/session_store.h"
#include "platform/stations.h"

namespace fs = std::filesystem;
using kp::platform::DriveMap;
using kp::platform::SessionStore;
using kp::platform::SessionValues;

namespace {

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
)" "%RUN%" R"(
The session home is --home DIR, else $KV_HOME, else
$XDG_STATE_HOME/kestrovan (default ~/.local/state/kestrovan). Reports written
to a text file go to its reports/ folder.

Exit status: 0 done, 1 an error, 2 wrong usage; kv start ends with the
status of the station's last program.
)";

struct Failure {
  std::string message;
  bool usage = true;  // wrong usage (exit 2), else an error (exit 1)
};

// A wrong option or value.
[[noreturn]] void Fail(const std::string& message) { throw Failure{message, true}; }
// Something in the way of a correct command: no session, a file not written.
[[noreturn]] void Error(const std::string& message) { throw Failure{message, false}; }

int Number(const std::string& text, int lo, int hi, const std::string& what) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || errno != 0 || *end != '\0' || v < lo || v > hi) {
    Fail(what + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ": \"" + text + "\"");
  }
  return static_cast<int>(v);
}

bool Digits(const std::string& s, std::size_t at, std::size_t count) {
  if (s.size() < at + count) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

void CheckDate(const std::string& date) {
  if (date.size() != 8 || date[2] != '/' || date[5] != '/' || !Digits(date, 0, 2) || !Digits(date, 3, 2) ||
      !Digits(date, 6, 2)) {
    Fail("the date must have the form MM/DD/YY: \"" + date + "\"");
  }
  int month = std::stoi(date.substr(0, 2));
  int day = std::stoi(date.substr(3, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) Fail("no such date: \"" + date + "\"");
}

void CheckPeriod(const std::string& period) {
  if (period.size() != 4 || !Digits(period, 0, 4)) Fail("the period must be four digits MMYY: \"" + period + "\"");
  int month = std::stoi(period.substr(0, 2));
  if (month < 1 || month > 12) Fail("the period's month must be 01 to 12: \"" + period + "\"");
}

std::string ClientCode(const std::string& code) {
  std::string c = kp::text::Upper(code);
  if (c.empty() || c.size() > 2) Fail("a client code has 1 or 2 characters: \"" + code + "\"");
  for (char ch : c) {
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) {
      Fail("a client code holds letters and digits only: \"" + code + "\"");
    }
  }
  return c;
}

fs::path Directory(const std::string& dir, bool create, const std::string& what) {
  if (dir.empty()) Fail(what + " needs a directory");
  if (dir.find('\n') != std::string::npos) Fail(what + ": a directory name cannot hold a line break");
  std::error_code ec;
  fs::path p = fs::absolute(dir, ec);
  if (ec) Fail(what + ": " + ec.message());
  if (!fs::is_directory(p, ec)) {
    if (!create) Error(what + ": " + p.string() + " is not a directory");
    fs::create_directories(p, ec);
    if (ec) Error(what + ": cannot create " + p.string() + ": " + ec.message());
    std::cout << "Created " << p.string() << "\n";
  }
  return fs::weakly_canonical(p, ec);
}

struct Args {
  std::vector<std::string> words;
  std::size_t at = 0;
  bool More() const { return at < words.size(); }
  const std::string& Next() { return words[at++]; }
  std::string Value(const std::string& option) {
    if (!More()) Fail(option + " needs a value");
    return Next();
  }
};

fs::path HomeFrom(const std::optional<std::string>& home) {
  if (home) {
    std::error_code ec;
    fs::path p = fs::absolute(*home, ec);
    if (ec || home->empty()) Fail("--home needs a directory");
    return p;
  }
  return kp::platform::DefaultSessionHome();
}

void Check(const std::string& error) {
  if (!error.empty()) Error(error);
}

// The program drive of a first setup: the folder kv itself was started
// from when the programs lie beside it (a build folder), else the program
// folder of the installed layout, found from kv's place.
fs::path OwnDirectory() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) Error("cannot tell where kv is installed; give --programs DIR");
  const fs::path own = self.parent_path();
#ifdef KP_PROGRAMS_FROM_BIN
  const fs::path installed = (own / KP_PROGRAMS_FROM_BIN).lexically_normal();
  if (!fs::exists(own / "menu") && fs::exists(installed / "menu")) return installed;
#endif
  return own;
}

// The data folder of a first setup: $KP_DATA_DIR, else
// $XDG_DATA_HOME/kestrovan/data, else ~/.local/share/kestrovan/data.
fs::path DefaultDataDirectory() {
  if (const char* dir = std::getenv("KP_DATA_DIR"); dir != nullptr && *dir != '\0') return dir;
  if (const char* share = std::getenv("XDG_DATA_HOME"); share != nullptr && *share == '/') {
    return fs::path(share) / "kestrovan" / "data";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') Error("no home directory to put the data folder in; give --data DIR");
  return fs::path(home) / ".local" / "share" / "kestrovan" / "data";
}

const char* kColourNames[16] = {"black", "blue",        "green",     "cyan",        "red",        "magenta",
                                "brown", "white",       "grey",      "light blue",  "light green", "light cyan",
                                "light red", "light magenta", "yellow", "bright white"};

void ListStations(const fs::path& home) {
  const std::vector<kp::platform::StationInfo> stations = kp::platform::RunningStations(home);
  if (stations.empty()) {
    std::cout << "Stations:      none running\n";
    return;
  }
  std::cout << "Stations:\n";
  for (const kp::platform::StationInfo& s : stations) {
    const std::string client = s.values.Value(kp::kValClientCode).text;
    const std::string program = s.values.Value(kp::kValProgramName).text;
    std::cout << "  " << s.name << ": " << (s.terminal.empty() ? "no terminal" : s.terminal) << ", pid " << s.owner
              << ", " << (program.empty() ? "starting" : program) << ", client "
              << (client.empty() ? "(none)" : client) << ", date " << s.values.Value(kp::kValStatementDate).text
              << (s.values.Value(kp::kValRunFlag).number == kp::kRunFlagValue ? "" : ", stopped") << "\n";
  }
}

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
  std::snprintf(vector, sizeof vector, "%02X%02X:%02X%02X", v[3], v[2], v[1], v[0]);
  std::cout << "KV interrupt:  " << (store.Present() ? "present" : "not present") << " (vector " << vector
            << ")\n";
  std::cout << "Run flag:      " << (values.Value(kp::kValRunFlag).number == kp::kRunFlagValue ? "set" : "not set")
            << "\n";
  std::cout << "Drives:\n";
  for (const auto& [letter, dir] : drives.drives) {
    std::cout << "  " << letter << ": " << dir.string();
    if (letter == drives.dataDrive) std::cout << "   (data)";
    if (letter == drives.programDrive) std::cout << "   (programs)";
    std::cout << "\n";
  }
  auto text = [&](int n) { return values.Value(n).text; };
  std::cout << "Client:        " << (text(kp::kValClientCode).empty() ? "(none)" : text(kp::kValClientCode)) << "\n";
  std::cout << "Company:       " << text(kp::kValCompanyName) << "\n";
  std::cout << "Date:          " << text(kp::kValStatementDate) << "\n";
  std::cout << "Period:        " << text(kp::kValPeriodSettings).substr(0, 4) << "\n";
  std::cout << "Program menu:  " << text(kp::kValMenuProgram) << "\n";
  std::cout << "Report margin: " << values.Value(kp::kValReportMargin).number << "\n";
  const int fg = values.Cell(kp::kCellNormalFg), bg = values.Cell(kp::kCellNormalBg),
            hi = values.Cell(kp::kCellHighlightFg);
  std::cout << "Colours:       " << fg << "," << bg << "," << hi << " (" << kColourNames[fg & 15] << " on "
            << kColourNames[bg & 15] << ", highlight " << kColourNames[hi & 15] << ")\n";
  std::cout << "Multi-user:    " << (values.Value(kp::kValMultiUser).number > 0 ? "on" : "off") << "\n";
  std::string fixed;
  if (values.Cell(kp::kCellFixedClientFlag) == 1) {
    fixed += static_cast<char>(values.Cell(kp::kCellFixedClient1));
    fixed += static_cast<char>(values.Cell(kp::kCellFixedClient2));
    fixed = std::string(kp::text::TrimRight(fixed, std::string_view(" \0", 2)));
  }
  std::cout << "Fixed client:  " << (fixed.empty() ? "off" : fixed) << "\n";
  std::cout << "Report spool:  " << store.ReportSpool().string() << "\n";
  std::cout << "PDF paper:     " << (kp::platform::ReadPaper(store.home()) == kp::platform::Paper::kA4 ? "A4" : "Letter")
            << "\n";
  ListStations(store.home());
  if (std::string notice = store.TakeNotice(); !notice.empty()) std::cout << "Note: " << notice << "\n";
  return 0;
}

int Setup(Args& args) {
  std::optional<std::string> home, data, programs, margin, colours, multi, fixedClient, client, company, date,
      period, paper;
  std::vector<std::pair<char, std::string>> extraDrives;
  while (args.More()) {
    const std::string option = args.Next();
    if (option == "--home") home = args.Value(option);
    else if (option == "--data") data = args.Value(option);
    else if (option == "--programs") programs = args.Value(option);
    else if (option == "--drive") {
      std::string drive = args.Value(option);
      if (drive.size() < 3 || drive[1] != '=') Fail("--drive takes X=DIR: \"" + drive + "\"");
      char letter = kp::text::Upper(drive.substr(0, 1))[0];
      if (letter < 'A' || letter > 'J') Fail("drive letters run from A to J: \"" + drive + "\"");
      extraDrives.emplace_back(letter, drive.substr(2));
    } else if (option == "--margin") margin = args.Value(option);
    else if (option == "--colours" || option == "--colors") colours = args.Value(option);
    else if (option == "--multi-user") multi = args.Value(option);
    else if (option == "--fixed-client") fixedClient = args.Value(option);
    else if (option == "--client") client = args.Value(option);
    else if (option == "--company") company = args.Value(option);
    else if (option == "--date") date = args.Value(option);
    else if (option == "--period") period = args.Value(option);
    else if (option == "--paper") paper = args.Value(option);
    else Fail("unknown option \"" + option + "\"");
  }

  SessionStore store(HomeFrom(home));
  const bool fresh = !store.Exists();
  DriveMap drives = store.Drives();
  if (data) drives.drives['A'] = Directory(*data, true, "--data");
  if (programs) drives.drives['B'] = Directory(*programs, false, "--programs");
  // A first setup needs no options: the default data folder, kv's own folder.
  if (!drives.drives.count(drives.dataDrive)) {
    drives.drives[drives.dataDrive] = Directory(DefaultDataDirectory().string(), true, "the data folder");
  }
  if (!drives.drives.count(drives.programDrive)) {
    drives.drives[drives.programDrive] = Directory(OwnDirectory().string(), false, "the program folder");
  }
  for (const auto& [letter, dir] : extraDrives) {
    drives.drives[letter] = Directory(dir, false, std::string("--drive ") + letter);
  }

  int marginValue = -1, multiValue = -1;
  int colour[3] = {-1, -1, -1};
  if (margin) marginValue = Number(*margin, 0, 60, "--margin");
  if (colours) {
    std::string rest = *colours;
    for (int i = 0; i < 3; ++i) {
      std::size_t comma = rest.find(',');
      if ((i < 2) == (comma == std::string::npos)) Fail("--colours takes three numbers FG,BG,HI");
      colour[i] = Number(rest.substr(0, comma), 0, 15, "a colour");
      rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    if (colour[0] == colour[1]) Fail("--colours: the foreground must differ from the background");
  }
  if (multi) {
    if (*multi != "on" && *multi != "off") Fail("--multi-user takes on or off");
    multiValue = *multi == "on" ? 1 : 0;
  }
  std::optional<std::string> fixedCode;
  if (fixedClient && *fixedClient != "off") fixedCode = ClientCode(*fixedClient);
  if (client) client = ClientCode(*client);
  if (company && company->size() > 60) Fail("--company: at most 60 characters");
  if (date) CheckDate(*date);
  if (period) CheckPeriod(*period);
  std::optional<kp::platform::Paper> paperSize;
  if (paper) {
    paperSize = kp::platform::ParsePaper(*paper);
    if (!paperSize) Fail("--paper takes letter or a4: \"" + *paper + "\"");
  }

  Check(store.CreateHome());
  Check(store.WriteDrives(drives));
  if (paperSize) Check(kp::platform::WritePaper(store.home(), *paperSize));
  Check(store.UpdateValues([&](SessionValues& v) {
    if (fresh) v = kp::platform::DefaultValues();
    v.Set(kp::kValRunFlag, "66", kp::kRunFlagValue);
    if (marginValue >= 0) v.SetText(kp::kValReportMargin, std::to_string(marginValue));
    if (colour[0] >= 0) {
      v.SetCell(kp::kCellNormalFg, colour[0]);
      v.SetCell(kp::kCellNormalBg, colour[1]);
      v.SetCell(kp::kCellHighlightFg, colour[2]);
    }
    if (multiValue == 1) v.Set(kp::kValMultiUser, "N", 28);
    if (multiValue == 0) v.Set(kp::kValMultiUser, "", 0);
    if (fixedClient) {
      v.SetCell(kp::kCellFixedClientFlag, fixedCode ? 1 : 0);
      const std::string code = fixedCode ? *fixedCode + " " : "  ";
      v.SetCell(kp::kCellFixedClient1, static_cast<unsigned char>(code[0]));
      v.SetCell(kp::kCellFixedClient2, static_cast<unsigned char>(code[1]));
      if (fixedCode) v.Set(kp::kValClientCode, *fixedCode, 0);
    }
    if (client) v.Set(kp::kValClientCode, *client, 0);
    if (company) v.Set(kp::kValCompanyName, *company, 0);
    if (date) {
      v.SetText(kp::kValStatementDate, *date);
      if (!period) period = date->substr(0, 2) + date->substr(6, 2);
    }
    if (period) {
      std::string settings = v.Value(kp::kValPeriodSettings).text;
      if (settings.size() < 4) settings.resize(4, ' ');
      settings.replace(0, 4, *period);
      v.SetText(kp::kValPeriodSettings, settings);
    }
  }));
  Check(store.Register());
  if (std::string notice = store.TakeNotice(); !notice.empty()) std::cerr << "kv: " << notice << "\n";
  std::cout << (fresh ? "Session set up.\n" : "Session updated.\n");
  return Status(store);
}

pid_t startedProgram = 0;

// A hang-up or termination of kv reaches the station's program, which ends
// and lets kv close the station.
void PassOn(int signal) {
  if (startedProgram > 0) ::kill(startedProgram, signal);
}

std::string TerminalName() {
  const char* tty = ::ttyname(STDIN_FILENO);
  if (tty == nullptr) return {};
  std::string name = tty;
  if (name.rfind("/dev/", 0) == 0) name = name.substr(5);
  for (char& c : name) {
    if (c == '\n' || c == ' ') c = '_';
  }
  return name;
}

std::string Terminal(const kp::platform::StationInfo& s) { return s.terminal.empty() ? "" : " (" + s.terminal + ")"; }

// In single-user mode both stations hear of each other at their next screen:
// the other stations of this home and those of other homes on the data drive.
void TellSharingStations(const fs::path& home, const fs::path& data, const std::string& name,
                         const SessionValues& seed, const std::string& terminal) {
  if (seed.Value(kp::kValMultiUser).number > 0) return;
  struct Other {
    fs::path home;
    std::string name, label;
  };
  std::vector<Other> others;
  for (const kp::platform::StationInfo& s : kp::platform::StationsSharingData(home, name)) {
    others.push_back({home, s.name, s.name + Terminal(s)});
  }
  for (const kp::platform::DataStation& s : kp::platform::OtherHomesOnData(data, home)) {
    others.push_back({s.home, s.name,
                      s.name + (s.terminal.empty() ? "" : " (" + s.terminal + ")") + " of " + s.home.string()});
  }
  if (others.empty()) return;
  const std::string advice =
      "|In single-user mode two stations must not work on the same|client at once. To share the data drive, turn "
      "on multi-user|mode (kv setup --multi-user on): files are then opened|shared and records locked.";
  std::string list;
  for (const Other& o : others) {
    list += (list.empty() ? "" : ", ") + o.label;
    const std::string from = o.home == home ? "" : " of " + home.string();
    SessionStore(o.home, o.name)
        .AddNote("Station " + name + (terminal.empty() ? "" : " (" + terminal + ")") + from +
                 " has started on this session's data drive." + advice);
  }
  SessionStore(home, name).AddNote(std::string(others.size() == 1 ? "Station " : "Stations ") + list +
                                   (others.size() == 1 ? " is" : " are") + " also running on this data drive." +
                                   advice);
}

int Start(Args& args) {
  std::optional<std::string> home;
  std::string program = "menu";
  bool named = false;
  while (args.More()) {
    const std::string word = args.Next();
    if (word == "--home") {
      home = args.Value(word);
    } else if (!word.empty() && word[0] == '-') {
      Fail("unknown option \"" + word + "\"");
    } else if (named) {
      Fail("kv start takes one program name");
    } else {
      program = word;
      named = true;
    }
  }
  const std::string lower = kp::text::Lower(program);
  if (!kp::IsPlainFileName(lower)) Fail("not a program name: \"" + program + "\"");

  SessionStore store(HomeFrom(home));
  if (!store.Exists()) Error("no session at " + store.home().string() + "; run \"kv setup\" first");
  const DriveMap drives = store.Drives();
  std::optional<fs::path> dir = drives.Directory(std::string(1, drives.programDrive));
  if (!dir) Error("the program drive is not set; run \"kv setup --programs DIR\"");
  std::optional<fs::path> path = kp::ResolveInDirectory(*dir, lower);
  if (!path || ::access(path->c_str(), X_OK) != 0) {
    Error("no program \"" + lower + "\" in " + dir->string());
  }
  if (std::string notice = store.TakeNotice(); !notice.empty()) std::cerr << "kv: " << notice << "\n";

  const std::string terminal = TerminalName();
  kp::platform::OpenedStation station = kp::platform::OpenStation(store, ::getpid(), terminal);
  Check(station.error);
  const fs::path data = drives.Directory("").value_or(fs::path());
  if (!data.empty()) kp::platform::AnnounceOnData(data, {store.home(), station.name, terminal, ::getpid()});
  TellSharingStations(store.home(), data, station.name, station.seed, terminal);

  std::cout.flush();
  const pid_t child = ::fork();
  if (child < 0) {
    const std::string error = std::strerror(errno);
    if (!data.empty()) kp::platform::WithdrawFromData(data, ::getpid());
    kp::platform::CloseStation(store, station.name, station.seed);
    Error("cannot start " + path->string() + ": " + error);
  }
  if (child == 0) {
    ::setenv("KV_HOME", store.home().c_str(), 1);
    ::setenv(kp::platform::kStationVariable, station.name.c_str(), 1);
    std::string argv0 = lower;
    char* argv[] = {argv0.data(), nullptr};
    ::execv(path->c_str(), argv);
    std::cerr << "kv: cannot start " << path->string() << ": " << std::strerror(errno) << "\n";
    ::_exit(127);
  }
  // The terminal's Ctrl+C and Ctrl+\ belong to the program; kv only waits
  // for the station's last program (hand-overs keep the process).
  startedProgram = child;
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  std::signal(SIGHUP, PassOn);
  std::signal(SIGTERM, PassOn);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!data.empty()) kp::platform::WithdrawFromData(data, ::getpid());
  if (std::string error = kp::platform::CloseStation(store, station.name, station.seed); !error.empty()) {
    std::cerr << "kv: the station's settings could not be saved: " << error << "\n";
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  for (int i = 1; i < argc; ++i) args.words.emplace_back(argv[i]);
  if (!args.More()) return kp::cli::UsageError("kv", "a command is missing (setup, status, start or run)", std::cerr);
  const std::string& first = args.words[0];
  if (first == "--help" || first == "-h" || first == "help") {
    std::string help = kHelp;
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
    if (command == "setup") return Setup(args);
    if (command == "start") return Start(args);
    if (command == "run") {
      return kp::platform::KvRun({args.words.begin() + static_cast<std::ptrdiff_t>(args.at), args.words.end()},
                                 std::cout, std::cerr);
    }
    if (command == "status") {
      std::optional<std::string> home;
      while (args.More()) {
        const std::string word = args.Next();
        if (word != "--home") Fail("unknown option \"" + word + "\"");
        home = args.Value(word);
      }
      SessionStore store(HomeFrom(home));
      return Status(store);
    }
    Fail("unknown command \"" + command + "\"");
  } catch (const Failure& f) {
    if (f.usage) return kp::cli::UsageError("kv", f.message, std::cerr);
    std::cerr << "kv: " << f.message << "\n";
    return 1;
  }
}
