// FINRPT on the real KV service and a virtual terminal: "All F/S Lines" asks
// for the output once and writes one file holding every schedule in order.
#include <filesystem>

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

}  // namespace
}  // namespace kp::test
