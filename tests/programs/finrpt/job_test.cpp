// FINRPT on the real KV service and a virtual terminal: "All F/S Lines" asks
// for the output once and writes one file holding every schedule in order.
#include <filesystem>
#include <map>

#include "platform/console.h"
#include "platform/kv_service.h"
#include "platform/session_store.h"
#include "programs/finrpt/finrpt.h"
#include "tests/programs/finrpt/finrpt_fixture.h"

namespace kp::test {
namespace {

namespace fs = std::filesystem;

// A session home on the test's drives: client AB, 03/31/88, margin 0.
fs::path MakeHome(const fs::path& root, const fs::path& data, const fs::path& program) {
  fs::path home = root / "home";
  platform::SessionStore store(home);
  EXPECT_EQ(store.CreateHome(), "");
  platform::DriveMap drives;
  drives.drives['A'] = data;
  drives.drives['B'] = program;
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
  return home;
}

TEST_F(FinrptTest, AllScheduleLinesAskOnceAndWriteOneFile) {
  WriteChart(SmallBusinessLedger());
  const fs::path home = MakeHome(root.path(), data, program);
  platform::VirtualConsole console;
  console.PushKeys("2");         // Perform Report Grouping
  console.PushKeys("\r");        // the client list: AB
  console.PushKeys("\r\r\r\r");  // memo lines
  console.PushKeys("2");         // Print Support Schedules
  console.PushKeys(" ");         // the automatic grouping's message
  console.PushKeys("2");         // All F/S Lines
  console.PushKeys("2");         // Text file, once
  console.PushKeys(" ");         // the notice naming the file
  console.PushKeys("\r\r");      // leave both boxes
  console.PushKeys("6");         // Return to Program Menu
  platform::KvServiceOptions options;
  options.lpPath = "";
  options.exec = [](const std::string&) { return true; };
  platform::KvService service(console, home, options);
  Finrpt finrpt(service);
  finrpt.Run();

  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(home / "reports")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().rfind("AB-0388-schedules-", 0), 0u) << files[0];
  const std::string text = ReadText(files[0]);
  // Every line with amounts but the earnings line, in line order.
  std::size_t at = 0;
  int schedules = 0;
  for (const char* title :
       {"Schedule of Cash on hand and in bank", "Schedule of Accounts receivable - trade",
        "Schedule of Allowance for doubtful accts", "Schedule of Machinery and equipment",
        "Schedule of Less accumulated depreciation", "Schedule of Accounts payable - trade",
        "Schedule of Mortgage payable", "Schedule of Capital stock",
        "Schedule of Retained earnings", "Schedule of Sales", "Schedule of Cost of goods sold",
        "Schedule of Salaries and wages", "Schedule of Rent", "Schedule of Depreciation",
        "Schedule of Federal income tax"}) {
    const std::size_t found = text.find(std::string(title) + "\n", at);
    EXPECT_NE(found, std::string::npos) << title;
    if (found == std::string::npos) continue;
    at = found;
    ++schedules;
  }
  EXPECT_EQ(schedules, 15);
  EXPECT_EQ(text.find("Schedule of Net income"), std::string::npos);
}

// The grouping's sub-menus come on a clear screen: nothing of the memo
// lines, the department mask prompt and box, the consolidation progress or
// the line-number question stays around them.
TEST_F(FinrptTest, TheGroupingSubMenusComeOnAClearScreen) {
  WriteChart(SmallBusinessLedger());
  const fs::path home = MakeHome(root.path(), data, program);
  const std::vector<std::string> leftovers = {"Input line",
                                              "Loading F/S file",
                                              "department number mask",
                                              "Department Mask does not apply",
                                              "Consolidation process",
                                              "What F/S Line Number"};
  struct Step {
    const char* keys;
    const char* box;  // the sub-menu the screen then waits in
  };
  const Step steps[] = {
      {"2\r\r\r\r\r", "WHAT DO YOU WANT TO DO"},  // the client, its memo lines
      {"1\r", "WHAT DO YOU WANT TO DO"},          // consolidate, no mask
      {"21\r", "For what Lines do you want to print Support Schedules"},  // one line: none
  };
  std::string keys;
  for (const Step& step : steps) {
    keys += step.keys;
    SCOPED_TRACE(keys);
    platform::VirtualConsole console;
    console.PushKeys(keys);
    platform::KvServiceOptions options;
    options.exec = [](const std::string&) { return true; };
    platform::KvService service(console, home, options);
    Finrpt finrpt(service);
    EXPECT_THROW(finrpt.Run(), platform::NoMoreKeys);
    const std::string screen = console.ScreenText();
    EXPECT_NE(screen.find(step.box), std::string::npos) << screen;
    for (const std::string& text : leftovers)
      EXPECT_EQ(screen.find(text), std::string::npos) << text << "\n" << screen;
  }
}


// A new statement date from the menu (F2) is a new period: the next
// statement loads that period's chart, not the figures of the one before.
TEST_F(FinrptTest, ADateChangedFromTheMenuPrintsThatPeriodsFigures) {
  std::vector<FixtureAccount> february = SmallBusinessLedger();
  for (FixtureAccount& a : february) {
    if (a.number == "1500") a.balance = 25000.00;
    if (a.number == "1000") a.balance -= 5000.00;
  }
  WriteChart(february);
  fs::rename(data / "CAB0388.GL1", data / "CAB0288.GL1");
  WriteChart(SmallBusinessLedger());
  const fs::path home = MakeHome(root.path(), data, program);
  platform::VirtualConsole console;
  const std::string balanceSheet = "3\r\r\r\r\r 2 ";  // client, memo lines, message, file
  console.PushKeys(balanceSheet);
  console.PushKey({platform::Key::kFunction, 2});  // the menu's date change
  console.PushKeys("02/29/88\r");
  console.PushKeys(balanceSheet);
  console.PushKeys("6");
  platform::KvServiceOptions options;
  options.lpPath = "";
  options.exec = [](const std::string&) { return true; };
  platform::KvService service(console, home, options);
  Finrpt finrpt(service);
  EXPECT_NO_THROW(finrpt.Run()) << console.ScreenText();

  // The equipment line of the balance sheet of each date.
  std::map<std::string, std::string> equipment;
  for (const auto& e : fs::directory_iterator(home / "reports")) {
    const std::string text = ReadText(e.path());
    const std::size_t date = text.find("As of ");
    const std::size_t at = text.find("Machinery and equipment");
    if (date == std::string::npos || at == std::string::npos) continue;
    equipment[text.substr(date + 6, 8)] = text.substr(at, text.find('\n', at) - at);
  }
  ASSERT_EQ(equipment.size(), 2u);
  EXPECT_NE(equipment["03/31/88"].find("20,000.00"), std::string::npos) << equipment["03/31/88"];
  EXPECT_NE(equipment["02/29/88"].find("25,000.00"), std::string::npos) << equipment["02/29/88"];
}

// A client code with no chart, given up at the client and date dialog,
// leaves the session's client: the code typed is no client of the session.
TEST_F(FinrptTest, AClientWithoutAChartGivenUpLeavesTheSessionsClient) {
  WriteChart(SmallBusinessLedger());
  for (const bool ctrlC : {false, true}) {
    kv.SetValue(kValClientCode, "AB");
    kv.Reply("1").Reply("ZZ");  // option 1: a client without a chart
    if (ctrlC) {
      kv.CtrlC();  // the dialog: the emergency stop
    } else {
      kv.Escape();  // the dialog: Esc, back to the menu
      EndReplies();
    }
    Run();
    EXPECT_EQ(kv.ValueText(kValClientCode), "AB") << (ctrlC ? "Ctrl+C" : "Esc");
  }
}

}  // namespace
}  // namespace kp::test
