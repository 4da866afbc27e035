// The platform's real executables: `kv`, `clearkv`, `menu` and the demo
// program, from a fresh session home; the screens through tmux and ncurses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/service.h"
#include "platform/session_store.h"
#include "tests/support/test_files.h"

namespace kp::test {
namespace {

namespace fs = std::filesystem;

// Both paths come from macros fixed at compile time. The tests run the platform's programs by full
// path, so a copy installed elsewhere on the machine is not picked up through PATH.
const fs::path kBin = KP_PROGRAM_DIR;
const fs::path kDemo = KP_DEMO_PROGRAM;

using Outcome = CommandOutcome;

// Runs a program with arguments (no shell), with extra environment
// settings, and collects its standard output and error.
Outcome Exec(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
  return RunCommand(argv, env);
}

// Gives each test its own temporary directory with a program drive already in it. Neither home nor
// data exists yet: a test that needs a session calls SetUpSession first, and one that runs glpost
// without a session creates the data folder itself.
class PlatformE2eTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(programs);
    // The program drive holds links to just two programs, so a start of "nosuch" has nothing to
    // find, while menu and kpdemo start by name.
    fs::create_symlink(kBin / "menu", programs / "menu");
    fs::create_symlink(kDemo, programs / "kpdemo");
  }
  // Puts the path of kv in front of the arguments. No KV_HOME is passed, so a command that
  // concerns a session has to name it with --home, or it would work on whatever session the
  // caller's environment points to.
  Outcome Kv(std::vector<std::string> args) {
    args.insert(args.begin(), (kBin / "kv").string());
    return Exec(args);
  }
  // Sets up the session that the tests share as a starting point. The client goes in as lower case
  // "ab" and is expected back as "AB". No paper size is given, which lets a test see the default.
  // The outcome is returned so that the caller can stop at once if setup failed.
  Outcome SetUpSession() {
    return Kv({"setup", "--home", home.string(), "--data", data.string(), "--programs",
               programs.string(), "--client", "ab", "--company", "Acme Ltd", "--date", "03/31/88"});
  }

  // Must stay the first member: the three paths below are initialised from it in declaration
  // order. It is also destroyed after them, and after any local of the test body, such as a Tmux
  // whose socket lies in this directory.
  TempDir dir;
  fs::path home = dir / "home";
  fs::path data = dir / "data";
  fs::path programs = dir / "programs";
};

TEST_F(PlatformE2eTest, AProgramWithoutASessionPrintsTheThreeLinesAndEnds99) {
  // The "none" directory is not created by anything, so the program looks for a session where
  // there is none.
  Outcome o = Exec({(kBin / "menu").string()}, {"KV_HOME=" + (dir / "none").string()});
  EXPECT_EQ(o.code, 99);
  // The whole text is compared, including the doubled carriage return before each newline, so
  // tidying the line ends to a plain newline would break this test.
  EXPECT_EQ(o.out,
            "Error: the Kestrovan interrupt is not present.\r\r\n"
            "       Execute KV to set it up.\r\r\n"
            "       or verify that USERLIB.exe is in the search path.\r\r\n");
}

