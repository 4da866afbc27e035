/*
 * Tests stations, the numbered sessions that several terminals run under one home, each owned by a
 * process id. OpenStation gives a station its own values, taken from the home, and returns its
 * name, an error text and a seed; the tests then reach it through a store made from the home path
 * and that name. CloseStation takes the seed back and carries changed settings into the home.
 * Whether a station counts as running depends on its owner, so the tests use their own process id
 * for a live one and that of an ended child for a dead one.
 */
#include "platform/stations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "core/service.h"
#include "tests/support/test_files.h"

namespace kp::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteText;

// A process id that is surely gone: a child that has ended and been reaped.
pid_t DeadPid() {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and buffered output that the child copied from the test process.
  if (child == 0) ::_exit(0);
  // Until it is waited for, an ended child stays in the process table and its id still counts as
  // existing.
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

class StationsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(home.CreateHome(), "");
    ASSERT_EQ(home.UpdateValues([](SessionValues& v) {
      // Has to come first, since it replaces all the values and would wipe out those set below.
      v = DefaultValues();
      v.Set(kValRunFlag, "", 0);  // a run ended by Ctrl+C left it empty
      v.Set(kValClientCode, "AB", 0);
      v.Set(kValCompanyName, "Acme Ltd", 0);
      v.SetText(kValStatementDate, "03/31/88");
      v.SetText(kValReportMargin, "2");
    }),
              "");
  }
  TempDir dir;
  SessionStore home{dir / "home"};
};

TEST_F(StationsTest, AStationStartsFromTheHomeWithItsOwnRunFlagAndVector) {
  OpenedStation s = OpenStation(home, ::getpid(), "pts/7");
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.name, "1");
  SessionStore station(home.home(), s.name);
  EXPECT_TRUE(station.Present());
  EXPECT_FALSE(home.Present()) << "the home's vector is not the station's";
  EXPECT_EQ(station.Values().Value(kValRunFlag).number, kRunFlagValue);
  EXPECT_EQ(station.Values().Value(kValClientCode).text, "AB");
  // Ctrl+C in the station empties its run flag only.
  ASSERT_EQ(station.UpdateValues([](SessionValues& v) { v.Set(kValRunFlag, "", 0); }), "");
  // The first station's owner is still alive, so its number is not free and this one becomes 2,
  // although the same process owns both.
  OpenedStation other = OpenStation(home, ::getpid(), "pts/8");
  EXPECT_EQ(other.name, "2");
  EXPECT_EQ(SessionStore(home.home(), other.name).Values().Value(kValRunFlag).number,
            kRunFlagValue);

  const std::vector<StationInfo> running = RunningStations(home.home());
  ASSERT_EQ(running.size(), 2u);
  EXPECT_EQ(running[0].terminal, "pts/7");
  // Two stations run but one is returned: the station asked about is not counted as sharing with
  // itself.
  EXPECT_EQ(StationsSharingData(home.home(), "1").size(), 1u);
}

TEST_F(StationsTest, ClosingSavesBackOnlyTheKeptSettingsTheStationChanged) {
  OpenedStation s = OpenStation(home, ::getpid(), "");
  ASSERT_EQ(s.error, "");
  SessionStore station(home.home(), s.name);
  // The client code, the date and the colour cell must reach the home; the run flag and the
  // program name must not.
  ASSERT_EQ(station.UpdateValues([](SessionValues& v) {
    v.Set(kValClientCode, "XY", 0);
    v.SetText(kValStatementDate, "04/30/88");
    v.Set(kValRunFlag, "", 0);
    v.Set(kValProgramName, "FINRPT", 0);
    v.SetCell(kCellNormalBg, 4);
  }),
            "");
  // Meanwhile `kv setup` changed the margin in the home.
  ASSERT_EQ(home.UpdateValues([](SessionValues& v) { v.SetText(kValReportMargin, "7"); }), "");
  // The seed tells a changed setting from an old one. The margin was 2 at the start and still is
  // in the station, so the home's newer 7 stays; the client code went from AB to XY, so XY is
  // written.
  ASSERT_EQ(CloseStation(home, s.name, s.seed), "");
  SessionStore after(home.home());
  const SessionValues& v = after.Values();
  EXPECT_EQ(v.Value(kValClientCode).text, "XY");
  EXPECT_EQ(v.Value(kValStatementDate).text, "04/30/88");
  EXPECT_EQ(v.Cell(kCellNormalBg), 4);
  EXPECT_EQ(v.Value(kValReportMargin).number, 7)
      << "the station did not change it: the home's stays";
  EXPECT_EQ(v.Value(kValRunFlag).text, "") << "the run flag is the station's own";
  EXPECT_EQ(v.Value(kValProgramName).text, "");
  EXPECT_FALSE(fs::exists(station.StateDir()));
  EXPECT_TRUE(RunningStations(home.home()).empty());
}

