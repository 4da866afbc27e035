// The program frame every program of the suite shares: start-up and the
// presence check, the shared values, the menu loop, hand-over, the emergency
// stop and the one error handler; with the screen, entry, client/date and
// report routines that all programs use.
//
// A program derives from Program, supplies its option labels and handlers,
// and keeps its own state in members. Control leaves an option by exception:
// BackToMenu (Esc, a stopped report, "menu" at an error), EmergencyStop
// (Ctrl+C) and HandOver (start another program).
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/colours.h"
#include "core/errors.h"
#include "core/record_file.h"
#include "core/report.h"
#include "core/service.h"

namespace kp {

class Program : public ErrorHandler {
 public:
  Program(Service& service, std::string name, std::string version = "4.00");
  ~Program() override = default;

  // Exit status after the emergency stop (Ctrl+C), what shells expect of an
  // interrupted program.
  static constexpr int kEmergencyStopExit = 130;

  // The whole life of the program. Returns the process exit code: 99 when
  // the service is missing, kEmergencyStopExit after Ctrl+C, 1 when the
  // next program could not be started, 0 otherwise.
  int Run();

  // The error handler: division by zero continues; anything else is shown
  // with the choice of retry, continue or menu (which throws BackToMenu).
  ErrorChoice Handle(int number, const std::string& fileName) override;

  const std::string& name() const { return name_; }
  const std::string& version() const { return version_; }

 protected:
  // --- what a program supplies -------------------------------------------
  virtual std::vector<std::string> OptionLabels() const = 0;
  // Runs option 1..n of the menu to its end.
  virtual void RunOption(int option) = 0;
  // Start-up step for the program's own initial values.
  virtual void InitialValues() {}
  // The statement and payroll set-up programs clear the statement flag
  // (shared value 26 becomes " 0") at start.
  virtual bool ClearsStatementFlag() const { return false; }
  // Loads the current client (option 1 and whenever an option needs one).
  virtual void LoadClient() {}

  // --- the frame's own options ---------------------------------------------
  // "Return to Program Menu": hand-over to the program named by value 10.
  [[noreturn]] void ReturnToProgramMenu();
  // "Change Client/System Date": re-read values 7 and 8, then load a client.
  void ChangeClientDate();
  // The client and date dialog, offered when a chart turns out empty.
  void ClientDateDialog(std::string_view dialogText = "");
  // Asks for the client code unless it is fixed; trailing blanks removed;
  // written as shared value 1.
  void AskClientCode();

  // --- reply conversion and checks ------------------------------------------
  // The key set: an entry that is one of the F-keys' characters
  // "@*=\_|{}[]", backspace, Esc or carriage return is a command, not data.
  static bool IsCommandKey(std::string_view entry);
  // For an entry that names a client, an account, a file or a number (the
  // last reply): a command key is no such name, so it is refused with the
  // invalid-entry signal. Returns whether it was; the caller asks again.
  // Where an option reads a key there as a command, it acts on it first.
  bool RefuseCommandKey();
  // Takes the last call's reply: text, reply number, escape and emergency
  // checks.
  const std::string& TakeReply();
  // Throws BackToMenu on escape state 12, EmergencyStop on Ctrl+C.
  void EscapeChecks();
  // The same for a call whose reply is only its text and escape state (the
  // output choice, pacing): Ctrl+C first, then Esc.
  void CallChecks();

  // --- screen --------------------------------------------------------------
  void PlaceCursor();
  void At(int column, int row) {
    column_ = column;
    row_ = row;
    PlaceCursor();
  }
  void Print(std::string_view text);
  void PrintAt(int column, int row, std::string_view text) {
    At(column, row);
    Print(text);
  }
  // A line end on the screen (BASIC's PRINT).
  void LineBreak() { Print("\r\n"); }
  int CentreText(std::string_view text);
  void PrintCentred(std::string_view text);
  void PrintCentredHeading(int row, std::string_view text);
  void PrintCentredBody(int row, std::string_view text);
  void NormalColours();
  void HighlightColours();
  // The colour rule (core/colours.h): cells 91 and 92 (normal), 93 and 92
  // (highlight); a pair whose two cells are equal is white (7) on black (0).
  using Colours = ColourPair;
  Colours normalColours() const { return {normalFg_, normalBg_}; }
  Colours highlightColours() const { return {highlightFg_, highlightBg_}; }
  void ScreenTitle(std::string_view title) { kv_.ShowScreenTitle(title); }
  void Home() { At(0, 0); }

  // --- entry ---------------------------------------------------------------
  std::string ReadLine();
  // A field of `width` at column/row; a non-command reply is shown after it.
  std::string ReadField(int column, int row, int width);
  std::string ReadOneKey();
  void SignalInvalid();
  // Sub-menu box: title and items; returns the reply number.
  double SubMenu(std::string_view title, const std::vector<std::string>& items);
  double SubMenuAgain();
  // Message windows.
  void OpenWindow(std::string_view title, int n = 1);
  void CloseWindow();
  std::string MessageReply(std::string_view text);  // sub-function 3
  std::string MessageLines(std::string_view text);  // sub-function 4
  // Sub-function 2: the service's answer becomes the current row.
  int MessageRow(int row);
  // Sub-function 7: the service's number for a text beginning with a digit
  // (the digit; 1 for a longer text or 0); normal colours afterwards.
  int MessageDigit(std::string_view text);
  int MessageArea(int topLeft, int bottomRight, std::string_view title = "");
  void AreaNewLine();
  // Sub-function 9: places the cursor where the caller prints a value, or
  // prints the returned text itself. Returns whether the cursor was placed.
  bool MessageAt(std::string_view text);
  void ScreenNewLine() { kv_.NewLine(); }

