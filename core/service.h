// The resident-service boundary: the service block, the one entry every call
// goes through, and the typed wrappers the programs use.
//
// The implementations (the real KV service in platform/, the scripted service
// of the tests, the benchmark's service) share the answers that need no
// screen in `ServiceCore` (core/service_core.h). Programs only ever see
// `Service` and `ServiceClient`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kp {

// Nine 16-bit words, as the old interrupt took them. Texts cannot travel by
// address here, so the text and the returned text go beside the block.
struct ServiceBlock {
  std::uint16_t word[9] = {0, 0, 255, 0, 0, 0, 0, 0, 0};

  // Word 1: n in, result number out (signed).
  std::int16_t N() const { return static_cast<std::int16_t>(word[0]); }
  void SetN(int n) { word[0] = static_cast<std::uint16_t>(n); }
  // Word 2: code in the high byte, sub-function in the low byte.
  std::uint8_t Code() const { return static_cast<std::uint8_t>(word[1] >> 8); }
  std::uint8_t Sub() const { return static_cast<std::uint8_t>(word[1] & 0xFF); }
  void SetFunction(std::uint8_t code, std::uint8_t sub) {
    word[1] = static_cast<std::uint16_t>((code << 8) | sub);
  }
  // Word 3: text length in (255 = no text), returned text length out.
  bool HasText() const { return word[2] < 255; }
  // Word 6: current column in; 12 out means Esc was pressed.
  int Column() const { return word[5]; }
  int Escape() const { return word[5]; }
  // Word 7: current row.
  int Row() const { return word[6]; }
  // Word 8: cursor, row in the high byte, column in the low byte.
  int Cursor() const { return word[7]; }
};

// Call codes (the high byte of word 2): each call's number, by what it does.
// The calls named NoOp are accepted and have no effect in this suite.
enum ServiceCode : std::uint8_t {
  kGetSharedValue = 'V',
  kPutSharedValue = 'U',
  kPeekSharedByte = 'W',
  kPokeSharedByte = 'X',
  kDefineMenuLine = '@',
  kShowMenu = '=',
  kReadMenuChoice = '>',
  kMenuSpecialKey = '?',
  kReportFreeMemory = '[',
  kSubMenuBox = 'B',
  kClientDateDialog = 'A',
  kReadClientCode = 'R',
  kReadLine = 11,
  kReadField = 18,
  kReadKeyField = 19,
  kEscapeMode = 12,
  kNewLine = 13,
  kScreenNoOpA = 14,
  kScreenNoOpB = 15,
  kScreenNoOpC = 16,
  kClearScreen = 17,
  kShowScreenTitle = '*',
  kBodyTextMode = 'D',
  kHeadingTextMode = 'E',
  kScreenMark = '.',
  kMessageBox = '!',
  kAskValidate = 'Q',
  kSignalInvalidEntry = 'S',
  kChooseOutput = 22,
  kReportOnScreen = 52,  // 1 when the open report goes to the screen viewer
  kSetReportHeading = 54,
  kSetReportWidth = 55,
  kSetReportDateLine = 23,      // the headings' "As of ..." line
  kConfirmReportDateLine = 24,  // follows it with the number it returned
  kPrintTitleLine = 25,         // a title line centred over the report width
  kPageControl = 27,
  kLinePrinted = 28,
  kEndPrinting = 51,
  kRestoreAfterReport = 53,
  kReportNoOpA = 26,
  kReportNoOpB = 29,
  kLocateFile = 'G',
  kResolvePath = 'O',
  kSharedRecordCount = 'N',
  kLockFile = 'K',
  kLockRecord = 'H',
  kUnlockRecord = 'I',
  kReleaseLocks = 'J',
  kLockNoOp = 'L',
  kShowRunError = 'T',
  kSetErrorLine = 'c',
};

// Escape state returned in word 6 when the user pressed Esc (or F3 while a
// report prints).
inline constexpr int kEscapePressed = 12;
// The emergency-stop reply: Ctrl+C as a one-character text.
inline constexpr char kCtrlC = 3;

// Key codes returned by EscapeMode with n = 1 (the lookup lists read them).
enum KeyCode : int {
  kKeyF1 = 1,
  kKeyPageUp = 7,
  kKeyPageDown = 9,
  kKeyEsc = 12,
  kKeyEnter = 13,
  kKeyDown = 16,
  kKeyRight = 17,
  kKeyEnd = 18,
  kKeyTab = 19,
  kKeyUp = 21,
  kKeyLeft = 22,
  kKeyHome = 23,
};

// Output device codes returned by ChooseOutput. Above 2 a report is open on
// a printer-like device; the service finishes every device in
// RestoreAfterReport.
enum OutputDevice : int {
  kOutputNone = 0,
  kOutputScreen = 1,
  kOutputFile = 2,
  kOutputPrinter = 3,
};

