#include "core/frame.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_service.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

using test::RecordedCall;
using test::ScriptedService;
using test::TempDir;

// A small program on the frame: one entry option, one option that opens a
// file the service refuses, one that divides by zero, and the way out.
class FrameProgram : public Program {
 public:
  explicit FrameProgram(Service& service) : Program(service, "FRAMET") {}
  std::vector<std::string> entries;
  int divisions = 0;
  int loads = 0;
  std::string fileName = "../OUTSIDE.DAT";

 protected:
  std::vector<std::string> OptionLabels() const override {
    return {"Enter a name", "Open a file", "Divide", "Return to Program Menu", "Report", "Windows"};
  }
  void RunOption(int option) override {
    switch (option) {
      case 1: entries.push_back(ReadField(10, 5, 8)); break;
      case 2: Open(fileName, 1, 40); break;
      case 3:
        if (Handle(kErrDivisionByZero, "") == ErrorChoice::kContinue) ++divisions;
        break;
      case 4: ReturnToProgramMenu();
      case 5:
        StartReport("LINES");
        for (int i = 1; i <= 5; ++i) {
          printer().Line("line " + std::to_string(i));
          LinePrinted(1);
        }
        EndReport();
        break;
      case 6:
        rows.push_back(MessageRow(4));
        for (const char* text : {"7", "0", "35", "x"}) digits.push_back(MessageDigit(text));
        HighlightColours();
        break;
    }
  }

 public:
  std::vector<int> rows, digits;
  void LoadClient() override { ++loads; }
};

class FrameTest : public testing::Test {
 protected:
  TempDir dir;
  ScriptedService service{dir.path()};

  int Run() {
    FrameProgram program(service);
    int code = program.Run();
    last = program.entries;
    divisions = program.divisions;
    return code;
  }
  std::vector<std::string> last;
  int divisions = 0;

  int Count(std::uint8_t code) const { return static_cast<int>(service.CallsOf(code).size()); }
};

TEST_F(FrameTest, MissingServicePrintsThreeLinesAndExits99) {
  service.present = false;
  EXPECT_EQ(Run(), 99);
  EXPECT_EQ(service.screen,
            "Error: the Kestrovan interrupt is not present.\r\r\n"
            "       Execute KV to set it up.\r\r\n"
            "       or verify that USERLIB.exe is in the search path.\r\r\n");
  EXPECT_TRUE(service.calls.empty());
}

TEST_F(FrameTest, TheInstallEntryMayRegisterTheService) {
  service.present = false;
  service.installRegisters = true;
  service.Reply("4");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Count(kShowMenu), 1);
}

TEST_F(FrameTest, StartUpReadsAndWritesTheSharedValuesInOrder) {
  service.Reply("4");
  Run();
  std::vector<std::string> seen;
  for (const RecordedCall& c : service.calls) {
    if (c.code == kGetSharedValue)
      seen.push_back("V" + std::to_string(c.n) + (c.n == 16 ? "." + std::to_string(c.sub) : ""));
    if (c.code == kPutSharedValue) seen.push_back("U" + std::to_string(c.n));
    if (c.code == kPeekSharedByte) seen.push_back("W" + std::to_string(c.n & 0xFFFF));
    if (c.code == kDefineMenuLine) break;
  }
  const std::vector<std::string> expected = {"V2",    "V1",    "V7",  "V8",     "V20", "V21", "V22",
                                             "V16.1", "V16.0", "W91", "W92",    "W93", "V13", "U3",
                                             "U4",    "V5",    "V28", "W61956", "V20"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(service.ValueText(kValProgramName), "FRAMET");
  EXPECT_EQ(service.ValueText(kValVersion), "4.00");
}

TEST_F(FrameTest, WithoutTheRunFlagNoMenuIsShown) {
  service.SetValue(kValRunFlag, "", 0);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Count(kShowMenu), 0);
  EXPECT_TRUE(service.started.empty());
}

TEST_F(FrameTest, AProgramNamedAtRegistrationStartsAtOnce) {
  service.startAtOnce = "LEDREG";
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Count(kShowMenu), 0);
  ASSERT_EQ(service.started.size(), 1u);
  // A program on the program drive is its lower-case executable.
  EXPECT_EQ(service.started[0], (dir / "ledreg").string());
  EXPECT_EQ(service.ValueText(kValNextProgram), "LEDREG");
}