  // --- files ---------------------------------------------------------------
  // Opens on the drive-table entry of the file number (entry 1 for 1..10
  // unless set otherwise).
  void Open(std::string_view fileName, int file, int recordLength, int accessMode = 1);
  void OpenOnDrive(std::string_view drive, std::string_view fileName, int file, int recordLength,
                   int accessMode = 1);
  // Where the service puts a file: located for its file number, then
  // resolved on the drive of drive-table entry `driveEntry`. A failure goes
  // to the error handler; anything but retry leaves the option.
  std::filesystem::path FilePath(int driveEntry, std::string_view name, int fileNumber);
  // A file whose file number is its drive-table entry.
  std::filesystem::path FilePath(int file, std::string_view name) {
    return FilePath(file, name, file);
  }

  // --- reports -------------------------------------------------------------
  // Starts a report: company name, title and heading lines, width, the
  // output choice (Esc returns to the menu), ReportOnScreen.
  void StartReport(std::string_view title, std::string_view h1 = "", std::string_view h2 = "",
                   std::string_view h3 = "", std::string_view h4 = "", int width = 80);
  // The statement programs' title calls before a report starts.
  void StatementTitle(std::string_view dateLine, int number = 80);
  void PageControl(int lines);
  void LinePrinted(int lines);
  void EndReport();
  bool ReportOpen() const { return device_ > 2; }
  // Printer position "at column margin + n".
  ReportPrinter& Col(int n) { return printer_.Tab(reportMargin_ + n); }

  // --- the program's tools -----------------------------------------------
  ServiceClient& kv() { return kv_; }
  RecordFiles& files() { return files_; }
  ReportPrinter& printer() { return printer_; }

  // --- the session ---------------------------------------------------------
  // The last reply taken (TakeReply): its text and its number.
  const std::string& reply() const { return reply_; }
  double replyNumber() const { return replyNumber_; }
  const std::string& clientCode() const { return clientCode_; }
  // A client code the program took itself, written as shared value 1 too.
  void SetClientCode(std::string code);
  // The session's client code (shared value 1) read again, trailing blanks
  // removed.
  void ReadSessionClient();
  const std::string& companyName() const { return companyName_; }
  // The loaded client's company name, written as shared value 2 as well.
  void SetCompanyName(std::string name);
  // Shared value 7 as read.
  const std::string& statementDate() const { return statementDate_; }
  // Period code MMYY: positions 1-4 of the period settings.
  std::string PeriodCode() const {
    return periodSettings_.substr(0, std::min<std::size_t>(4, periodSettings_.size()));
  }
  // Shared value 7 and 8 again.
  void ReadDates();
  // The drive of drive-table entry 0 (the program drive) to 10.
  const std::string& drive(int entry) const { return drives_.at(static_cast<std::size_t>(entry)); }
  int reportMargin() const { return reportMargin_; }
  // Shared value 28 asks for shared files and record locks.
  bool multiUser() const { return multiUser_ > 0; }
  // The client code is fixed by the session: never asked for.
  bool clientFixed() const { return fixedClient_ == 1; }
  // What the program has of its client: 0 none; the higher states are the
  // program's own (the frame sets 0 when the client or date changes).
  int clientState() const { return clientState_; }
  void SetClientState(int state) { clientState_ = state; }
  // What ReportOnScreen answered when the last report started.
  int reportOnScreen() const { return reportOnScreen_; }
  // The number the service answered to the program-name write at start-up.
  int programNameAnswer() const { return programNameAnswer_; }
  std::string lastFileName() const { return files_.lastFileName(); }

 private:
  bool PresenceCheck();
  void StartUp();
  void MenuLoop();
  void FreeMemoryReport();
  void AbandonReport();
  void KeepClient();
  [[noreturn]] void LeaveTo(std::string next);
  int DoHandOver(const std::string& next);

  Service& service_;
  std::string name_;
  std::string version_;
  ServiceClient kv_;
  RecordFiles files_;
  ReportPrinter printer_;

  std::string reply_;
  double replyNumber_ = 0;
  std::string clientCode_;
  std::string companyName_;
  std::string statementDate_;         // as read
  std::string statementDateHeading_;  // the copy rewritten for headings
  std::string periodSettings_;        // text of value 8
  std::array<std::string, 11> drives_;
  int reportMargin_ = 0;
  int multiUser_ = 0;
  int fixedClient_ = 0;
  int clientState_ = 0;
  int menuIdentity_ = 0;
  int reportOnScreen_ = 0;
  int programNameAnswer_ = 0;
  std::string nextProgram_;
  int column_ = 0;
  int row_ = 0;
  int windowColumn_ = 0;
  int windowRow_ = 0;
  int centringExtra_ = 0;
  int endColumn_ = 0;
  int normalFg_ = 7, normalBg_ = 0, highlightFg_ = 15, highlightBg_ = 0;
  int device_ = 0;
  int outputState_ = 0;
  int rememberedMenuIdentity_ = -1;
  int messagePosition_ = 0;
};

// text::TrimRight and text::FitLeft as owned strings, for the programs'
// texts that are built up from them.
std::string TrimRight(std::string_view text);
std::string Field(std::string_view text, std::size_t width);

}  // namespace kp