// Shared-value numbers used by the frame.
enum SharedValue : int {
  kValClientCode = 1,
  kValCompanyName = 2,
  kValProgramName = 3,
  kValVersion = 4,
  kValMenuIdentity = 5,
  kValStatementDate = 7,
  kValPeriodSettings = 8,
  kValNextProgram = 9,
  kValMenuProgram = 10,
  kValRunFlag = 13,
  kValDrives = 16,
  kValReportMargin = 20,
  kValCustomLineLimit = 21,  // custom statements position lines up to this number
  kValReserved = 22,         // read at start, used by no program
  kValStatementFlag = 26,
  kValSecondPageSet = 27,
  kValMultiUser = 28,
};
inline constexpr int kRunFlagValue = 66;

// Shared byte cells.
inline constexpr int kCellNormalFg = 91;
inline constexpr int kCellNormalBg = 92;
inline constexpr int kCellHighlightFg = 93;
inline constexpr int kClientCellBase = 62256;
inline constexpr int kCellFixedClientFlag = kClientCellBase - 300;
inline constexpr int kCellFixedClient1 = kClientCellBase - 301;
inline constexpr int kCellFixedClient2 = kClientCellBase - 302;
inline constexpr int kCellClient1 = kClientCellBase - 68;
inline constexpr int kCellClient2 = kClientCellBase - 69;

// What a service implementation provides: the one entry of the old interrupt
// and the few platform operations the old programs did without the service
// (the presence check, direct console output, direct printer output, starting
// the next program).
class Service {
 public:
  virtual ~Service() = default;

  // The single entry. On input `text` holds the passed text when word 3 is
  // below 255; on return it holds the returned text and word 3 its length.
  virtual void Call(ServiceBlock& block, std::string& text) = 0;

  // Presence check: the interrupt vector's offset word and the word before
  // the handler's entry both hold the service's fixed value.
  virtual bool Present() = 0;
  // The install entry of the user library: re-registers a session home that
  // exists. Returns whether it did.
  virtual bool InstallUserLibrary() = 0;

  // Console, driven directly: 1-based row and column, DOS colours 0-15.
  virtual void Locate(int row, int column) = 0;
  virtual void Color(int foreground, int background) = 0;
  // Prints at the cursor; "\r\n" (or "\n") ends a line. Texts are CP437 bytes.
  virtual void Print(std::string_view text) = 0;

  // Direct printer output: the text of the open report. "\r\n" or a lone
  // "\r" ends a line; page breaks and headings are the service's.
  virtual void PrinterWrite(std::string_view text) = 0;

  // Ends this program and starts the one at `path`. The real service does
  // not return when the start succeeds; it returns false when it fails.
  virtual bool StartProgram(const std::string& path) = 0;

  // Free memory of this process, in bytes (string space and array space).
  virtual long FreeMemory() { return 0; }

  // The process's exit status for a program that ended with `code`: a
  // service that refused the run (no run flag) makes a 0 a failure.
  virtual int ExitStatus(int code) { return code; }
};

// The frame's side of the interface: the program-wide service state (service
// text, service number, sub-function byte, escape state, cursor) and one typed
// wrapper per call. Every wrapper goes through Invoke.
class ServiceClient {
 public:
  explicit ServiceClient(Service& service) : service_(service) {}

  Service& service() { return service_; }

  // Raw call: code, sub-function, n and an optional text. Returns the result
  // number; text() holds the returned text, escape() the escape state.
  int Invoke(std::uint8_t code, std::uint8_t sub, int n, const std::string* text = nullptr);
  int Invoke(std::uint8_t code, std::uint8_t sub, int n, std::string_view text) {
    std::string t(text);
    return Invoke(code, sub, n, &t);
  }

  const std::string& text() const { return text_; }
  int number() const { return number_; }
  int escape() const { return escape_; }
  void ClearEscape() { escape_ = 0; }

  // Current column and row (0-based), travelling in words 6 and 7 of every
  // call.
  int column() const { return column_; }
  int row() const { return row_; }
  void SetCursor(int column, int row) {
    column_ = column;
    row_ = row;
  }

  // Shared values and byte cells.
  int GetSharedValue(int n, int sub = 0) {
    return Invoke(kGetSharedValue, static_cast<std::uint8_t>(sub), n);
  }
  int PutSharedValue(int n, std::string_view text, int sub = 0) {
    return Invoke(kPutSharedValue, static_cast<std::uint8_t>(sub), n, text);
  }
  int PeekSharedByte(int address) {
    return Invoke(kPeekSharedByte, 0, static_cast<std::int16_t>(address));
  }
  int PokeSharedByte(int address, int byte) {
    return Invoke(kPokeSharedByte, static_cast<std::uint8_t>(byte),
                  static_cast<std::int16_t>(address));
  }

