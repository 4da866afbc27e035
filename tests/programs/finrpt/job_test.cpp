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

TEST_F(FinrptTest, AllScheduleLinesAskOnceAndWriteOneFile) {
  WriteChart(SmallBusinessLedger());
  const fs::path home = root / "home";
  platform::SessionStore store(home);
  ASSERT_EQ(store.CreateHome(), "");
  platform::DriveMap drives;
  drives.drives['A'] = data;
  drives.drives['B'] = program;
  ASSERT_EQ(store.WriteDrives(drives), "");
  ASSERT_EQ(store.UpdateValues([](platform::SessionValues& v) {
    v.Set(kValRunFlag, "66", kRunFlagValue);
    v.Set(kValClientCode, "AB", 0);
    v.SetText(kValStatementDate, "03/31/88");
    v.SetText(kValPeriodSettings, "0388");
    v.Set(kValReportMargin, "0", 0);
  }),
            "");
  ASSERT_EQ(store.Register(), "");

  platform::VirtualConsole console;
  console.PushKeys("2");     // Perform Report Grouping
  console.PushKeys("\r");    // the client list: AB
  console.PushKeys("\r\r\r\r");  // memo lines
  console.PushKeys("2");     // Print Support Schedules
  console.PushKeys(" ");     // the automatic grouping's message
  console.PushKeys("2");     // All F/S Lines
  console.PushKeys("2");     // Text file, once
  console.PushKeys(" ");     // the notice naming the file
  console.PushKeys("\r\r");  // leave both boxes
  console.PushKeys("6");     // Return to Program Menu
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
  for (const char* title : {"Schedule of Cash on hand and in bank", "Schedule of Accounts receivable - trade",
                            "Schedule of Allowance for doubtful accts", "Schedule of Machinery and equipment",
                            "Schedule of Less accumulated depreciation", "Schedule of Accounts payable - trade",
                            "Schedule of Mortgage payable", "Schedule of Capital stock", "Schedule of Retained earnings",
                            "Schedule of Sales", "Schedule of Cost of goods sold", "Schedule of Salaries and wages",
                            "Schedule of Rent", "Schedule of Depreciation", "Schedule of Federal income tax"}) {
    const std::size_t found = text.find(std::string(title) + "\n", at);
    EXPECT_NE(found, std::string::npos) << title;
    if (found == std::string::npos) continue;
    at = found;
    ++schedules;
  }
  EXPECT_EQ(schedules, 15);
  EXPECT_EQ(text.find("Schedule of Net income"), std::string::npos);
}

}  // namespace
}  // namespace kp::test
