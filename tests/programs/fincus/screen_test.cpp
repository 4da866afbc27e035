// FINCUS's input screens on the real KV service and a virtual terminal, as
// the user sees them: each question on a line of its own, and nothing of the
// questions before left around them.
#include <filesystem>

#include "platform/console.h"
#include "platform/kv_service.h"
#include "platform/session_store.h"
#include "programs/fincus/fincus.h"
#include "tests/programs/fincus/fincus_fixture.h"

namespace kp::test {
namespace {

namespace fs = std::filesystem;

class FincusScreenTest : public FincusTest {
 protected:
  FincusScreenTest() {
    WriteChart({{"1010", 1, 500, 12000, "Cash in bank"}, {"4010", 50, -3000, -36000, "Sales"}});
    WriteFielding({Format(0, 40, "$$#####,###.##", 0, "", 60, "$$#####,###.##", 0, "")});
    CustomRecord first = Line(1, 2, kLineInput, "Freight billed*", "", 1);
    first.SetAmounts(7, 8);
    WriteReport({Line(1, 0, kLineHeading, "Test*", "", 80), first,
                 Line(1, 3, kLineInput, "Other income*", "", 1),
                 Line(1, 4, kLineTotal1, "Total", "", 1)});
    platform::SessionStore store(home);
    EXPECT_EQ(store.CreateHome(), "");
    platform::DriveMap drives;
    drives.drives['A'] = data;
    drives.drives['B'] = root.path() / "program";
    EXPECT_EQ(store.WriteDrives(drives), "");
    EXPECT_EQ(store.UpdateValues([](platform::SessionValues& v) {
      v.Set(kValRunFlag, "66", kRunFlagValue);
      v.Set(kValClientCode, "AB", 0);
      v.SetText(kValStatementDate, "03/31/88");
      v.SetText(kValPeriodSettings, "0388");
      v.Set(kValReportMargin, "0", 0);
    }),
              "");
    EXPECT_EQ(store.Register(), "");
  }

  // "Compute All Amounts" on client AB, ENTER at the bypass question, then
  // `keys`; the run stops where the screen waits for more.
  void RunUntilWaiting(const std::function<void(platform::VirtualConsole&)>& keys) {
    console.PushKeys("2");   // Compute All Amounts
    console.PushKeys("\r");  // the client list: AB
    console.PushKeys("\r");  // no bypass
    keys(console);
    platform::KvServiceOptions options;
    options.lpPath = "";
    options.exec = [](const std::string&) { return true; };
    platform::KvService service(console, home, options);
    Fincus fincus(service);
    EXPECT_THROW(fincus.Run(), platform::NoMoreKeys);
  }

  // No text of the questions before the input screens is left on it.
  void ExpectNoEarlierQuestions() const {
    for (const char* earlier : {"Press F2 to bypass calculations :",
                                "Do you want to re-enter any input amounts ?",
                                "Do you want to re-enter all input figures ?",
                                "been calculated for this period"}) {
      EXPECT_EQ(console.FindRow(earlier), -1) << earlier << "\n" << console.ScreenText();
    }
  }

  fs::path home = root.path() / "home";
  platform::VirtualConsole console;
};

TEST_F(FincusScreenTest, EachAmountIsAskedOnALineOfItsOwn) {
  RunUntilWaiting([](platform::VirtualConsole& c) {
    c.PushKeys("Y\rY\r");   // re-enter all input figures
    c.PushKeys("150000\r");  // the first line's current period amount
  });
  const int current = console.FindRow("What is the current period amount ?150000");
  ASSERT_GE(current, 0) << console.ScreenText();
  EXPECT_EQ(console.FindInRow(current, "year-to-date"), -1) << console.ScreenText();
  EXPECT_EQ(console.FindRow("What is the year-to-date amount ?"), current + 1)
      << console.ScreenText();
  EXPECT_EQ(console.FindRow("Freight billed*"), current - 2) << console.ScreenText();
  ExpectNoEarlierQuestions();
}

TEST_F(FincusScreenTest, TheNextInputLineIsAskedOnAClearScreen) {
  RunUntilWaiting([](platform::VirtualConsole& c) {
    c.PushKeys("Y\rY\r");
    c.PushKeys("150000\r-2500\r");  // the first line done
  });
  EXPECT_GE(console.FindRow("Other income*"), 0) << console.ScreenText();
  EXPECT_EQ(console.FindRow("Freight billed"), -1) << console.ScreenText();
  EXPECT_EQ(console.FindRow("150000"), -1) << console.ScreenText();
  ExpectNoEarlierQuestions();
}

TEST_F(FincusScreenTest, TheVerificationScreenShowsOnlyItsHeadingAndTheLine) {
  RunUntilWaiting([](platform::VirtualConsole& c) {
    c.PushKeys("Y\rN\r");  // verify the input lines only
    c.PushKey({platform::Key::kFunction, 1});
    c.PushKeys("1000\r2000\r");  // the first line redone with F1
  });
  // The redone line is shown again under the screen's heading, without the
  // questions that redid it.
  EXPECT_GE(console.FindRow("Please Verify The Following Input Data :"), 0)
      << console.ScreenText();
  EXPECT_GE(console.FindRow("** Current **"), 0) << console.ScreenText();
  const int line = console.FindRow("Freight billed");
  ASSERT_GE(line, 0) << console.ScreenText();
  EXPECT_GE(console.FindInRow(line, "$10.00"), 0) << console.ScreenText();
  EXPECT_GE(console.FindInRow(line, "$20.00"), 0) << console.ScreenText();
  EXPECT_EQ(console.FindRow("What is the"), -1) << console.ScreenText();
  EXPECT_EQ(console.FindRow("use a minus sign"), -1) << console.ScreenText();
  ExpectNoEarlierQuestions();
}

}  // namespace
}  // namespace kp::test