  // Menus.
  int DefineMenuLine(int option, std::string_view label) {
    return Invoke(kDefineMenuLine, 0, option, label);
  }
  int ShowMenu() { return Invoke(kShowMenu, 0, 0); }
  int ReadMenuChoice() { return Invoke(kReadMenuChoice, 0, 0); }
  int MenuSpecialKey() { return Invoke(kMenuSpecialKey, 0, 0); }
  int ReportFreeMemory(int n, int sub, std::string_view text) {
    return Invoke(kReportFreeMemory, static_cast<std::uint8_t>(sub), n, text);
  }
  int SubMenuBox(int n, std::string_view text) { return Invoke(kSubMenuBox, 0, n, text); }
  int SubMenuBoxShow() { return Invoke(kSubMenuBox, 0, 66); }
  int ClientDateDialog(int n, std::string_view text) {
    return Invoke(kClientDateDialog, 0, n, text);
  }
  int ReadClientCode(int width, std::string_view text) {
    return Invoke(kReadClientCode, 0, width, text);
  }

  // Entry.
  // n 1: a one-key answer, ended by the first key.
  int ReadLine(int n = 0) { return Invoke(kReadLine, 0, n); }
  int ReadField(int width) { return Invoke(kReadField, 0, width); }
  int ReadKeyField() { return Invoke(kReadKeyField, 0, 0); }
  int EscapeMode(int n) { return Invoke(kEscapeMode, 0, n); }

  // Screen.
  int NewLine() { return Invoke(kNewLine, 0, 0); }
  int ClearScreen() { return Invoke(kClearScreen, 0, 0); }
  int ShowScreenTitle(std::string_view title) { return Invoke(kShowScreenTitle, 0, 0, title); }
  int BodyTextMode() { return Invoke(kBodyTextMode, 0, 0); }
  int HeadingTextMode() { return Invoke(kHeadingTextMode, 0, 0); }
  int ScreenMark() { return Invoke(kScreenMark, 0, 0); }
  int MessageBox(int sub, int n, std::string_view text) {
    return Invoke(kMessageBox, static_cast<std::uint8_t>(sub), n, text);
  }
  int AskValidate(std::string_view prompt) { return Invoke(kAskValidate, 0, 0, prompt); }
  int SignalInvalidEntry() { return Invoke(kSignalInvalidEntry, 0, 0); }

  // Reports.
  int ChooseOutput() { return Invoke(kChooseOutput, 0, 0); }
  int ReportOnScreen(int n = 0) { return Invoke(kReportOnScreen, 0, n); }
  int SetReportHeading(int n, std::string_view text, int sub = 0) {
    return Invoke(kSetReportHeading, static_cast<std::uint8_t>(sub), n, text);
  }
  int SetReportWidth(int width) { return Invoke(kSetReportWidth, 0, width); }
  int SetReportDateLine(std::string_view title, int n) {
    return Invoke(kSetReportDateLine, 0, n, title);
  }
  int ConfirmReportDateLine(int n) { return Invoke(kConfirmReportDateLine, 0, n); }
  int PrintTitleLine(std::string_view line) { return Invoke(kPrintTitleLine, 0, 0, line); }
  int PageControl(int lines) { return Invoke(kPageControl, 0, lines); }
  int LinePrinted(int lines) { return Invoke(kLinePrinted, 0, lines); }
  int EndPrinting(int device) { return Invoke(kEndPrinting, 0, device); }
  int RestoreAfterReport(int device) { return Invoke(kRestoreAfterReport, 0, device); }

  // Files and locks.
  int LocateFile(std::string_view name, int n, int fileNumber) {
    return Invoke(kLocateFile, static_cast<std::uint8_t>(fileNumber), n, name);
  }
  int LocateFileCheck() { return Invoke(kLocateFile, 255, 128); }
  int ResolvePath(int n, std::string_view driveCaretName) {
    return Invoke(kResolvePath, 0, n, driveCaretName);
  }
  int SharedRecordCount(int fileNumber, int n) {
    return Invoke(kSharedRecordCount, static_cast<std::uint8_t>(fileNumber), n);
  }
  int LockFile(int fileNumber) {
    return Invoke(kLockFile, static_cast<std::uint8_t>(fileNumber), 1);
  }
  int LockRecord(int fileNumber, int record) {
    return Invoke(kLockRecord, static_cast<std::uint8_t>(fileNumber), record);
  }
  int UnlockRecord(int fileNumber, int mode) {
    return Invoke(kUnlockRecord, static_cast<std::uint8_t>(fileNumber), mode);
  }
  int ReleaseLocks(int fileNumber) {
    return Invoke(kReleaseLocks, static_cast<std::uint8_t>(fileNumber), 0);
  }

  // Errors.
  int SetErrorLine(int line) { return Invoke(kSetErrorLine, 0, line); }
  int ShowRunError(int error, std::string_view fileName) {
    return Invoke(kShowRunError, 0, error, fileName);
  }

 private:
  Service& service_;
  std::string text_;
  int number_ = 0;
  int escape_ = 0;
  int column_ = 0;
  int row_ = 0;
};

// Whether a call waits for the user (the scripted service answers exactly
// these from its queue). MessageBox 4 waits only when its text is a prompt
// (ends in ":" once trailing blanks are dropped).
bool IsInputCall(std::uint8_t code, std::uint8_t sub, int n, std::string_view text);

}  // namespace kp
