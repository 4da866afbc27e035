// The calls the service core answers: the KV service and the scripted
// service the program tests run on give the same answers to the same calls,
// so the program tests see the product's call semantics.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/service.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/scripted_service.h"

namespace kp::test {
namespace {

// One call to make on both services. The expected answer is not kept here, because the KV service
// supplies it; what only names the call in a failure message.
struct CoreCall {
  const char* what;
  std::uint8_t code;
  std::uint8_t sub;
  int n;
  const char* text;  // nullptr: no text passed
};

// In order: a later call may read what an earlier one wrote.
constexpr CoreCall kCalls[] = {
    {"the data drive", kGetSharedValue, 1, kValDrives, nullptr},
    {"the program drive", kGetSharedValue, 0, kValDrives, nullptr},
    {"a statement date written", kPutSharedValue, 0, kValStatementDate, "06/30/89"},
    {"moves the period code", kGetSharedValue, 0, kValPeriodSettings, nullptr},
    {"a date that is none", kPutSharedValue, 0, kValStatementDate, "13/30/89"},
    {"leaves the period code", kGetSharedValue, 0, kValPeriodSettings, nullptr},
    {"a value's number is its text's", kPutSharedValue, 0, kValReportMargin, "12abc"},
    {"read back", kGetSharedValue, 0, kValReportMargin, nullptr},
    {"a byte cell written", kPokeSharedByte, 77, 500, nullptr},
    {"read back", kPeekSharedByte, 0, 500, nullptr},
    {"a data file", kResolvePath, 0, 1, "^CHART.GL1"},
    {"found whatever its case", kResolvePath, 0, 1, "A:^chart.gl1"},
    {"a program is its lower-case executable", kResolvePath, 0, 1, "B:^LEDREG"},
    {"a file on the program drive keeps its name", kResolvePath, 0, 1, "B^LAYOUT.DAT"},
    {"a name that leaves its folder", kResolvePath, 0, 1, "^../CHART.GL1"},
    {"a drive not mapped", kResolvePath, 0, 1, "Q:^CHART.GL1"},
    {"a rename whose old file is there", kResolvePath, 0, 2, "A:CHART.GL1^A:NEW.GL1"},
    {"a rename whose old file is not", kResolvePath, 0, 2, "NONE.GL1^NEW.GL1"},
    {"a rename to a name that leaves", kResolvePath, 0, 2, "CHART.GL1^../NEW.GL1"},
    {"a file located by a bad name", kLocateFile, 1, -1, "../CHART.GL1"},
    {"is a bad file name", kLocateFile, 255, 128, nullptr},
    {"a file located by a plain name", kLocateFile, 1, -1, "CHART.GL1"},
    {"is fine", kLocateFile, 255, 128, nullptr},
    {"a record count kept", kSharedRecordCount, 3, 42, nullptr},
    {"asked again", kSharedRecordCount, 3, -1, nullptr},
    {"the file lock gives the count", kLockFile, 3, 1, nullptr},
    {"a record lock", kLockRecord, 3, 7, nullptr},
    {"the date line returns its number", kSetReportDateLine, 0, 80, "As of 03/31/88"},
    {"its follower", kConfirmReportDateLine, 0, 80, nullptr},
    {"a call with no effect", kScreenNoOpB, 0, 5, nullptr},
    {"another", kLockNoOp, 0, 5, nullptr},
};

// Makes each call on both services in turn and compares the number returned, the text and the
// escape. Both go through the whole list, so the state that earlier calls leave behind stays in
// step, and one wrong answer can bring others after it.
TEST_F(PlatformTest, TheKvServiceAndTheScriptedServiceAnswerTheCoreCallsAlike) {
  SetUpSession();
  // Has to exist before the calls start, as several of them look for CHART.GL1 on the data drive.
  WriteText(data / "CHART.GL1", "chart");
  ServiceClient real(MakeService());
  // Gets the same two folders that SetUpSession mapped to A: and B:, so that resolved paths can be
  // compared as plain text.
  ScriptedService scripted(data, programs);
  ServiceClient test(scripted);
  for (const CoreCall& c : kCalls) {
    // A call without text takes the shorter overload: a string_view must not be built from a null
    // pointer, and an empty text would be a different call.
    const int want = c.text != nullptr ? real.Invoke(c.code, c.sub, c.n, std::string_view(c.text))
                                       : real.Invoke(c.code, c.sub, c.n);
    const int got = c.text != nullptr ? test.Invoke(c.code, c.sub, c.n, std::string_view(c.text))
                                      : test.Invoke(c.code, c.sub, c.n);
    EXPECT_EQ(got, want) << c.what;
    EXPECT_EQ(test.text(), real.text()) << c.what;
    EXPECT_EQ(test.escape(), real.escape()) << c.what;
  }
  // A few answers pinned, so that the two cannot agree on a wrong one.
  EXPECT_EQ(real.Invoke(kGetSharedValue, 0, kValPeriodSettings), 689);
  EXPECT_EQ(real.Invoke(kResolvePath, 0, 1, std::string_view("B:^LEDREG")), 1);
  EXPECT_EQ(real.text(), (programs / "ledreg").string());
  // The answer to the name comes in two steps: this call hands it over, and the next one, with 255
  // and 128, asks how it went. The slash makes it a bad file name.
  real.Invoke(kLocateFile, 1, -1, std::string_view("A/B"));
  EXPECT_EQ(real.Invoke(kLocateFile, 255, 128), kErrBadFileName);
}

}  // namespace
}  // namespace kp::test
