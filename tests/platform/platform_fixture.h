// What the platform tests share: a session home set up the way `kv setup`
// leaves it, a virtual console that keeps a picture of the screen at every
// key read, and a KV service on them.
#pragma once

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kv_service.h"
#include "tests/support/test_files.h"

namespace kp::test {

// Keeps the screen as it was at each refresh (the screens read a key right
// after one), so a test can see what a dialog showed after it is gone.
class SnapshotConsole : public platform::VirtualConsole {
 public:
  void Refresh() override {
    VirtualConsole::Refresh();
    std::string now = ScreenText();
    for (auto it = whenShown_.begin(); it != whenShown_.end(); ++it) {
      if (now.find(it->first) == std::string::npos) continue;
      for (const platform::Key& k : it->second) PushKey(k);
      whenShown_.erase(it);
      break;
    }
    if (screens.empty() || screens.back() != now) screens.push_back(std::move(now));
  }
  // Types `keys` once a screen shows `text` (not before: a report that
  // prints would take them).
  void PushKeysWhenShown(std::string text, std::vector<platform::Key> keys) {
    whenShown_.emplace_back(std::move(text), std::move(keys));
  }
  // Whether some screen showed `text`.
  bool Showed(const std::string& text) const {
    for (const std::string& s : screens) {
      if (s.find(text) != std::string::npos) return true;
    }
    return ScreenText().find(text) != std::string::npos;
  }
  std::vector<std::string> screens;

 private:
  std::vector<std::pair<std::string, std::vector<platform::Key>>> whenShown_;
};

class PlatformTest : public testing::Test {
 protected:
  PlatformTest();

  // A session: data drive A:, program drive B:, client AB of "Acme Ltd" on
  // 03/31/88, the run flag set and the interrupt registered.
  void SetUpSession();
  platform::KvService& MakeService(platform::KvServiceOptions options = {});
  std::string Value(int n);
  // A chart of accounts with only its header record: company name ended by "*".
  void WriteChart(const std::string& fileName, const std::string& company);

  TempDir dir;
  std::filesystem::path home, data, programs;
  SnapshotConsole console;
  std::ostringstream plain;
  std::vector<std::string> started;  // paths handed to exec
  std::unique_ptr<platform::KvService> service;
};

}  // namespace kp::test
