// The KV service's shared values and file calls: the drive map, refused
// names, values kept in the session home.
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

// --- files ---------------------------------------------------------------------

TEST_F(KvServiceTest, ResolvePathMapsDrivesAndRefusesNamesThatLeaveTheirDirectory) {
  SetUpSession();
  WriteText(data / "cab0388.gl1", "x");  // copied from DOS media in lower case
  ServiceClient kv(MakeService());
  // A name without a drive letter is looked up on A:. An existing file is found whatever its case,
  // and a new name is kept as given. A refused name gives 0 and an empty path, be it for a
  // separator, a parent directory or a drive that is not mapped.
  struct Case {
    std::string in;
    int result;
    fs::path path;
  } cases[] = {
      {"A:^CAB0388.GL1", 1, data / "cab0388.gl1"},
      {"^CAB0388.GL1", 1, data / "cab0388.gl1"},
      {"a:^NEW.GL2", 1, data / "NEW.GL2"},
      {"B:^FINRPT", 1, programs / "finrpt"},
      {"B:^DEFAULT.GL3", 1, programs / "DEFAULT.GL3"},
      {"^../x", 0, {}},
      {"A:^..", 0, {}},
      {"A:^/etc/passwd", 0, {}},
      {"A:^sub/x", 0, {}},
      {"A:^a\\b", 0, {}},
      {"K:^X", 0, {}},
      {"C:^X", 0, {}},
  };
  for (const Case& c : cases) {
    kv.ResolvePath(1, c.in);
    EXPECT_EQ(kv.number(), c.result) << c.in;
    EXPECT_EQ(kv.text(), c.path.string()) << c.in;
  }
  // Mode 2 takes two names joined by ^. The first must exist and the second must be acceptable, or
  // the result is 0.
  EXPECT_EQ(kv.ResolvePath(2, "CAB0388.GL1^CAB0388.BAK"), 1);
  EXPECT_EQ(kv.ResolvePath(2, "MISSING.GL1^X.GL1"), 0);
  EXPECT_EQ(kv.ResolvePath(2, "CAB0388.GL1^../X"), 0);
}

TEST_F(KvServiceTest, ARefusedNameIsABadFileNameForTheRecordFiles) {
  SetUpSession();
  ServiceClient kv(MakeService());
  RecordingErrors errors(ErrorChoice::kContinue, 1);
  RecordFiles files(kv, errors);
  // Continue tries the locate again; the user then leaves for the menu.
  EXPECT_THROW(files.Open("../ESCAPE.DAT", 1, 128), BackToMenu);
  // One entry for the first try and one for the repeated one.
  EXPECT_EQ(errors.numbers, (std::vector<int>{kErrBadFileName, kErrBadFileName}));
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_FALSE(fs::exists(dir / "ESCAPE.DAT"));
}

TEST_F(KvServiceTest, SharedValuesPersistAndTheDateMovesThePeriod) {
  SetUpSession();
  {
    // This service ends with the block, so the next one can get the values only from the session
    // home.
    ServiceClient kv(MakeService());
    kv.PutSharedValue(kValStatementDate, "06/30/89");
    kv.PokeSharedByte(kCellFixedClientFlag, 1);
    // The index picks the drive: 1 gives A: and 0 gives B:.
    EXPECT_EQ(kv.GetSharedValue(kValDrives, 1), 0);
    EXPECT_EQ(kv.text(), "A:");
    kv.GetSharedValue(kValDrives, 0);
    EXPECT_EQ(kv.text(), "B:");
    kv.GetSharedValue(kValMenuProgram);
    EXPECT_EQ(kv.text(), "MENU");
  }
  ServiceClient again(MakeService());
  again.GetSharedValue(kValPeriodSettings);
  // Only the date was set, yet the period follows it: 06/30/89 gives month 06 and year 89.
  EXPECT_EQ(again.text().substr(0, 4), "0689");
  EXPECT_EQ(again.PeekSharedByte(kCellFixedClientFlag), 1);
  EXPECT_EQ(again.GetSharedValue(kValRunFlag), kRunFlagValue);
}

}  // namespace
}  // namespace kp::test