TEST_F(PlatformE2eTest, KvSetsUpShowsAndRefusesBadSettings) {
  Outcome o = SetUpSession();
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_NE(o.out.find("Session set up."), std::string::npos);
  EXPECT_NE(Kv({"status", "--home", home.string()}).out.find("PDF paper:     Letter"),
            std::string::npos);
  // A second setup on the same home names only some of the settings. The status below must still
  // show the company and date of the first run, so setup may change only what it is given.
  o = Kv({"setup", "--home", home.string(), "--margin", "4", "--colours", "14,1,15", "--multi-user",
          "on", "--fixed-client", "xy", "--paper", "A4"});
  ASSERT_EQ(o.code, 0) << o.out;
  o = Kv({"status", "--home", home.string()});
  EXPECT_EQ(o.code, 0);
  // Some of these lines are derived. The period 0388 is the month and year of the date 03/31/88,
  // and the client has become XY because --fixed-client was given, though --client was not.
  for (const char* shown :
       {"KV interrupt:  present", "Run flag:      set", "Client:        XY",
        "Company:       Acme Ltd", "Date:          03/31/88", "Period:        0388",
        "Report margin: 4", "Multi-user:    on", "Fixed client:  XY", "PDF paper:     A4"}) {
    EXPECT_NE(o.out.find(shown), std::string::npos) << shown << "\n" << o.out;
  }
  // The --data folder is shown as drive A and the --programs folder as drive B.
  EXPECT_NE(o.out.find("A: " + data.string()), std::string::npos);
  EXPECT_NE(o.out.find("B: " + programs.string()), std::string::npos);

  struct Refused {
    std::vector<std::string> args;
    std::string message;
    int code;  // 2 wrong usage, 1 an error
  };
  // Arguments that are malformed or unknown end with 2; well-formed ones that name a missing
  // directory, program or session end with 1. The order matters for the "other" home: its setup is
  // refused in the first row, and the later start there must find no session, so a refused setup
  // may not leave half of one behind.
  const std::vector<Refused> refused = {
      {{"setup", "--home", (dir / "other").string(), "--programs", (dir / "nowhere").string()},
       "is not a directory",
       1},
      {{"setup", "--home", home.string(), "--date", "13/01/88"}, "no such date", 2},
      {{"setup", "--home", home.string(), "--period", "88"}, "four digits", 2},
      {{"setup", "--home", home.string(), "--drive", "K=/tmp"}, "A to J", 2},
      {{"setup", "--home", home.string(), "--colours", "7,7,1"}, "must differ", 2},
      {{"setup", "--home", home.string(), "--client", "abc"}, "1 or 2 characters", 2},
      {{"setup", "--home", home.string(), "--bogus"}, "unknown option", 2},
      {{"setup", "--home", home.string(), "--paper", "legal"}, "--paper takes letter or a4", 2},
      {{"start", "--home", home.string(), "../menu"}, "not a program name", 2},
      {{"start", "--home", home.string(), "nosuch"}, "no program", 1},
      {{"start", "--home", (dir / "other").string()}, "no session", 1},
      {{"frobnicate"}, "unknown command", 2},
      {{}, "a command is missing", 2},
  };
  for (const auto& [args, message, code] : refused) {
    // The row with no arguments runs kv alone, which is wrong usage too and not a request for
    // help.
    o = Kv(args);
    EXPECT_EQ(o.code, code) << message;
    EXPECT_NE(o.out.find(message), std::string::npos) << o.out;
    if (code == 2) {
      // One line and a pointer to --help, not the whole help.
      EXPECT_NE(o.out.find("Try 'kv --help' for more information."), std::string::npos) << o.out;
      // Two newlines are the message line and the pointer line, so help text added to an error
      // would be caught here.
      EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 2) << o.out;
    }
  }
  o = Kv({"--help"});
  EXPECT_EQ(o.code, 0);
  EXPECT_NE(o.out.find("kv setup"), std::string::npos);
}

TEST_F(PlatformE2eTest, ClearKvRunTwiceShowsTheVectorThenZeros) {
  ASSERT_EQ(SetUpSession().code, 0);
  const std::string env = "KV_HOME=" + home.string();
  // clearkv takes no --home here; it finds the session through KV_HOME.
  Outcome first = Exec({(kBin / "clearkv").string()}, {env});
  EXPECT_EQ(first.code, 0);
  // The first run prints the four bytes as they stood before clearing them. The two spaces at the
  // end of the line are part of the expected output.
  EXPECT_EQ(first.out,
            "The KV interrupt was previously : 0C 66 4B 56  \n"
            "The KV interrupt has been cleared, and is now ready.\n");
  Outcome second = Exec({(kBin / "clearkv").string()}, {env});
  // This second process reads what the first one left behind, so the zeros show that the clearing
  // was stored in the session and did not end with the program.
  EXPECT_EQ(second.out,
            "The KV interrupt was previously : 00 00 00 00  \n"
            "The KV interrupt has been cleared, and is now ready.\n");
  EXPECT_NE(Kv({"status", "--home", home.string()}).out.find("not present"), std::string::npos);
}