TEST_F(StationsTest, AStationWhoseKvIsGoneIsNotListedAndItsNumberIsTakenAgain) {
  OpenedStation dead = OpenStation(home, DeadPid(), "pts/1");
  ASSERT_EQ(dead.name, "1");
  // Leaves something in the dead station's state that a new station of the same number could
  // wrongly pick up.
  SessionStore(home.home(), "1").AddNote("left behind");
  EXPECT_TRUE(RunningStations(home.home()).empty());
  OpenedStation s = OpenStation(home, ::getpid(), "pts/2");
  EXPECT_EQ(s.name, "1");
  EXPECT_EQ(SessionStore(home.home(), "1").TakeNotice(), "")
      << "nothing of the dead station is kept";
}

TEST_F(StationsTest, StationsOfOtherHomesOnTheSameDataDirectoryFindEachOther) {
  const fs::path data = dir / "data", otherHome = dir / "other-home";
  fs::create_directories(data);
  const pid_t dead = DeadPid();
  AnnounceOnData(data, {home.home(), "1", "pts/3", ::getpid()});
  AnnounceOnData(data, {otherHome, "2", "pts/4", dead});
  // Two rules apply: entries of the asking home are left out, and so are those whose process is
  // gone. Asked from otherHome, only the live station of the first home remains; asked from the
  // first home, nothing does.
  std::vector<DataStation> seen = OtherHomesOnData(data, otherHome);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].home, home.home());
  EXPECT_EQ(seen[0].name, "1");
  EXPECT_EQ(seen[0].terminal, "pts/3");
  EXPECT_TRUE(OtherHomesOnData(data, home.home()).empty())
      << "its own home is not another; the dead one is gone";
  WithdrawFromData(data, ::getpid());
  EXPECT_TRUE(OtherHomesOnData(data, otherHome).empty());
  // A data directory this user cannot write is left as it is.
  const fs::path readOnly = dir / "ro";
  fs::create_directories(readOnly);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  AnnounceOnData(readOnly, {home.home(), "1", "", ::getpid()});
  // Root may write despite the permission bits, so the file's absence can be expected only for
  // other users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(fs::exists(readOnly / ".kestrovan-stations"));
  }
  fs::permissions(readOnly, fs::perms::owner_all);
}

TEST_F(StationsTest, NotesReachTheStationOnceAndTheNameIsChecked) {
  OpenedStation s = OpenStation(home, ::getpid(), "");
  SessionStore station(home.home(), s.name);
  station.AddNote("first");
  // Notes are joined with "|" and one inside a note is not escaped, so this note reads like two.
  SessionStore(home.home(), s.name).AddNote("second|line");
  EXPECT_EQ(station.TakeNotice(), "first|second|line");
  EXPECT_EQ(station.TakeNotice(), "");
  // A name is a number from 1 to 9999 without leading zeros, which also rules out path parts such
  // as "../1".
  for (const char* bad : {"", "0", "01", "12345", "../1", "a"})
    EXPECT_FALSE(IsStationName(bad)) << bad;
  EXPECT_TRUE(IsStationName("9999"));
}

TEST_F(StationsTest, AProgramTakesItsStationOnlyFromTheKvStartThatRunsIt) {
  // This test process stands for the program: its parent is the owner.
  OpenedStation mine = OpenStation(home, ::getppid(), "");
  OpenedStation other = OpenStation(home, ::getpid(), "");
  ASSERT_EQ(mine.name, "1");
  ASSERT_EQ(other.name, "2");
  const char* saved = std::getenv(kStationVariable);
  // Copied because setenv may change or release the storage that getenv pointed to.
  const std::string before = saved != nullptr ? saved : "";
  ::setenv(kStationVariable, "1", 1);
  EXPECT_EQ(CurrentStation(home.home()), "1");
  ::setenv(kStationVariable, "2", 1);
  // Station 2 is running, but its owner is this process and not its parent, so the variable alone
  // does not give it away.
  EXPECT_EQ(CurrentStation(home.home()), "") << "another terminal's station";
  ::setenv(kStationVariable, "../1", 1);
  EXPECT_EQ(CurrentStation(home.home()), "");
  // An unset variable is removed again, not set to an empty text, which getenv would report as
  // present.
  if (saved != nullptr) {
    ::setenv(kStationVariable, before.c_str(), 1);
  } else {
    ::unsetenv(kStationVariable);
  }
}

}  // namespace
}  // namespace kp::platform
