// FINCUS as a new user meets it: the demo client posted and its custom
// report written as ./kp setup does, then the real programs under a real
// terminal (tmux): compute, print to a text file, print to the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "tests/support/test_files.h"

namespace kp::test {
namespace {

namespace fs = std::filesystem;

// Prepares the demo client with the real glpost, glcustom and kv programs, then drives FINCUS
// through a tmux session as a user would. Each step waits for a text on the screen before the next
// keys are sent, since the program runs on its own and keys sent early could reach the wrong
// prompt. The report goes first to a text file, which is read from disk, and then one page goes to
// the screen.
const fs::path kBin = KP_PROGRAM_DIR;
const fs::path kDemo = fs::path(KP_SOURCE_DIR) / "data" / "demo";

// Wraps a text as one shell word; the text itself must hold no single quote.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The exit status is dropped, so callers judge a command by its output or by the files it made.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

// Each object has a tmux server of its own, reached through a socket in the given folder, so
// kill-server ends this test's session and leaves a user's other sessions alone.
class Terminal {
 public:
  explicit Terminal(const fs::path& dir) : socket_((dir / "tmux.sock").string()) {}
  ~Terminal() { Tmux("kill-server"); }
  static bool Available() { return ::access("/usr/bin/tmux", X_OK) == 0; }
  std::string Tmux(const std::string& args) {
    return Shell("/usr/bin/tmux -S " + Quoted(socket_) + " " + args);
  }
  void Start(const std::string& command) {
    // With -d the session starts detached and the call returns while the program keeps running.
    Tmux("new-session -d -s f -x 100 -y 30 " + Quoted(command));
  }
  std::string Screen() { return Tmux("capture-pane -p -t f"); }
  // Takes tmux key names parted by blanks: "N Enter" types N and then presses Enter.
  void Keys(const std::string& keys) { Tmux("send-keys -t f " + keys); }
  // Looks up to 150 times, 100 ms apart, so it gives up after a little over 15 seconds. A text
  // still standing from an earlier screen matches at once, so wait for one that the new screen
  // brings.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 150; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  std::string socket_;
};

TEST(FincusEndToEnd, ComputesAndPrintsTheDemoReportToAFileAndTheScreen) {
  if (!Terminal::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  const fs::path home = dir / "home";
  const fs::path data = dir / "data";
  fs::create_directories(data);
  Shell(Quoted((kBin / "glpost").string()) + " " + Quoted((kDemo / "demo.journal").string()) +
        " --client DM --period 0626 --to " + Quoted(data.string()) + " --quiet");
  Shell(Quoted((kBin / "glcustom").string()) + " write " +
        Quoted((kDemo / "custom-report.txt").string()) + " --to " + Quoted(data.string()));
  ASSERT_TRUE(fs::exists(data / "CDM.GL5"));
  // The client and date set here come back later: Enter accepts DM in the client list, and the
  // report heading shows 06/30/26.
  Shell(Quoted((kBin / "kv").string()) + " setup --home " + Quoted(home.string()) + " --data " +
        Quoted(data.string()) + " --programs " + Quoted(kBin.string()) +
        " --margin 2 --client DM --company 'Demo Hardware & Supply, Inc.' --date 06/30/26");

  // Declared after dir, so it is destroyed first and the server is stopped while its socket still
  // exists.
  Terminal t(dir.path());
  // The sleep keeps the session open after the program ends, so a failed wait can still show the
  // last screen.
  t.Start("KV_HOME=" + Quoted(home.string()) + " " + Quoted((kBin / "kv").string()) +
          " start fincus; sleep 30");
  ASSERT_TRUE(t.WaitFor("Compute All Amounts")) << t.Screen();
  t.Keys("2");
  ASSERT_TRUE(t.WaitFor("Select a Client")) << t.Screen();
  t.Keys("Enter");  // the current client
  ASSERT_TRUE(t.WaitFor("Press F2 to bypass calculations :")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Do you want to re-enter any input amounts ?")) << t.Screen();
  t.Keys("N Enter");
  ASSERT_TRUE(t.WaitFor("Print Custom Financial Statements")) << t.Screen();

  t.Keys("3");
  ASSERT_TRUE(t.WaitFor("Do you want to print all pages (Y/N)  ?")) << t.Screen();
  t.Keys("Y Enter");
  ASSERT_TRUE(t.WaitFor("Report Output")) << t.Screen();
  t.Keys("2");
  ASSERT_TRUE(t.WaitFor("The report is in")) << t.Screen();
  std::vector<fs::path> reports;
  for (const auto& e : fs::directory_iterator(home / "reports")) reports.push_back(e.path());
  ASSERT_EQ(reports.size(), 1u);
  const std::string report = ReadText(reports[0]);
  EXPECT_NE(report.find("SUMMARY INCOME STATEMENT"), std::string::npos);
  EXPECT_NE(report.find("For the Period Ended 06/30/26"), std::string::npos);
  EXPECT_NE(report.find("CASH AND WORKING CAPITAL"), std::string::npos);
  // One row pins the amounts, percentages and column positions together; a change to the demo
  // journal or definition can alter it.
  EXPECT_NE(
      report.find("  Net sales                          $74,408.02 100.0       $879,982.13 100.0"),
      std::string::npos)
      << report;
  EXPECT_NE(report.find('\f'), std::string::npos) << "the pages are apart";
  t.Keys("x");

  ASSERT_TRUE(t.WaitFor("Print Custom Financial Statements")) << t.Screen();
  t.Keys("3");
  ASSERT_TRUE(t.WaitFor("Do you want to print all pages (Y/N)  ?")) << t.Screen();
  t.Keys("N Enter");
  ASSERT_TRUE(t.WaitFor("What Page Do You Want To Print ?")) << t.Screen();
  t.Keys("2 Enter");
  ASSERT_TRUE(t.WaitFor("Report Output")) << t.Screen();
  t.Keys("1");
  // The search is case-sensitive, so the heading "CASH AND WORKING CAPITAL" does not satisfy it;
  // the row itself must be there.
  ASSERT_TRUE(t.WaitFor("Working capital")) << t.Screen();
  EXPECT_EQ(t.Screen().find("SUMMARY INCOME STATEMENT"), std::string::npos);
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("Return to Program Menu")) << t.Screen();
}

}  // namespace
}  // namespace kp::test