// A terminal of its own: a tmux server on a private socket.
class Tmux {
 public:
  // Returns the first of the three paths that this process may execute. The bare name "tmux" is
  // the sign that none was found, and Available tests for exactly that, so a tmux installed in
  // another folder counts as not installed and the tests are skipped.
  static std::string Path() {
    for (const char* p : {"/usr/bin/tmux", "/usr/local/bin/tmux", "/bin/tmux"}) {
      if (::access(p, X_OK) == 0) return p;
    }
    return "tmux";
  }

  // The socket lies in the test's own directory, which keeps this server apart from a tmux the
  // user is running and from those of other tests.
  explicit Tmux(const fs::path& dir) : socket_((dir / "tmux.sock").string()) {}
  // Ends the server with every window in it, including the "sleep 30" that the commands leave
  // running. As a destructor it also runs when a failed ASSERT returns early from the test.
  ~Tmux() { Exec({"kill-server"}); }

  static bool Available() { return Path() != "tmux"; }

  Outcome Exec(std::vector<std::string> args) {
    args.insert(args.begin(), {Tmux::Path(), "-S", socket_});
    // The qualified name is needed: inside the class a plain Exec would mean this member and call
    // itself without end.
    return kp::test::Exec(args);
  }
  // `window` names a terminal of its own; several can run at once.
  void Start(const std::string& command, const std::string& window = "kp") {
    // The session starts detached, with a fixed size of 100 by 30, so the screens do not depend on
    // the terminal the tests run in. The command is one string that tmux hands to a shell, which
    // is why callers can use quotes, redirection and $? in it.
    Exec({"new-session", "-d", "-s", window, "-x", "100", "-y", "30", command});
  }
  std::string Screen(const std::string& window = "kp") {
    // Returns what the window shows at this moment as plain text, so text that has been replaced
    // by another screen is no longer found.
    return Exec({"capture-pane", "-p", "-t", window}).out;
  }
  void Keys(const std::string& keys, const std::string& window = "kp") {
    // tmux sends a recognised key name, such as "Enter", "F2" or "C-c", as that key, and other
    // text as its characters. Typing 125 and confirming it therefore takes two calls.
    Exec({"send-keys", "-t", window, keys});
  }
  // Waits up to 15 seconds for the screen to show `text`.
  bool WaitFor(const std::string& text, const std::string& window = "kp") {
    // The limit is 150 looks with 100 ms between them. Text already on the screen matches at the
    // first look, so callers should wait for words that appear only on the next screen; otherwise
    // the following key may reach the old one.
    for (int i = 0; i < 150; ++i) {
      if (Screen(window).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  std::string socket_;
};

TEST_F(PlatformE2eTest, AProgramPrintsToAFileAndHandsBackToTheMenuUnderARealTerminal) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_EQ(SetUpSession().code, 0);
  Tmux tmux(dir.path());
  const fs::path marker = dir / "ended";
  // The shell writes the exit status of kv to the marker once kv has ended. The sleep after it
  // keeps the window open, since tmux would close it with its command and there would be no screen
  // left to read.
  tmux.Start("KV_HOME='" + home.string() + "' '" + (kBin / "kv").string() +
             "' start kpdemo; echo \"exit=$?\" > '" + marker.string() + "'; sleep 30");
  ASSERT_TRUE(tmux.WaitFor("Print the Demo Report")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("Acme Ltd"), std::string::npos);
  // Each key is sent only after the screen that takes it has been seen. Sent earlier, it could go
  // to the screen before.
  tmux.Keys("3");
  ASSERT_TRUE(tmux.WaitFor("Report Output")) << tmux.Screen();
  tmux.Keys("2");
  ASSERT_TRUE(tmux.WaitFor("The report is in")) << tmux.Screen();
  tmux.Keys("x");
  ASSERT_TRUE(tmux.WaitFor("Return to Program Menu")) << tmux.Screen();
  tmux.Keys("4");  // hands over to the menu
  ASSERT_TRUE(tmux.WaitFor("MENU")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("2  Exit")) << tmux.Screen();
  tmux.Keys("2");
  // Looks for the marker up to 100 times at 100 ms. If it does not appear, the loop just ends and
  // the comparison below reports the failure.
  for (int i = 0; i < 100 && !fs::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // One kv start covers both kpdemo and the menu it hands over to, so this status is written after
  // the Exit in the menu, not at the hand-over.
  EXPECT_EQ(ReadText(marker), "exit=0\n");

  std::vector<fs::path> reports;
  for (const auto& e : fs::directory_iterator(home / "reports")) reports.push_back(e.path());
  // Checked with ASSERT because the next line reads the first element, which would not exist in an
  // empty vector.
  ASSERT_EQ(reports.size(), 1u);
  const std::string report = ReadText(reports[0]);
  // Both texts come from beyond the first page, so a report cut off early would fail here.
  EXPECT_NE(report.find("Line 150  demo text"), std::string::npos);
  EXPECT_NE(report.find("Page 3"), std::string::npos);
  // The station is gone; what it kept is the session's again.
  EXPECT_FALSE(fs::exists(home / "stations" / "1"));
  // Reads the session directly instead of through kv, to check the stored values themselves. The
  // client given as "ab" is stored as "AB".
  platform::SessionStore store(home);
  EXPECT_EQ(store.Values().Value(kValClientCode).text, "AB");
  EXPECT_EQ(store.Values().Value(kValCompanyName).text, "Acme Ltd");
}

TEST_F(PlatformE2eTest, AReportOnTheScreenIsViewedUnderARealTerminal) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_EQ(SetUpSession().code, 0);
  Tmux tmux(dir.path());
  tmux.Start("KV_HOME='" + home.string() + "' '" + (kBin / "kv").string() +
             "' start kpdemo; sleep 30");
  ASSERT_TRUE(tmux.WaitFor("Print the Demo Report")) << tmux.Screen();
  // The viewer takes the whole terminal: 132x43 shows 41 report lines.
  tmux.Exec({"resize-window", "-t", "kp", "-x", "132", "-y", "43"});
  tmux.Keys("3");
  ASSERT_TRUE(tmux.WaitFor("Report Output")) << tmux.Screen();
  tmux.Keys("1");
  // The range depends on the resize above: of 43 rows the viewer uses 41 for the report, leaving
  // two for itself. The resize comes before the report is opened, so the first page already has
  // the new height.
  ASSERT_TRUE(tmux.WaitFor("Lines 1-41 of")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("Demo Report"), std::string::npos);
  // Leaving the viewer must bring back the program's own menu, not end the program.
  tmux.Keys("q");
  ASSERT_TRUE(tmux.WaitFor("Your choice")) << tmux.Screen();
}

// Waits up to 10 seconds for a file to appear.
bool WaitForFile(const fs::path& path) {
  for (int i = 0; i < 100; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST_F(PlatformE2eTest, TwoStationsRunAtOnceAndCtrlCInOneLeavesTheOtherGoing) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_EQ(SetUpSession().code, 0);
  Tmux tmux(dir.path());
  // Both windows run this same command on the same home and data drive. Only the marker file and
  // the window name differ.
  const std::string kv =
      "KV_HOME='" + home.string() + "' '" + (kBin / "kv").string() + "' start kpdemo";
  const fs::path endedA = dir / "ended-a", endedB = dir / "ended-b";
  // Window "b" is started only after "a" shows its menu. This order makes "a" station 1 and "b"
  // station 2, which the checks below on the status lines and on "Station 2" rely on.
  tmux.Start(kv + "; echo \"exit=$?\" > '" + endedA.string() + "'; sleep 30", "a");
  ASSERT_TRUE(tmux.WaitFor("Print the Demo Report", "a")) << tmux.Screen("a");
  tmux.Start(kv + "; echo \"exit=$?\" > '" + endedB.string() + "'; sleep 30", "b");
  // Single-user mode: the second station hears of the first at once...
  ASSERT_TRUE(tmux.WaitFor("also running on this data drive", "b")) << tmux.Screen("b");
  EXPECT_NE(tmux.Screen("b").find("multi-user"), std::string::npos) << tmux.Screen("b");
  tmux.Keys("Enter", "b");
  ASSERT_TRUE(tmux.WaitFor("Print the Demo Report", "b")) << tmux.Screen("b");
  Outcome status = Kv({"status", "--home", home.string()});
  // Station lines start with two spaces, the number and a colon. Searching for the digit alone
  // would also match dates or paths.
  EXPECT_NE(status.out.find("  1: "), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("  2: "), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("KPDEMO, client AB"), std::string::npos) << status.out;
  // ...and the first at its next screen.
  tmux.Keys("2", "a");
  ASSERT_TRUE(tmux.WaitFor("Station 2", "a")) << tmux.Screen("a");
  tmux.Keys("Enter", "a");
  ASSERT_TRUE(tmux.WaitFor("Amount :", "a")) << tmux.Screen("a");

  // Ctrl+C ends station 1 only, with the status of an interrupted command.
  tmux.Keys("C-c", "a");
  ASSERT_TRUE(WaitForFile(endedA));
  // 130 is 128 plus 2, the number of SIGINT, which is how a shell reports a command ended by
  // Ctrl+C.
  EXPECT_EQ(ReadText(endedA), "exit=130\n");
  status = Kv({"status", "--home", home.string()});
  // Station 1 must have left the list although it was interrupted, while station 2 stays in it.
  EXPECT_EQ(status.out.find("  1: "), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("  2: "), std::string::npos) << status.out;

  // Station 2 goes on: an option, then the hand-over to the menu.
  tmux.Keys("2", "b");
  ASSERT_TRUE(tmux.WaitFor("Amount :", "b")) << tmux.Screen("b");
  tmux.Keys("125", "b");
  tmux.Keys("Enter", "b");
  ASSERT_TRUE(tmux.WaitFor("Press ENTER to continue", "b")) << tmux.Screen("b");
  tmux.Keys("Enter", "b");
  ASSERT_TRUE(tmux.WaitFor("Return to Program Menu", "b")) << tmux.Screen("b");
  tmux.Keys("4", "b");
  ASSERT_TRUE(tmux.WaitFor("2  Exit", "b")) << tmux.Screen("b");
  // The menu must not complain about the run flag: the end of station 1 may not have cleared it
  // for the station still running.
  EXPECT_EQ(tmux.Screen("b").find("run flag"), std::string::npos);
  tmux.Keys("2", "b");
  ASSERT_TRUE(WaitForFile(endedB));
  EXPECT_EQ(ReadText(endedB), "exit=0\n");
  EXPECT_NE(Kv({"status", "--home", home.string()}).out.find("Stations:      none running"),
            std::string::npos);
  // The session can start again: neither Ctrl+C nor Exit touched its run flag.
  platform::SessionStore store(home);
  // Read after both stations have ended, so a flag cleared by either of them would show here.
  EXPECT_EQ(store.Values().Value(kValRunFlag).number, kRunFlagValue);
}

TEST_F(PlatformE2eTest, TheClientPromptRefusesFunctionKeysAndKeepsTheClient) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_EQ(SetUpSession().code, 0);
  Tmux tmux(dir.path());
  const fs::path status = dir / "status";
  tmux.Start("KV_HOME='" + home.string() + "' '" + (kBin / "kv").string() +
             "' start kpdemo; sleep 30");
  ASSERT_TRUE(tmux.WaitFor("Print the Demo Report")) << tmux.Screen();
  // F2 then Esc: the client stays.
  tmux.Keys("F2");
  ASSERT_TRUE(tmux.WaitFor("New date")) << tmux.Screen();
  // Leaves the date prompt without an entry, which must lead back to the program's menu.
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("Your choice")) << tmux.Screen();
  tmux.Keys("1");
  ASSERT_TRUE(tmux.WaitFor("Select a Client")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("AB"), std::string::npos) << tmux.Screen();
  // A function key at this prompt must be answered with a message. The prompt stays open, so the
  // Enter that follows still makes a choice.
  tmux.Keys("F1");
  ASSERT_TRUE(tmux.WaitFor("F-keys choose no client")) << tmux.Screen();
  tmux.Keys("Enter");  // takes the current client, listed first
  ASSERT_TRUE(tmux.WaitFor("Your choice")) << tmux.Screen();
  // Asked while kpdemo is still running, because the line with its client belongs to a running
  // station.
  Outcome o = Kv({"status", "--home", home.string()});
  EXPECT_NE(o.out.find("KPDEMO, client AB"), std::string::npos) << o.out;
  // The refused F1 may not have been stored as a client code that starts with "@".
  EXPECT_EQ(o.out.find("client @"), std::string::npos) << o.out;
  tmux.Keys("C-c");
}

// Every executable of the program drive answers --help and --version, and
// refuses an argument it does not know with one line and exit status 2,
// before it does anything else.
TEST_F(PlatformE2eTest, EveryExecutableAnswersHelpVersionAndUsageErrors) {
  // The tools get a real session on purpose. If one did its work in spite of these arguments, that
  // would leave a trace for the checks at the end to find.
  ASSERT_EQ(SetUpSession().code, 0);
  std::vector<fs::path> tools = {kDemo};
  // The folder is scanned instead of listing names, so a tool added later is tested without a
  // change here. The demo program is put in by hand through its own path.
  for (const auto& e : fs::directory_iterator(kBin)) {
    if (e.is_regular_file() && ::access(e.path().c_str(), X_OK) == 0) tools.push_back(e.path());
  }
  // Guards against a wrong or nearly empty folder, where the loop below would pass having tested
  // almost nothing.
  ASSERT_GE(tools.size(), 8u);
  const std::string env = "KV_HOME=" + home.string();
  struct Case {
    std::string arg;
    int code;
    std::string shown;  // "%" stands for the tool's name
  };
  const std::vector<Case> cases = {
      {"--help", 0, "Usage:"},
      {"--version", 0, "% (Kestrovan Plus) "},
      {"--no-such-option", 2, "Try '% --help' for more information.\n"},
  };
  for (const fs::path& tool : tools) {
    const std::string name = tool.filename().string();
    for (const Case& c : cases) {
      std::string shown = c.shown;
      // Puts the tool's name in place of the first "%". For glpost the last case becomes "Try
      // 'glpost --help' for more information." The text "Usage:" has no "%" and is used as it is.
      if (std::size_t at = shown.find('%'); at != std::string::npos) shown.replace(at, 1, name);
      const Outcome o = Exec({tool.string(), c.arg}, {env});
      EXPECT_EQ(o.code, c.code) << name << " " << c.arg << "\n" << o.out;
      EXPECT_NE(o.out.find(shown), std::string::npos) << name << " " << c.arg << "\n" << o.out;
      if (c.code == 2) {
        EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 2) << name << "\n" << o.out;
      }
      if (c.arg == "--version") {
        // The version has to be a single line, so that scripts can read it whole.
        EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << name << "\n" << o.out;
      }
    }
  }
  // The source checkout's kp script: an unknown command is wrong usage.
  const Outcome kp = Exec({"/bin/sh", (fs::path(KP_SOURCE_DIR) / "kp").string(), "frobnicate"});
  EXPECT_EQ(kp.code, 2) << kp.out;
  EXPECT_NE(kp.out.find("unknown command \"frobnicate\""), std::string::npos) << kp.out;
  // Nothing was done: clearkv left the vector, no program cleared the run flag.
  platform::SessionStore store(home);
  EXPECT_TRUE(store.Present());
  EXPECT_EQ(store.Values().Value(kValRunFlag).number, kRunFlagValue);
}

