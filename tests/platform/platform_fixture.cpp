/*
 * Lays out the folders, session files and service that a platform test runs on. SetUpSession and
 * Value each open their own SessionStore on home, so what they share is the state kept there, not
 * an object in memory.
 */
#include "tests/platform/platform_fixture.h"

#include "core/service.h"

namespace kp::test {

namespace fs = std::filesystem;

// home is not created here, only named: SetUpSession makes it with CreateHome.
PlatformTest::PlatformTest() : home(dir / "home"), data(dir / "data"), programs(dir / "programs") {
  fs::create_directories(data);
  fs::create_directories(programs);
}

void PlatformTest::SetUpSession() {
  platform::SessionStore store(home);
  ASSERT_EQ(store.CreateHome(), "");
  platform::DriveMap drives;
  drives.drives['A'] = data;
  drives.drives['B'] = programs;
  ASSERT_EQ(store.WriteDrives(drives), "");
  ASSERT_EQ(store.UpdateValues([](platform::SessionValues& v) {
    v.Set(kValRunFlag, "66", kRunFlagValue);
    v.Set(kValClientCode, "AB", 0);
    v.Set(kValCompanyName, "Acme Ltd", 0);
    v.SetText(kValStatementDate, "03/31/88");
    v.SetText(kValPeriodSettings, "0388");
  }),
            "");
  ASSERT_EQ(store.Register(), "");
}

platform::KvService& PlatformTest::MakeService(platform::KvServiceOptions options) {
  options.plainOutput = &plain;
  if (!options.lpPath) options.lpPath = "";
  // Starts nothing: it notes the path in started and reports success.
  options.exec = [this](const std::string& path) {
    started.push_back(path);
    return true;
  };
  service = std::make_unique<platform::KvService>(console, home, std::move(options));
  return *service;
}

std::string PlatformTest::Value(int n) {
  platform::SessionStore store(home);
  return store.Values().Value(n).text;
}

void PlatformTest::WriteChart(const std::string& fileName, const std::string& company) {
  std::string record(128, ' ');
  record[0] = 1;
  // Replaces as many blanks as it writes, so the record stays 128 bytes for a company of up to 116
  // characters: "Acme Ltd" fills offsets 11 to 18 and its "*" offset 19.
  record.replace(11, company.size() + 1, company + "*");
  WriteText(data / fileName, record);
}

}  // namespace kp::test
