// The benchmark's service: answers the prompts of one measured run from a
// queue of expected calls and writes the printer output straight to a file
// through a large buffer; the shared values, the drives and the other calls
// are the service core's, answered as the KV service answers them. Nothing is recorded per call, so a report of millions of lines
// costs no memory here.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/service.h"
#include "core/service_core.h"

namespace kp::bench {

// The program asked for something the script did not expect.
struct ScriptMismatch : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class BenchService : public ServiceCore {
 public:
  // A fresh session with the run flag set and client "BM", data drive A:
  // and program drive B: at dataDir; report text to reportPath (nothing is
  // kept when it is empty).
  // The printer output goes to `reportPath` (none when empty), after what
  // the file holds when `append`.
  BenchService(std::filesystem::path dataDir, const std::filesystem::path& reportPath,
               bool append = false);
  ~BenchService() override;
  BenchService(const BenchService&) = delete;
  BenchService& operator=(const BenchService&) = delete;

  // The next input call must be of `code`; it gets `text` (and `number`).
  BenchService& Expect(std::uint8_t code, std::string text, int number = 0);
  // The next input call of `code` gets Esc.
  BenchService& ExpectEscape(std::uint8_t code);
  std::size_t RepliesLeft() const { return replies_.size(); }

  void SetValue(int n, std::string text);
  void SetValue(int n, std::string text, int number);
  // A shared byte cell (address as the 16-bit word it travels in).
  void SetCell(int address, int byte) { values_.SetCell(address, byte); }
  // The client code fixed by the service, so no program asks for it.
  void FixClient(std::string_view code);

  // Flushes the report file.
  void Flush();
  // Flushes it and waits until it is on the disk.
  void Sync();

  // Steady-clock seconds of each menu-choice call: an option runs from one
  // to the next.
  std::vector<double> menuTimes;
  std::uint64_t calls = 0;
  std::uint64_t printedBytes = 0;
  std::uint64_t pageCalls = 0;  // PageControl and LinePrinted

  void Call(ServiceBlock& block, std::string& text) override;
  bool Present() override { return true; }
  bool InstallUserLibrary() override { return true; }
  void Locate(int, int) override {}
  void Color(int, int) override {}
  void Print(std::string_view) override {}
  void PrinterWrite(std::string_view text) override;
  bool StartProgram(const std::string&) override { return true; }
  long FreeMemory() override { return 400000; }

 private:
  struct Expected {
    std::uint8_t code;
    std::string text;
    int number;
    int escape;
  };
  const SessionValues& Values() override { return values_; }
  std::string UpdateValues(const std::function<void(SessionValues&)>& change) override {
    change(values_);
    return {};
  }
  const DriveMap& Drives() override { return drives_; }
  Result Terminal(const Request& call) override;
  Result Pace(const Request& call) override;
  // An input call's answer: the next expected reply.
  Result NextExpected(const Request& call);

  std::deque<Expected> replies_;
  SessionValues values_;
  DriveMap drives_;
  int fd_ = -1;
  std::string buffer_;
};

double Now();

}  // namespace kp::bench