TEST_F(FrameTest, ReturnToProgramMenuHandsOverWithTheSharedValues) {
  service.Reply("4");
  Run();
  ASSERT_EQ(service.started.size(), 1u);
  EXPECT_EQ(service.started[0], (dir / "menu").string());
  EXPECT_EQ(service.ValueText(kValNextProgram), "MENU");
  EXPECT_EQ(service.ValueText(kValCompanyName), "Test Company");
  // The program loaded no client: the session keeps the one it had.
  for (const auto& put : service.CallsOf(kPutSharedValue))
    EXPECT_NE(put.n, kValClientCode) << put.text;
}

TEST_F(FrameTest, MenuKeyClasses) {
  // 9 is no option: class 6 asks MenuSpecialKey and reads again without a
  // new menu; class 3 redraws nothing; class 0 and 8 act like 6; class 1
  // re-reads the dates and shows the menu again.
  service.SetValue(kValStatementDate, "03/31/88");
  service.Reply("9", 6).Reply("x", 3).Reply("x", 0).Reply("x", 8).Reply("x", 1).Reply("4");
  Run();
  EXPECT_EQ(Count(kMenuSpecialKey), 3);
  EXPECT_EQ(Count(kShowMenu), 2);
  EXPECT_EQ(Count(kReadMenuChoice), 6);
  EXPECT_EQ(Count(kDefineMenuLine), 6);  // the option lines only on the first pass
}

TEST_F(FrameTest, KeyClass4StartsTheNamedProgram) {
  service.Reply("FINRPT", 4);
  Run();
  ASSERT_EQ(service.started.size(), 1u);
  EXPECT_EQ(service.started[0], (dir / "finrpt").string());
}

TEST_F(FrameTest, ARepliedNumberWithCommandLettersIsNoOption) {
  // "1E0" holds an E: it reads as 0, so it is handled by its key class.
  service.Reply("1E0", 3).Reply("4");
  Run();
  EXPECT_EQ(Count(kReadField), 0);
}

TEST_F(FrameTest, EscInsideAnOptionReturnsToTheMenu) {
  service.Reply("1").Escape().Reply("1").Reply("SMITH").Reply("4");
  Run();
  EXPECT_EQ(last, std::vector<std::string>{"SMITH"});
  EXPECT_EQ(Count(kShowMenu), 3);
}

TEST_F(FrameTest, CtrlCAtEveryKindOfPromptIsTheEmergencyStop) {
  struct Case {
    const char* where;
    std::vector<std::pair<std::string, int>> before;  // replies before the Ctrl+C
  };
  const Case cases[] = {
      {"the menu", {}},
      {"a field", {{"1", 0}}},
      {"the report output choice", {{"5", 0}}},
      {"the run-time error box", {{"2", 0}}},
      {"the error box after a retry", {{"2", 0}, {"", 2}}},
  };
  for (const Case& c : cases) {
    ScriptedService s(dir.path());
    for (const auto& [text, number] : c.before) s.Reply(text, number);
    s.CtrlC();
    FrameProgram program(s);
    EXPECT_EQ(program.Run(), Program::kEmergencyStopExit) << c.where;
    EXPECT_TRUE(s.started.empty()) << c.where;
    EXPECT_EQ(s.ValueText(kValRunFlag), "") << c.where;
    ASSERT_FALSE(s.CallsOf(kReleaseLocks).empty());
    EXPECT_EQ(s.CallsOf(kReleaseLocks).back().sub, 255) << c.where << ": files closed";
    EXPECT_TRUE(s.printed.empty()) << c.where;
    EXPECT_EQ(s.RepliesLeft(), 0u) << c.where;
  }
}