TEST_F(PlatformE2eTest, AProgramRefusedForWantOfTheRunFlagExitsNonZero) {
  ASSERT_EQ(SetUpSession().code, 0);
  // Clears the run flag alone and leaves the rest of the session in place. The program must
  // therefore fail with 1 for the flag, not with the 99 it gives when there is no session.
  ASSERT_EQ(platform::SessionStore(home).UpdateValues(
                [](platform::SessionValues& v) { v.Set(kValRunFlag, "", 0); }),
            "");
  const Outcome o = Exec({kDemo.string()}, {"KV_HOME=" + home.string()});
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_NE(o.out.find("the run flag is not set"), std::string::npos) << o.out;
}

TEST_F(PlatformE2eTest, GlpostCountsTheSameWayWhenCheckingAndPosting) {
  const std::string journal = (fs::path(KP_SOURCE_DIR) / "data" / "demo" / "demo.journal").string();
  // This test sets up no session, so nothing else has made the folder that glpost posts to.
  fs::create_directories(data);
  // The check run is given no --to folder: it only counts, so its figures can be compared with
  // those of the posting that follows.
  const Outcome check = Exec({(kBin / "glpost").string(), journal, "--period", "0725", "--check"});
  const Outcome post =
      Exec({(kBin / "glpost").string(), journal, "--period", "0725", "--to", data.string()});
  ASSERT_EQ(check.code, 0) << check.out;
  ASSERT_EQ(post.code, 0) << post.out;
  // The same text is searched for in both outputs, so the two ways of running glpost cannot drift
  // apart in how they count.
  const std::string counts =
      "transactions (45 in the fiscal year through 2025-07, 4 opening, 488 after the period";
  EXPECT_NE(check.out.find(counts), std::string::npos) << check.out;
  EXPECT_NE(post.out.find(counts), std::string::npos) << post.out;
  EXPECT_NE(post.out.find(": 1 month, "), std::string::npos) << post.out;
  // glexport counts as glpost does: one month is "1 month".
  const Outcome exported = Exec({(kBin / "glexport").string(), "--from", data.string(), "--single",
                                 "--to", (dir / "out.journal").string()});
  ASSERT_EQ(exported.code, 0) << exported.out;
  EXPECT_NE(exported.out.find(": 1 month, 56 accounts, 45 transactions written to "),
            std::string::npos)
      << exported.out;
}

