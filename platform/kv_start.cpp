/*
 * Runs one program as a station of a session and stays as its parent until it ends. Start finds
 * the program on the program drive, opens a station, makes it known on the data folder and leaves
 * notes for stations that share the data. It then forks: the child learns its home and station
 * from the environment and becomes the program, while the parent waits. Signals reach the child
 * through startedProgram. Whatever was opened before the fork is undone afterwards, on a failed
 * fork as well as after a normal end.
 */
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

#include "core/paths.h"
#include "core/service.h"
#include "core/text.h"
#include "platform/kv_command.h"
#include "platform/stations.h"

namespace kp::platform::kv_command {

namespace fs = std::filesystem;

namespace {

// Shared with the signal handler. 0 means no child yet, and PassOn must not use it, since kill
// with 0 would signal kv's whole process group.
pid_t startedProgram = 0;

// A hang-up or termination of kv reaches the station's program, which ends
// and lets kv close the station.
void PassOn(int signal) {
  if (startedProgram > 0) ::kill(startedProgram, signal);
}

// "/dev/pts/3" becomes "pts/3"; without a terminal on standard input the name is empty. Blanks and
// line breaks turn into underscores, so the name stays one word.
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

std::string Terminal(const kp::platform::StationInfo& s) {
  return s.terminal.empty() ? "" : " (" + s.terminal + ")";
}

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
    others.push_back(
        {s.home, s.name,
         s.name + (s.terminal.empty() ? "" : " (" + s.terminal + ")") + " of " + s.home.string()});
  }
  if (others.empty()) return;
  const std::string advice =
      "|In single-user mode two stations must not work on the same|client at once. To share the data drive, turn "
      "on multi-user|mode (kv setup --multi-user on): files are then opened|shared and records locked.";
  std::string list;
  for (const Other& o : others) {
    list += (list.empty() ? "" : ", ") + o.label;
    // The home is named only in a note to a station of another home, where the station name alone
    // would not tell which one is meant.
    const std::string from = o.home == home ? "" : " of " + home.string();
    SessionStore(o.home, o.name)
        .AddNote("Station " + name + (terminal.empty() ? "" : " (" + terminal + ")") + from +
                 " has started on this session's data drive." + advice);
  }
  // The new station gets one note about all the others: "Station 2 is" for one, "Stations 2, 3
  // are" for more.
  SessionStore(home, name)
      .AddNote(std::string(others.size() == 1 ? "Station " : "Stations ") + list +
               (others.size() == 1 ? " is" : " are") + " also running on this data drive." +
               advice);
}

}  // namespace

int Start(Args& args) {
  std::optional<std::string> home;
  std::string program = "menu";
  // Tells a name that was given from the default, so a second name fails even if the first was
  // "menu".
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
  // Checked before the station is opened, so a missing or non-executable program leaves nothing to
  // undo.
  if (!path || ::access(path->c_str(), X_OK) != 0) {
    Error("no program \"" + lower + "\" in " + dir->string());
  }
  if (std::string notice = store.TakeNotice(); !notice.empty())
    std::cerr << "kv: " << notice << "\n";

  const std::string terminal = TerminalName();
  kp::platform::OpenedStation station = kp::platform::OpenStation(store, ::getpid(), terminal);
  Check(station.error);
  // Without a data folder this is an empty path, and both the announcement and its withdrawal are
  // skipped.
  const fs::path data = drives.Directory("").value_or(fs::path());
  if (!data.empty())
    kp::platform::AnnounceOnData(data, {store.home(), station.name, terminal, ::getpid()});
  TellSharingStations(store.home(), data, station.name, station.seed, terminal);

  // Puts kv's own text out before the program writes, and leaves no buffered copy in the child.
  std::cout.flush();
  const pid_t child = ::fork();
  if (child < 0) {
    // The reason is saved first because the clean-up calls below may change errno.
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
    // Reached only if execv failed. _exit then ends the child without running the exit handlers
    // inherited from kv, and 127 is the shell's status for a command that cannot be run.
    std::cerr << "kv: cannot start " << path->string() << ": " << std::strerror(errno) << "\n";
    ::_exit(127);
  }
  // The terminal's Ctrl+C and Ctrl+\ belong to the program; kv only waits
  // for the station's last program (hand-overs keep the process).
  startedProgram = child;
  // Set only after the fork, because an ignored signal stays ignored across execv and the program
  // would lose its Ctrl+C. The child's pid is stored before PassOn is installed.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  std::signal(SIGHUP, PassOn);
  std::signal(SIGTERM, PassOn);
  int status = 0;
  // A signal passed on by PassOn can interrupt the wait; trying again keeps the station open until
  // the program has really ended.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!data.empty()) kp::platform::WithdrawFromData(data, ::getpid());
  if (std::string error = kp::platform::CloseStation(store, station.name, station.seed);
      !error.empty()) {
    std::cerr << "kv: the station's settings could not be saved: " << error << "\n";
  }
  // Follows the shell's convention: a program ended by SIGTERM, 15, gives 143.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace kp::platform::kv_command
