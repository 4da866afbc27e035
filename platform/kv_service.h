// The KV service of this suite: every call of the service interface, the
// session home behind the shared values, the drive map, the report devices
// and the hand-over to the next program, drawn on a Console through the Ui.
#pragma once

#include <chrono>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/record_file.h"
#include "core/service.h"
#include "platform/report_job.h"
#include "platform/service_console.h"
#include "platform/session_store.h"
#include "platform/ui.h"

namespace kp::platform {

// A run without the screen (`kv run`): it makes the Ui that answers the
// service's questions, hears of every report that was finished, and may
// change the program's exit status.
class ServiceJob {
 public:
  virtual ~ServiceJob() = default;
  virtual std::unique_ptr<Ui> MakeUi(Console& console) = 0;
  virtual void ReportFinished(const ReportJob& report) = 0;
  virtual int ExitStatus(int code) = 0;
};

struct KvServiceOptions {
  // File operations of the report spool (tests fail them); default POSIX.
  FileSystem* io = nullptr;
  // The `lp` command; unset: looked up on PATH. Empty: no printer.
  std::optional<std::string> lpPath;
  // Where the presence-check message goes while no screen is up.
  std::ostream* plainOutput = nullptr;
  // Replaces execv in tests: receives the path, returns whether it "started".
  std::function<bool(const std::string&)> exec;
  // The station whose resident state the service keeps; empty: the home's own.
  std::string station = {};
  // Set for a run without the screen; outlives the service.
  ServiceJob* job = nullptr;
};

class KvService : public Service {
 public:
  KvService(Console& console, std::filesystem::path home, KvServiceOptions options = {});
  // The real terminal, taken over when the first thing is drawn.
  KvService(std::function<std::unique_ptr<Console>()> makeConsole, std::filesystem::path home,
            KvServiceOptions options = {});
  ~KvService() override;

  void Call(ServiceBlock& block, std::string& text) override;
  bool Present() override;
  bool InstallUserLibrary() override;
  void Locate(int row, int column) override;
  void Color(int foreground, int background) override;
  void Print(std::string_view text) override;
  void PrinterWrite(std::string_view text) override;
  bool StartProgram(const std::string& path) override;
  long FreeMemory() override;
  // 1 when the program ended because the run flag was not set.
  int ExitStatus(int code) override {
    if (options_.job != nullptr) code = options_.job->ExitStatus(code);
    return code == 0 && runFlagRefused_ ? 1 : code;
  }

  SessionStore& store() { return store_; }
  // The file of the last report written to the text-file device (or kept
  // when the printer failed).
  const std::filesystem::path& lastReportFile() const { return lastReportFile_; }
  // The printer's availability as ChooseOutput offers it.
  bool printerAvailable() const { return !lpPath_.empty(); }

 private:
  struct Result {
    int number = 0;
    int escape = 0;
    std::string text;
  };

  Ui& ui();
  // Before anything is shown or read: the status line, notices, printer
  // output that came without a report.
  void BeforeScreen();
  void ShowNotice(const std::string& text);
  // An entry's answer as the call returns it (Ctrl+C as the character 3).
  void Entry(const EntryAnswer& answer, Result& r);
  const DriveMap& Drives();
  void ApplyColours();
  static std::string TrimLineEnds(std::string text);

  Result SharedValue(int n, int sub);
  Result PutValue(int n, const std::string& text);
  Result MenuChoice();
  Result ReadClient(int width);
  // What the client and date dialog says of the current client: its line,
  // why it cannot be loaded, and a statement date it has a chart for.
  struct ClientDateFacts {
    std::string clientLine;
    std::string explanation;
    std::string suggestedDate;
  };
  ClientDateFacts ClientFacts();
  Result EscapeKey();
  Result Message(int sub, int n, const std::string& text, const ServiceBlock& block);
  Result ResolvePath(int n, const std::string& text);
  // ownPages: the program makes its pages (no headings, pages end at
  // EndPrinting).
  Result ChooseOutput(bool ownPages);
  Result Pacing();
  static constexpr std::chrono::milliseconds kKeyPollInterval{15};
  std::chrono::steady_clock::time_point lastKeyPoll_{};
  // The report being printed into: the open report, else the loose output.
  ReportJob& Printing();
  void TitleLine(const std::string& text);
  Result RestoreAfterReport(int device);
  // The job of one menu choice: a report that ended is held, so that the
  // next report of the same choice goes on in the same file, print job or
  // viewer; the next menu, question or screen finishes it.
  Result ContinueJob();
  void FinishJob();
  // The PDF device's file written from its pages, and its name shown (or
  // why it failed). False when it failed.
  bool FinishPdf();
  std::string PdfFailure(const std::string& error);
  ReportHeadings JobHeadings();
  void ShowFreeMemory(int n, int sub, const std::string& text);

  // The directory and name a "drive^name" text stands for; empty when the
  // drive is not mapped or the name would leave its directory.
  std::optional<std::filesystem::path> PathOf(std::string_view driveCaretName);
  // Ends a report the program left open (it went back to its menu).
  void AbandonReport();
  std::string CurrentDate();

  ServiceConsole console_;
  SessionStore store_;
  KvServiceOptions options_;
  FileSystem& io_;
  std::string lpPath_;
  std::unique_ptr<Ui> ui_;
  std::optional<DriveMap> drives_;
  bool lazyTerminal_ = false;
  bool present_ = false;
  bool runFlagRefused_ = false;
  std::optional<std::pair<int, int>> pendingColour_, pendingLocate_;
  // Screen output since the last input call.
  std::string printedSinceInput_;
  bool startFailed_ = false;
  // Said on the terminal after the screen is given back.
  std::vector<std::string> exitMessages_;
  bool statusDirty_ = true;
  // The client whose company name value 2 holds, once a program wrote it.
  std::optional<std::string> companyClient_;
  std::vector<std::string> notices_;

  std::string lastEntry_;
  std::string locateName_;
  std::map<int, int> sharedCounts_;

  ReportHeadings headings_;
  int outputState_ = 0;
  std::unique_ptr<ReportJob> report_;
  bool held_ = false;       // report_ ended its part; the job is not finished
  bool askAgain_ = false;   // F4 while printing: the next part asks for the output
  bool stopRequested_ = false;
  bool ctrlCPending_ = false;  // Ctrl+C while a report printed: the next pacing call says so
  // Printer output with no report open, shown on the screen when the
  // program next shows or asks something.
  std::unique_ptr<ReportJob> loose_;
  std::filesystem::path lastReportFile_;
};

}  // namespace kp::platform
