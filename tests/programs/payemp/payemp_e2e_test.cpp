// The demo payroll on a real terminal: a fresh session, the demo client's
// employees set up by payimport as ./kp setup does it, and PAYEMP listing
// them through tmux and ncurses.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/test_files.h"

namespace kp::test {
namespace {

namespace fs = std::filesystem;
// Both programs under test, kv and payimport, are run from this directory, so the build has to
// define KP_PROGRAM_DIR.
const fs::path kBin = KP_PROGRAM_DIR;

// Returns the exit code. The text in `out` is replaced, not appended to, so a failure message that
// prints it shows the latest run alone.
int RunProgram(const std::vector<std::string>& argv, std::string* out = nullptr) {
  const CommandOutcome run = RunCommand(argv);
  if (out) *out = run.out;
  return run.code;
}

// Tries two fixed paths and does not search PATH. An empty result means neither is executable, and
// the caller then skips its test.
std::string TmuxPath() {
  for (const char* p : {"/usr/bin/tmux", "/usr/local/bin/tmux"}) {
    if (::access(p, X_OK) == 0) return p;
  }
  return {};
}

TEST(PayrollDemo, PayempListsTheDemoEmployeesOnAFreshSetUp) {
  const std::string tmux = TmuxPath();
  if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  const fs::path home = dir / "home", data = dir / "data";
  fs::create_directories(data);
  std::string out;
  ASSERT_EQ(RunProgram({(kBin / "kv").string(), "setup", "--home", home.string(), "--data",
                        data.string(), "--programs", kBin.string(), "--client", "DM", "--company",
                        "Demo Hardware", "--date", "06/30/26"},
                       &out),
            0)
      << out;
  ASSERT_EQ(RunProgram({(kBin / "payimport").string(),
                        std::string(KP_SOURCE_DIR) + "/data/demo/employees.txt", "--client", "DM",
                        "--period", "0626", "--to", data.string(), "--company", "Demo Hardware",
                        "--fresh"},
                       &out),
            0)
      << out;
  EXPECT_NE(out.find("6 employees added"), std::string::npos) << out;

  // A socket inside the temporary directory gives the test its own tmux server, so kill-server at
  // the end cannot touch a session the user has open.
  const std::string socket = (dir / "tmux.sock").string();
  // Takes the arguments by value because the program and socket are put in front of them. The exit
  // code is dropped; callers look at the text.
  auto tm = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {tmux, "-S", socket});
    std::string o;
    RunProgram(args, &o);
    return o;
  };
  // tmux hands the last argument to a shell, hence the single quotes around the paths. The sleep
  // keeps the pane open after payemp ends, so its last screen can still be captured.
  tm({"new-session", "-d", "-s", "kp", "-x", "100", "-y", "30",
      "KV_HOME='" + home.string() + "' '" + (kBin / "kv").string() + "' start payemp; sleep 30"});
  // Polls the screen up to 150 times, 100 ms apart, so a wait gives up after about 15 seconds plus
  // the time of the captures. It returns false instead of failing, which leaves the choice of
  // ASSERT or EXPECT to the caller.
  auto waitFor = [&](const std::string& text) {
    for (int i = 0; i < 150; ++i) {
      if (tm({"capture-pane", "-p", "-t", "kp"}).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  // Each key is sent after the screen that expects it has appeared. A missing screen stops the
  // test, since later keys would go to the wrong place.
  ASSERT_TRUE(waitFor("Print Employee Listing")) << tm({"capture-pane", "-p", "-t", "kp"});
  tm({"send-keys", "-t", "kp", "5"});
  ASSERT_TRUE(waitFor("Select a Client")) << tm({"capture-pane", "-p", "-t", "kp"});
  tm({"send-keys", "-t", "kp", "Enter"});  // the current client, DM
  ASSERT_TRUE(waitFor("Send the report to")) << tm({"capture-pane", "-p", "-t", "kp"});
  tm({"send-keys", "-t", "kp", "1"});
  // EXPECT from here on, so a wrong listing still gets to the kill-server below.
  EXPECT_TRUE(waitFor("6 employees")) << tm({"capture-pane", "-p", "-t", "kp"});
  const std::string screen = tm({"capture-pane", "-p", "-t", "kp"});
  EXPECT_NE(screen.find("101 Alvarez, Maria"), std::string::npos) << screen;
  EXPECT_NE(screen.find("120 Foster, Kim"), std::string::npos) << screen;
  tm({"send-keys", "-t", "kp", "Escape"});
  tm({"send-keys", "-t", "kp", "C-c"});
  tm({"kill-server"});
}

// Forty labels fill several pages; a page breaks between labels, never
// inside one.
TEST(PayrollDemo, ATimeCardLabelIsNeverSplitByAPageBreak) {
  TempDir dir;
  const fs::path home = dir / "home", data = dir / "data", out = dir / "out";
  fs::create_directories(data);
  std::string text;
  // The rows differ in number and name alone. "Name " is also the text by which the scan below
  // recognises the start of a label.
  for (int i = 1; i <= 40; ++i) {
    text += std::to_string(i) + " | Name " + std::to_string(i) +
            " | 111-11-1111 | 1 Main St | Town, ST 00000 | M | A | H | 26 | 0 | 1 | 1 | 0 | "
            "01/01/26 | 10.00 | 1 | S | 0 |\n";
  }
  WriteText(dir / "staff.txt", text);
  std::string log;
  ASSERT_EQ(RunProgram({(kBin / "payimport").string(), (dir / "staff.txt").string(), "--client",
                        "LB", "--period", "0626", "--to", data.string(), "--company", "Labels"},
                       &log),
            0)
      << log;
  ASSERT_EQ(
      RunProgram({(kBin / "kv").string(), "setup", "--home", home.string(), "--data", data.string(),
                  "--programs", kBin.string(), "--client", "LB", "--date", "06/30/26"},
                 &log),
      0)
      << log;
  // Clears the output directory before the run, so the lines come from this run alone. The exit
  // code is checked with EXPECT because gtest's ASSERT cannot be used in a function that returns a
  // value.
  auto report = [&](const std::string& option) {
    fs::remove_all(out);
    EXPECT_EQ(
        RunProgram({(kBin / "kv").string(), "run", "payemp", "--home", home.string(), "--client",
                    "LB", "--choose", option, "--output", "text:" + out.string() + "/"},
                   &log),
        0)
        << log;
    std::vector<std::string> lines;
    for (const auto& entry : fs::directory_iterator(out)) {
      std::string line;
      for (char c : ReadText(entry.path())) {
        if (c == '\n') {
          lines.push_back(line);
          // Carriage returns and form feeds are dropped: "\fPage 2\r\n" is kept as "Page 2".
          line.clear();
        } else if (c != '\r' && c != '\f') {
          line += c;
        }
      }
    }
    return lines;
  };
  const std::vector<std::string> lines = report("6");
  int pages = 0, labels = 0;
  // True from a label's name line to its "Period ending" line. A page heading met in between means
  // the label was split.
  bool inLabel = false;
  for (const std::string& line : lines) {
    if (line.find("Page ") != std::string::npos) {
      ++pages;
      EXPECT_FALSE(inLabel) << "a page starts inside a label";
    }
    if (line.find("Name ") != std::string::npos) {
      inLabel = true;
      ++labels;
    }
    if (line.find("Period ending") != std::string::npos) inLabel = false;
  }
  // All forty labels must be found, and at least four page headings, or the split check would have
  // had few or no page breaks to test.
  EXPECT_EQ(labels, 40);
  EXPECT_GE(pages, 4);
}

TEST(PayrollDemo, PayimportWritesNothingWhenTheFileHasErrors) {
  TempDir dir;
  std::string out;
  const std::string demo = std::string(KP_SOURCE_DIR) + "/data/demo/employees.txt";
  ASSERT_EQ(RunProgram({(kBin / "payimport").string(), demo, "--client", "DM", "--period", "0626",
                        "--to", dir.path().string()},
                       &out),
            0)
      << out;
  // The bytes after a good import are the reference for both comparisons below: after the refused
  // file and after the repeated import.
  const std::vector<std::uint8_t> master = ReadBytes(dir / "CDM26.PR1");
  // The ninth field, pay periods, holds 25, where the label rows above have an accepted 26.
  WriteText(dir / "bad.txt",
            "7 | Seven | | | | S | A | H | 25 | 0 | 0 | 0 | 0 | 01/01/25 | 10 | 0 | S | 0 |\n");
  // Run with --fresh over existing files: the master must stay the same even then, so the bad row
  // has to be found before anything is replaced.
  EXPECT_EQ(RunProgram({(kBin / "payimport").string(), (dir / "bad.txt").string(), "--client", "DM",
                        "--period", "0626", "--to", dir.path().string(), "--fresh"},
                       &out),
            1);
  EXPECT_NE(out.find("bad.txt:1: pay periods \"25\" is not accepted"), std::string::npos) << out;
  EXPECT_EQ(ReadBytes(dir / "CDM26.PR1"), master);
  // A period whose month is not 01 to 12 is refused: nothing is written.
  for (const char* period : {"2606", "0026", "1326"}) {
    // Read as MMYY, these give months 26, 00 and 13. The exit code is 2 here, against 1 for errors
    // inside the employee file. Client PX has no files yet, so the check after the loop can tell
    // that none were made.
    EXPECT_EQ(RunProgram({(kBin / "payimport").string(), demo, "--client", "PX", "--period", period,
                          "--to", dir.path().string()},
                         &out),
              2)
        << period;
    EXPECT_NE(out.find("the period is MMYY"), std::string::npos) << out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "CPX.PR4"));
  // Run again, the employees on file already are left as they are.
  EXPECT_EQ(RunProgram({(kBin / "payimport").string(), demo, "--client", "DM", "--period", "0626",
                        "--to", dir.path().string()},
                       &out),
            0);
  EXPECT_NE(out.find("0 employees added"), std::string::npos) << out;
  EXPECT_EQ(ReadBytes(dir / "CDM26.PR1"), master);
}

}  // namespace
}  // namespace kp::test