TEST_F(FrameTest, ColourRuleAndTheWindowRowAndDigitRoutines) {
  // Cells 91, 92, 93: normal and highlight colours; a pair whose cells are
  // equal is white on black.
  struct Case {
    int fg, bg, hi;
    std::pair<int, int> normal, highlight;
  };
  const Case cases[] = {
      {7, 1, 15, {7, 1}, {15, 1}},
      {14, 1, 1, {14, 1}, {7, 0}},  // highlight equal to the background
      {3, 3, 12, {7, 0}, {12, 3}},  // normal pair equal: the highlight keeps cell 92
      {5, 5, 5, {7, 0}, {7, 0}},
  };
  for (const Case& c : cases) {
    ScriptedService s(dir.path());
    s.SetCell(kCellNormalFg, c.fg);
    s.SetCell(kCellNormalBg, c.bg);
    s.SetCell(kCellHighlightFg, c.hi);
    s.Reply("6").Reply("4");
    FrameProgram program(s);
    program.Run();
    ASSERT_GE(s.colours.size(), 6u);
    EXPECT_EQ(s.colours.front(), c.normal) << c.fg << "/" << c.bg << "/" << c.hi;
    EXPECT_EQ(s.colours.back(), c.highlight) << c.fg << "/" << c.bg << "/" << c.hi;
    // Each sub-function 7 sets the normal colours again.
    EXPECT_EQ(s.colours[s.colours.size() - 2], c.normal);
    EXPECT_EQ(program.rows, std::vector<int>{4});
    EXPECT_EQ(program.digits, (std::vector<int>{7, 1, 1, 0}));
  }
}

TEST_F(FrameTest, ErrorsOfferRetryContinueAndTheMenu) {
  // The refused name is error 64: retry once (the open is tried again),
  // then back to the menu; again, and continue, which tries the open again
  // too, then the menu.
  service.Reply("2").Reply("", 2).Reply("", 3).Reply("2").Reply("", 1).Reply("", 3).Reply("4");
  Run();
  auto errors = service.CallsOf(kShowRunError);
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0].n, kErrBadFileName);
  EXPECT_EQ(errors[0].text, "../OUTSIDE.DAT");
  EXPECT_EQ(Count(kShowMenu), 3);
  EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "OUTSIDE.DAT"));
}

TEST_F(FrameTest, AReportStoppedWithEscIsStillEndedThroughTheService) {
  service.stopReportAtLine = 2;
  service.Reply("5").Reply("2").Reply("5").Reply("2").Reply("4");
  Run();
  // The first report stops at its second line, the second at its first (the
  // service goes on answering Esc).
  EXPECT_EQ(service.PrintedLines(), (std::vector<std::string>{"line 1", "line 2", "line 1"}));
  EXPECT_EQ(Count(kRestoreAfterReport), 2);
  EXPECT_EQ(Count(kShowMenu), 3);
}

TEST_F(FrameTest, AReportRunsToItsEnd) {
  service.Reply("5").Reply("2").Reply("4");
  Run();
  EXPECT_EQ(service.PrintedLines(),
            (std::vector<std::string>{"line 1", "line 2", "line 3", "line 4", "line 5"}));
  EXPECT_EQ(Count(kRestoreAfterReport), 1);
  ASSERT_EQ(service.CallsOf(kChooseOutput).size(), 1u);
}

TEST_F(FrameTest, DivisionByZeroIsIgnored) {
  service.Reply("3").Reply("4");
  Run();
  EXPECT_EQ(divisions, 1);
  EXPECT_EQ(Count(kShowRunError), 0);
}

TEST_F(FrameTest, AFixedClientDropsTrailingBlanks) {
  service.SetCell(kCellFixedClientFlag, 1);
  service.SetCell(kCellFixedClient1, 'A');
  service.SetCell(kCellFixedClient2, ' ');
  service.Reply("4");
  Run();
  EXPECT_EQ(service.ValueText(kValClientCode), "A");
}

TEST_F(FrameTest, MultiUserNumber28CountsOnlyWithTextN) {
  struct Case {
    const char* text;
    int number;
    bool shared;
  };
  for (const Case& c :
       {Case{"", 0, false}, Case{"N", 28, true}, Case{"X", 28, false}, Case{"", 2, true}}) {
    ScriptedService s(dir.path());
    s.SetValue(kValMultiUser, c.text, c.number);
    s.Reply("2").Reply("4");
    FrameProgram program(s);
    program.fileName = "SHARED.DAT";
    program.Run();
    // Shared files report their record counts to the service.
    EXPECT_EQ(s.CallsOf(kSharedRecordCount).empty(), !c.shared) << c.text << " " << c.number;
  }
}

}  // namespace
}  // namespace kp
