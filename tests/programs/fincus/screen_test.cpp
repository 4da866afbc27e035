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
  }

  // "Compute All Amounts" on client AB with the report margin `margin`,
  // ENTER at the bypass question, then `keys`; the run stops where the
  // screen waits for more.
  void RunUntilWaiting(const std::function<void(platform::VirtualConsole&)>& keys, int margin = 0,
                       bool waits = true) {
    platform::SessionStore store(home);
    EXPECT_EQ(store.CreateHome(), "");
    platform::DriveMap drives;
    drives.drives['A'] = data;
    drives.drives['B'] = root.path() / "program";
    EXPECT_EQ(store.WriteDrives(drives), "");
    EXPECT_EQ(store.UpdateValues([margin](platform::SessionValues& v) {
      v.Set(kValRunFlag, "66", kRunFlagValue);
      v.Set(kValClientCode, "AB", 0);
      v.SetText(kValStatementDate, "03/31/88");
      v.SetText(kValPeriodSettings, "0388");
      v.Set(kValReportMargin, std::to_string(margin), margin);
    }),
              "");
    EXPECT_EQ(store.Register(), "");
    console.PushKeys("2");   // Compute All Amounts
    console.PushKeys("\r");  // the client list: AB
    console.PushKeys("\r");  // no bypass
    keys(console);
    platform::KvServiceOptions options;
    options.lpPath = "";
    options.exec = [](const std::string&) { return true; };
    platform::KvService service(console, home, options);
    Fincus fincus(service);
    if (waits) {
      EXPECT_THROW(fincus.Run(), platform::NoMoreKeys);
    } else {
      EXPECT_NO_THROW(fincus.Run()) << console.ScreenText();
    }
  }

  // No text of the questions before the input screens is left on it.
  void ExpectNoEarlierQuestions() const {
    for (const char* earlier :
         {"Press F2 to bypass calculations :", "Do you want to re-enter any input amounts ?",
          "Do you want to re-enter all input figures ?", "been calculated for this period"}) {
      EXPECT_EQ(console.FindRow(earlier), -1) << earlier << "\n" << console.ScreenText();
    }
  }

  std::string TrimmedRow(int row) const {
    std::string text = console.RowText(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  fs::path home = root.path() / "home";
  platform::VirtualConsole console;
};

TEST_F(FincusScreenTest, EachAmountIsAskedOnALineOfItsOwn) {
  RunUntilWaiting([](platform::VirtualConsole& c) {
    c.PushKeys("Y\rY\r");    // re-enter all input figures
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
  EXPECT_GE(console.FindRow("Please Verify The Following Input Data :"), 0) << console.ScreenText();
  EXPECT_GE(console.FindRow("** Current **"), 0) << console.ScreenText();
  const int line = console.FindRow("Freight billed");
  ASSERT_GE(line, 0) << console.ScreenText();
  EXPECT_GE(console.FindInRow(line, "$10.00"), 0) << console.ScreenText();
  EXPECT_GE(console.FindInRow(line, "$20.00"), 0) << console.ScreenText();
  EXPECT_EQ(console.FindRow("What is the"), -1) << console.ScreenText();
  EXPECT_EQ(console.FindRow("use a minus sign"), -1) << console.ScreenText();
  ExpectNoEarlierQuestions();
}

TEST_F(FincusScreenTest, AFunctionKeyAtAnAmountIsRefusedAndAskedAgain) {
  RunUntilWaiting(
      [](platform::VirtualConsole& c) {
        c.PushKeys("Y\rY\r");
        c.PushKey({platform::Key::kFunction, 1});  // F1, as on the verification screen
        c.PushKeys("150000\r");
        c.PushKey({platform::Key::kFunction, 2});
        c.PushKeys("-2500\r");
        c.PushKeys("0\r0\r");  // the second input line
        c.PushKeys("\r\r");    // both verified
        c.PushKeys("4");       // Return to Program Menu
      },
      0, false);
  const CustomReport r = ReadReport();
  EXPECT_DOUBLE_EQ(r.Record(2).currentAmount(), 1500.00);
  EXPECT_DOUBLE_EQ(r.Record(2).ytdAmount(), -25.00);
}

TEST_F(FincusScreenTest, ANewPeriodFromTheMenuIsComputedBeforeItPrints) {
  // February's chart beside March's: the amounts the report holds are
  // March's once computed.
  fs::copy_file(data / "CAB0388.GL1", data / "CAB0288.GL1");
  RunUntilWaiting([](platform::VirtualConsole& c) {
    c.PushKeys("N\r");                         // computed: back at the menu
    c.PushKey({platform::Key::kFunction, 2});  // the menu's date change
    c.PushKeys("02/29/88\r");
    c.PushKeys("3\r");  // print: the client again, then its report computed first
  });
  EXPECT_GE(console.FindRow("Press F2 to bypass calculations :"), 0) << console.ScreenText();
  EXPECT_EQ(console.FindRow("Do you want to print all pages"), -1) << console.ScreenText();
}

TEST_F(FincusScreenTest, AWideReportMarginKeepsTheVerificationOnTheScreen) {
  // The screen follows the margin; a margin of 10 would put the amounts
  // past the 80th column, so they stay as far right as they fit.
  for (int margin : {4, 10, 60}) {
    console = platform::VirtualConsole();
    RunUntilWaiting([](platform::VirtualConsole& c) { c.PushKeys("Y\rN\r"); }, margin);
    const int line = console.FindRow("Freight billed");
    ASSERT_GE(line, 0) << console.ScreenText();
    const std::string amounts = "$7.00          $8.00 ";
    const int at = std::min(margin, 8) + 42 + 15 - 6;  // "$7.00 " ends the first mask
    EXPECT_EQ(console.FindInRow(line, amounts), at) << margin << "\n" << console.ScreenText();
    EXPECT_EQ(console.FindInRow(console.FindRow("** Current **"), "*** Y-T-D ***"),
              std::min(margin, 8) + 58)
        << margin << "\n"
        << console.ScreenText();
    EXPECT_EQ(TrimmedRow(line + 1), "") << margin << "\n" << console.ScreenText();
  }
}

}  // namespace
}  // namespace kp::test
