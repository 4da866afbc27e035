// The KV service on a virtual console, driven by a program on the frame with
// scripted keys: start-up, presence, the emergency stop, the session and the
// run-time error box.
#include "platform/kv_service.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/errors.h"
#include "platform/menu_program.h"
#include "tests/platform/demo_program.h"
#include "tests/platform/kv_service_fixture.h"

namespace kp::test {
namespace {

namespace fs = std::filesystem;

// --- start-up and presence ------------------------------------------------------

TEST_F(KvServiceTest, WithoutASessionTheProgramPrintsTheThreeLinesAndEnds99) {
  // No SetUpSession here, so home does not exist when the program starts. The refusal has to go to
  // the plain stream while the console stays blank, and exit code 99 sets it apart from a normal
  // end, which returns 0.
  DemoProgram program(MakeService());
  EXPECT_EQ(program.Run(), 99);
  EXPECT_EQ(plain.str(),
            "Error: the Kestrovan interrupt is not present.\r\r\n"
            "       Execute KV to set it up.\r\r\n"
            "       or verify that USERLIB.exe is in the search path.\r\r\n");
  EXPECT_EQ(console.ScreenText().find_first_not_of(" \n"), std::string::npos) << "nothing drawn";
  EXPECT_FALSE(fs::exists(home)) << "the check creates no session";
}

// Presence and session values are separate: an empty vector makes Present() false while the values
// from SetUpSession remain. Run() must then register again and carry on to the menu, so plain
// stays empty, unlike in the test above.
TEST_F(KvServiceTest, AClearedVectorIsRegisteredAgainWhenTheSessionExists) {
  SetUpSession();
  platform::SessionStore store(home);
  ASSERT_EQ(store.WriteVector({}), "");
  ASSERT_FALSE(store.Present());
  console.PushKeys("4");  // Return to Program Menu
  DemoProgram program(MakeService());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_TRUE(store.Present());
  EXPECT_EQ(plain.str(), "");
}

// The same program name takes two forms: the shared value holds MENU, while the path started under
// programs ends in menu.
TEST_F(KvServiceTest, MenuShowsTheOptionsAndReturnHandsOverToTheMenuProgram) {
  SetUpSession();
  console.PushKeys("4");
  DemoProgram program(MakeService());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_TRUE(console.Showed("Print the Demo Report"));
  EXPECT_TRUE(console.Showed("Acme Ltd")) << "status line shows the company";
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (programs / "menu").string()) << "program names are lower-case executables";
  EXPECT_EQ(Value(kValNextProgram), "MENU");
  EXPECT_EQ(Value(kValProgramName), "KPDEMO");
  EXPECT_EQ(Value(kValVersion), "4.00");
}

// No keys are scripted, because the program must end before it reads any. It still returns 0, and
// with started empty there is no handover to the menu program either.
TEST_F(KvServiceTest, RunFlagNotSetEndsTheProgramWithoutAMenu) {
  SetUpSession();
  platform::SessionStore(home).UpdateValues(
      [](platform::SessionValues& v) { v.Set(kValRunFlag, "", 0); });
  DemoProgram program(MakeService());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_FALSE(console.Showed("Print the Demo Report"));
  EXPECT_TRUE(started.empty());
}

TEST_F(KvServiceTest, CtrlCIsTheEmergencyStopAtTheMenuTheOutputChoiceTheErrorBoxAndWhilePrinting) {
  struct Case {
    const char* where;
    const char* keys;
    int failWrite;  // the report file's Nth write fails with a full disk (the first is the cut-short mark)
  };
  // The same keys "32" and Ctrl+C reach different readers depending on failWrite. Write 2 is the
  // first page and write 3 the second, so there the error box takes the Ctrl+C; in the last row
  // the printing report reads it.
  const Case cases[] = {
      {"the menu", "\x03", 0},
      {"the output choice", "3\x03", 0},
      {"the error box of a full disk", "32\x03", 3},
      {"the error box of the first page's write", "32\x03", 2},
      {"a report printing", "32\x03", 0},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh home: the previous one cleared the run flag and may have left a
    // report, which would upset the spool count below.
    fs::remove_all(home);
    SetUpSession();
    FailingIo io(c.failWrite);
    console.PushKeys(c.keys);
    DemoProgram program(MakeService(KvServiceOptions{&io, std::nullopt, nullptr, nullptr}));
    program.reportLines = 400;
    EXPECT_EQ(program.Run(), Program::kEmergencyStopExit) << c.where;
    service.reset();  // the service ends with the program
    EXPECT_TRUE(started.empty()) << c.where;
    platform::SessionStore store(home);
    EXPECT_NE(store.Values().Value(kValRunFlag).number, kRunFlagValue) << c.where;
    const std::vector<fs::path> spooled = SpoolFiles(home);
    // The key 2 selects the text file, so "32" and Ctrl+C leaves one file, while "3" and Ctrl+C
    // stops at the output choice and leaves none. One file is expected even when the first page's
    // write fails, since the cut-short mark was written before it.
    EXPECT_EQ(spooled.size(), std::string(c.keys).find('2') != std::string::npos ? 1u : 0u)
        << c.where;
    for (const fs::path& f : spooled) {
      const std::string text = ReadText(f);
      EXPECT_EQ(text.find("Line 400 "), std::string::npos) << c.where;
      EXPECT_TRUE(text.find("*** Report stopped by the user ***") != std::string::npos ||
                  text.find(platform::kUnfinishedReport) != std::string::npos)
          << c.where << ": a report cut short says so";
    }
  }
}

// The service's own screens that only show something (a notice, the key
// list, the viewer) end the program on Ctrl+C as every entry does.
TEST_F(KvServiceTest, CtrlCAtTheServicesOwnScreensIsTheEmergencyStopToo) {
  // Keys go in two stages because a printing report reads keys too: a Ctrl+C queued from the start
  // could stop the report before the viewer or the notice appears. Rows with an empty `then` queue
  // everything at once.
  struct Case {
    const char* where;
    std::vector<Key> keys;
    const char* shown;  // once this is on the screen, `then` is typed
    std::vector<Key> then;
    bool damagedSession = false;
  };
  const Key ctrlC{Key::kCtrlC, 3};
  const Key one = Key::Char('1'), two = Key::Char('2'), three = Key::Char('3');
  const Case cases[] = {
      {"the menu's key list", {Key::Function(1), ctrlC}, "", {}},
      {"the free-memory box", {Key::Function(9), ctrlC}, "", {}},
      {"the statement date box", {Key::Function(2), ctrlC}, "", {}},
      {"the client list", {one, ctrlC}, "", {}},
      {"the report viewer", {three, one}, "Lines 1-", {ctrlC}},
      {"the viewer's search", {three, one}, "Lines 1-", {Key::Char('/'), Key::Char('a'), ctrlC}},
      {"the viewer's key list", {three, one}, "Lines 1-", {Key::Function(1), ctrlC}},
      {"the notice that names the report file", {three, two}, "The report is in", {ctrlC}},
      {"the notice of a damaged session", {ctrlC}, "", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    fs::remove_all(home);
    SetUpSession();
    // The value's closing quote is missing, which makes the session file damaged. This has to be
    // written after SetUpSession, which would otherwise have no session to damage, and before the
    // program starts.
    if (c.damagedSession) WriteText(home / "session", "kestrovan-session 1\nvalue 1 0 \"AB");
    for (const Key& k : c.keys) console.PushKey(k);
    if (!c.then.empty()) console.PushKeysWhenShown(c.shown, c.then);
    DemoProgram program(MakeService());
    program.reportLines = 5;
    EXPECT_EQ(program.Run(), Program::kEmergencyStopExit);
    service.reset();  // the service ends with the program
    EXPECT_TRUE(started.empty());
    // An empty queue shows that the Ctrl+C itself was read; a program that ended earlier would
    // leave keys behind.
    EXPECT_EQ(console.KeysLeft(), 0u);
    EXPECT_NE(platform::SessionStore(home).Values().Value(kValRunFlag).number, kRunFlagValue);
  }
}

TEST_F(KvServiceTest, ADamagedSessionFileIsReportedAndAFreshSessionRuns) {
  SetUpSession();
  // The first value is whole and the second breaks off inside its quotes. The text is kept in a
  // variable so that session.damaged can be compared with it byte for byte, while the new session
  // file must parse.
  const std::string damaged = "kestrovan-session 1\nvalue 1 0 \"AB\"\nvalue 2 0 \"Acme";
  WriteText(home / "session", damaged);
  console.PushKeys(" 4");  // a key for the notice, then leave
  DemoProgram program(MakeService());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_TRUE(console.Showed("was damaged"));
  EXPECT_EQ(ReadText(home / "session.damaged"), damaged) << "the damaged file is kept";
  EXPECT_TRUE(platform::ParseValues(ReadText(home / "session")).has_value());
  EXPECT_EQ(started.size(), 1u);
}

// Esc counts as choice 3, the same number as the menu key. Ctrl+C also returns 3, so only the text
// tells them apart: empty for an ordinary choice, the kCtrlC character for the emergency stop. A
// caller that looks at the number alone would miss the stop.
TEST_F(KvServiceTest, ShowRunErrorGivesTheUsersChoice) {
  SetUpSession();
  ServiceClient kv(MakeService());
  for (const auto& [keys, choice] :
       std::vector<std::pair<std::string, int>>{{"2", 2}, {"3", 3}, {"1", 1}, {"\x1b", 3}}) {
    console.PushKeys(keys);
    EXPECT_EQ(kv.ShowRunError(53, "CAB0388.GL1"), choice) << keys;
    EXPECT_EQ(kv.text(), "") << keys;
  }
  // Ctrl+C: the menu, with the character that makes it the emergency stop.
  console.PushKeys("\x03");
  EXPECT_EQ(kv.ShowRunError(53, "CAB0388.GL1"), 3);
  EXPECT_EQ(kv.text(), std::string(1, kCtrlC));
  EXPECT_TRUE(console.Showed("Error 53: File not found"));
  EXPECT_TRUE(console.Showed("CAB0388.GL1"));
}

}  // namespace
}  // namespace kp::test
