// PAYSET against the scripted service, on a data drive and a program drive
// of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "programs/payset/payset.h"
#include "tests/support/scripted_service.h"
#include "tests/support/test_files.h"

namespace kp::payroll::test {

class PaysetTest : public testing::Test {
 protected:
  kp::test::TempDir data;
  kp::test::TempDir programs;
  kp::test::ScriptedService service{data.path(), programs.path()};

  void Run() {
    Payset payset(service);
    payset.Run();
  }
  std::vector<std::uint8_t> File(const std::string& name) {
    return kp::test::ReadBytes(data / name);
  }
  int InvalidSignals() const {
    return static_cast<int>(service.CallsOf(kSignalInvalidEntry).size());
  }
  // A password typed key by key, then ENTER.
  void TypeSecret(const std::string& text) {
    for (char c : text) service.Reply(std::string(1, c), static_cast<unsigned char>(c));
    service.Reply("", kKeyEnter);
  }
  // Start from scratch for `client` and leave the master data as it is.
  void StartReplies(const std::string& client) {
    service.Reply("7").Reply(client).Reply("").Reply("").Reply("");
  }
};

}  // namespace kp::payroll::test
