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
#include "core/service_core.h"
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

// The service's calls are answered in one file for each family of
// docs/service-calls.md: kv_service.cpp (the entry, the session, files and
// errors, presence, console and hand-over), kv_service_menus.cpp (menus and
// dialogs), kv_service_screen.cpp (entry and screen) and
// kv_service_reports.cpp (reports); what every service answers alike is
// ServiceCore's.
class KvService : public ServiceCore {
 public:
  KvService(Console& console, std::filesystem::path home, KvServiceOptions options = {});
  // The real terminal, taken over when the first thing is drawn.
  KvService(std::function<std::unique_ptr<Console>()> makeConsole, std::filesystem::path home,
            KvServiceOptions options = {});
  ~KvService() override;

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
  // The session: the store's values and the home's drive map.
  const SessionValues& Values() override { return store_.Values(); }
  std::string UpdateValues(const std::function<void(SessionValues&)>& change) override {
    return store_.UpdateValues(change);
  }
  const DriveMap& Drives() override;
  void ValueRead(int n, const SharedEntry& value) override;
  void ValueWritten(int n) override;
  void CellWritten(int address) override;
  void SessionNotSaved(const std::string& error) override;
  void NameRefused(const std::string& name) override;

  // The calls of the terminal, by family.
  Result Terminal(const Request& call) override;
  Result MenuCall(const Request& call);
  Result ScreenCall(const Request& call);
  Result ReportCall(const Request& call);
  Result RunErrorBox(const Request& call);

  Ui& ui();
  // Before anything is shown or read: the status line, notices, printer
  // output that came without a report.
  void BeforeScreen();
  void ShowNotice(const std::string& text);
  // An entry's answer as the call returns it (Ctrl+C as the character 3).
  static Result Entry(const EntryAnswer& answer);
  void ApplyColours();
  static std::string TrimLineEnds(const std::string& text);

  // Menus and dialogs.
  Result MenuChoice();
  Result MenuFunctionKey(const MenuAnswer& answer);
  Result ChangeDateAtMenu();
  Result SubMenuBox(int n, const std::string& text);
  Result ClientDateDialog(const std::string& text);
  Result ReadClient(int width);
  // What the client and date dialog says of the current client: its line,
  // why it cannot be loaded, and a statement date it has a chart for.
  struct ClientDateFacts {
    std::string clientLine;
    std::string explanation;
    std::string suggestedDate;
  };
  ClientDateFacts ClientFacts();
  void ShowFreeMemory(const std::string& text);

  // Entry and screen.
  Result EscapeKey();
  static Result KeyReply(const Key& k);
  Result Message(const Request& call);
  Result TimedOrTypedMessage(int n, const std::string& text);

  // Reports. ownPages: the program makes its pages (no headings, pages end
  // at EndPrinting).
  Result ChooseOutput(bool ownPages);
  Result Pace(const Request& call) override;
  int LinesOnPage() override;
  // The keyboard while a report prints: whether a stop key was pressed.
  bool StopKeyPressed();
  Result StopReport();
  static constexpr std::chrono::milliseconds kKeyPollInterval{15};
  std::chrono::steady_clock::time_point lastKeyPoll_{};
  // The report being printed into: the open report, else the loose output.
  ReportJob& Printing();
  Result RestoreAfterReport();
  void EndPrinting();
  // The job of one menu choice: a report that ended is held, so that the
  // next report of the same choice goes on in the same file, print job or
  // viewer; the next menu, question or screen finishes it.
  Result ContinueJob();
  void FinishJob();
  // The job's report finished after the program ended, without a screen.
  void FinishHeldAtExit();
  // The PDF device's file written from its pages, and its name shown (or
  // why it failed). False when it failed.
  bool FinishPdf();
  std::string PdfFailure(const std::string& error);
  // Ends a report the program left open (it went back to its menu).
  void AbandonReport();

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

  int outputState_ = 0;
  std::unique_ptr<ReportJob> report_;
  bool held_ = false;      // report_ ended its part; the job is not finished
  bool askAgain_ = false;  // F4 while printing: the next part asks for the output
  bool stopRequested_ = false;
  bool ctrlCPending_ = false;  // Ctrl+C while a report printed: the next pacing call says so
  // Printer output with no report open, shown on the screen when the
  // program next shows or asks something.
  std::unique_ptr<ReportJob> loose_;
  std::filesystem::path lastReportFile_;
};

// Texts of the service's notices and error boxes.
// A path for a notice: a long one on two lines, folder and file name.
std::string ShownPath(const std::filesystem::path& path);
// The file name of an error box, with the system's reason when the file
// layer's last failure was that file's.
std::string WithReason(const std::string& file);

}  // namespace kp::platform
