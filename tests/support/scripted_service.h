// The scripted service of the tests: answers every input call from a queue of
// replies, records every call, and keeps what the program printed on the
// screen and the printer. The shared values, the drive map, the file names,
// the report headings and the calls with no effect are the service core's,
// answered as the real service answers them.
#pragma once

#include <deque>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/service.h"
#include "core/service_core.h"

namespace kp::test {

struct RecordedCall {
  std::uint8_t code = 0;
  std::uint8_t sub = 0;
  int n = 0;
  std::string text;
};

struct ScriptedReply {
  std::string text;
  int number = 0;
  int escape = 0;
};

// Thrown when the program waits for input the script did not provide, so a
// test fails instead of hanging.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ScriptedService : public ServiceCore {
 public:
  // A fresh session (the values `DefaultValues` gives) with data drive A:
  // and program drive B: at the given directories, the run flag set, and
  // client "AB" of "Test Company" dated 03/31/88.
  ScriptedService(std::filesystem::path dataDir = {}, std::filesystem::path programDir = {});

  // Replies, taken in order by the input calls.
  ScriptedService& Reply(std::string text, int number = 0);
  // A reply with Esc pressed (escape state 12).
  ScriptedService& Escape();
  // Ctrl+C.
  ScriptedService& CtrlC() { return Reply(std::string(1, kCtrlC)); }
  std::size_t RepliesLeft() const { return replies_.size(); }

  void SetValue(int n, std::string text, int number);
  void SetValue(int n, std::string text);  // number = Val(text)
  const std::string& ValueText(int n) const { return values_.Value(n).text; }
  void SetCell(int address, int byte) { values_.SetCell(address, byte); }
  int Cell(int address) const { return values_.Cell(address); }
  void MapDrive(char letter, std::filesystem::path dir) { drives_.drives[letter] = std::move(dir); }

  bool present = true;
  bool installRegisters = false;
  bool startSucceeds = true;
  // Reply text to the program-name write (value 3): a program to start at once.
  std::string startAtOnce;
  // When not 0, every run-time error box is answered with this choice
  // (1 continue, 2 retry, 3 menu) instead of a queued reply: for runs whose
  // failures are injected anywhere.
  int errorChoice = 0;
  // Escape state given by the Nth LinePrinted call (1-based), 0 = never.
  int stopReportAtLine = 0;
  // Results of the next LocateFile checks (n 128) and of the next LockFile
  // and LockRecord calls, taken in order; 0 (success) once used up.
  std::deque<int> locateResults;
  std::deque<int> lockResults;

  std::vector<RecordedCall> calls;
  std::vector<std::size_t> printedAt;        // the size of `printed` at each recorded call
  std::vector<std::pair<int, int>> colours;  // every Color call: foreground, background
  std::string screen;                        // console output, as printed
  std::string printed;                       // printer output, as written
  std::vector<std::string> started;          // paths handed to StartProgram

  // Printer output split into lines ("\r\n", "\n" or "\r" end a line).
  std::vector<std::string> PrintedLines() const;
  // The recorded calls of one code.
  std::vector<RecordedCall> CallsOf(std::uint8_t code) const;
  // Every text passed to the service or printed on the screen, joined by
  // newlines: what a user would have seen.
  std::string Shown() const;

  void Call(ServiceBlock& block, std::string& text) override;
  bool Present() override { return present; }
  bool InstallUserLibrary() override;
  void Locate(int row, int column) override;
  void Color(int fg, int bg) override { colours.emplace_back(fg, bg); }
  void Print(std::string_view text) override { screen.append(text); }
  void PrinterWrite(std::string_view text) override { printed.append(text); }
  bool StartProgram(const std::string& path) override;
  long FreeMemory() override { return 400000; }

 private:
  const SessionValues& Values() override { return values_; }
  std::string UpdateValues(const std::function<void(SessionValues&)>& change) override {
    change(values_);
    return {};
  }
  const DriveMap& Drives() override { return drives_; }
  std::string ProgramToStartAtOnce() override { return startAtOnce; }
  Result Terminal(const Request& call) override;
  Result Pace(const Request& call) override;
  // An input call's answer: the next reply of the script.
  Result Scripted(const Request& call);
  // The screen calls' answers, as the real screen gives them.
  static Result ScreenAnswer(const Request& call);
  // A failure the test asked for (locateResults, lockResults); false when
  // the call is answered as usual.
  bool InjectedFailure(const RecordedCall& call, ServiceBlock& block);
  ScriptedReply NextReply(const RecordedCall& call);

  std::deque<ScriptedReply> replies_;
  SessionValues values_;
  DriveMap drives_;
  int linePrintedCalls_ = 0;
};

}  // namespace kp::test