// The entries all waiting on disk (--memory 0) or all in memory make the
// same files; a budget that is no number of megabytes writes nothing.
TEST_F(PlatformE2eTest, GlpostWritesTheSameFilesWhateverMemoryItIsGiven) {
  const std::string journal = (fs::path(KP_SOURCE_DIR) / "data" / "demo" / "demo.journal").string();
  const fs::path onDisk = dir / "on-disk", inMemory = dir / "in-memory";
  fs::create_directories(onDisk);
  fs::create_directories(inMemory);
  const std::string glpost = (kBin / "glpost").string();
  // The list includes a word, a negative number and a number that is too large. Each must be
  // refused as wrong usage with status 2.
  for (const char* bad : {"lots", "-1", "65537", ""}) {
    const Outcome o = Exec({glpost, journal, "--to", onDisk.string(), "--memory", bad});
    EXPECT_EQ(o.code, 2) << bad << "\n" << o.out;
    EXPECT_NE(o.out.find("--memory takes a whole number of megabytes"), std::string::npos)
        << bad << "\n"
        << o.out;
  }
  // Checked before the first valid run, while a file here could only come from one of the refused
  // ones.
  EXPECT_TRUE(fs::is_empty(onDisk));
  ASSERT_EQ(Exec({glpost, journal, "--to", onDisk.string(), "--memory", "0"}).code, 0);
  // Without --memory the default budget applies.
  ASSERT_EQ(Exec({glpost, journal, "--to", inMemory.string()}).code, 0);
  const auto count = [](const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
  };
  // Guards the comparison below, which would pass without comparing anything if both folders were
  // empty.
  EXPECT_GT(count(inMemory), 2);
  // The loop below visits only the names in the in-memory folder. Equal counts are what rule out
  // an extra file in the other one.
  EXPECT_EQ(count(inMemory), count(onDisk));
  for (const auto& e : fs::directory_iterator(inMemory))
    EXPECT_EQ(ReadBytes(e.path()), ReadBytes(onDisk / e.path().filename())) << e.path();
}

TEST_F(PlatformE2eTest, SetupWithoutOptionsMakesAWorkingSession) {
  // A fresh machine: kv setup alone takes kv's own folder as the program
  // drive and the default data folder.
  const fs::path xdg = dir / "xdg";
  // These settings override what the caller's environment may hold, so the default data folder
  // falls inside the test's directory and not in the user's own.
  const std::vector<std::string> env = {"KV_HOME=" + home.string(),
                                        "KP_DATA_DIR=", "XDG_DATA_HOME=" + xdg.string()};
  Outcome o = Exec({(kBin / "kv").string(), "setup"}, env);
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_NE(o.out.find("A: " + (xdg / "kestrovan" / "data").string()), std::string::npos) << o.out;
  // kv reports its folder with links resolved, so the expected path is made canonical as well.
  // Otherwise a build folder reached through a link would not match.
  EXPECT_NE(o.out.find("B: " + fs::canonical(kBin).string()), std::string::npos) << o.out;
  // Setup must create the default data folder, not just name it; nothing in this test makes it.
  EXPECT_TRUE(fs::is_directory(xdg / "kestrovan" / "data"));
}

}  // namespace
}  // namespace kp::test
