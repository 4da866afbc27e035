// The frame's life: start-up and the presence check, the menu loop,
// hand-over and the error handler; the client and date dialog, files and
// reports. The screen side is in frame_screen.cpp.
#include "core/frame.h"

#include <cmath>
#include <cstdlib>

#include "core/file_layer.h"
#include "core/text.h"

namespace kp {

std::string TrimRight(std::string_view text) { return std::string(text::TrimRight(text)); }

std::string Field(std::string_view text, std::size_t width) { return text::FitLeft(text, width); }

// kv_ is declared before files_ in the class, so it is already constructed when files_ receives
// it. The program passes itself as the error handler, which is how an error in files_ can reach
// Handle.
Program::Program(Service& service, std::string name, std::string version)
    : service_(service),
      name_(std::move(name)),
      version_(std::move(version)),
      kv_(service),
      files_(kv_, *this),
      printer_(service) {}

// --- life -------------------------------------------------------------------

bool Program::PresenceCheck() {
  if (service_.Present()) return true;
  // The library is installed only when the first test fails, and presence is then tested again,
  // because an installation alone does not count as success.
  if (service_.InstallUserLibrary() && service_.Present()) return true;
  service_.Print("Error: the Kestrovan interrupt is not present.\r\r\n");
  service_.Print("       Execute KV to set it up.\r\r\n");
  service_.Print("       or verify that USERLIB.exe is in the search path.\r\r\n");
  return false;
}

// Without the service the run ends with 99 before any shared value is read or written. StartUp
// lies inside the try as well, because it may itself throw HandOver before a menu is shown.
int Program::Run() {
  if (!PresenceCheck()) return 99;
  // A file that fails anywhere comes to this program's error handler there.
  const FileErrorScope fileErrors(this);
  try {
    StartUp();
    MenuLoop();
  } catch (const HandOver& h) {
    return DoHandOver(h.next);
  } catch (const EmergencyStop&) {
    files_.Close(0);
    kv_.PutSharedValue(kValRunFlag, "");
    return kEmergencyStopExit;
  }
  return 0;
}

void Program::SetClientCode(std::string code) {
  clientCode_ = std::move(code);
  kv_.PutSharedValue(kValClientCode, clientCode_);
}

void Program::ReadSessionClient() {
  kv_.GetSharedValue(kValClientCode);
  clientCode_ = TrimRight(kv_.text());
}

void Program::SetCompanyName(std::string name) {
  companyName_ = std::move(name);
  kv_.PutSharedValue(kValCompanyName, companyName_);
}

// Each shared read leaves its answer in kv_, where the next call replaces it, so the text is
// copied out before another value is asked for.
void Program::ReadDates() {
  kv_.GetSharedValue(kValStatementDate);
  statementDate_ = kv_.text();
  statementDateHeading_ = statementDate_;
  kv_.GetSharedValue(kValPeriodSettings);
  periodSettings_ = kv_.text();
}

void Program::StartUp() {
  kv_.GetSharedValue(kValCompanyName);
  companyName_ = kv_.text();
  kv_.GetSharedValue(kValClientCode);
  clientCode_ = kv_.text();
  ReadDates();
  clientState_ = 0;
  kv_.GetSharedValue(kValReportMargin);
  reportMargin_ = kv_.number();
  kv_.GetSharedValue(kValCustomLineLimit);
  kv_.GetSharedValue(kValReserved);
  kv_.GetSharedValue(kValDrives, 1);
  drives_[1] = kv_.text();
  kv_.GetSharedValue(kValDrives, 0);
  drives_[0] = kv_.text();
  // Entries 2 to 10 start as copies of entry 1. Open picks the entry by file number, so file 5
  // goes to the drive of entry 1.
  for (int i = 2; i <= 10; ++i) drives_[i] = drives_[1];

  const int fg = kv_.PeekSharedByte(kCellNormalFg);
  const int bg = kv_.PeekSharedByte(kCellNormalBg);
  const int hi = kv_.PeekSharedByte(kCellHighlightFg);
  const ScreenColours colours = ColoursFromCells(fg, bg, hi);
  normalFg_ = colours.normal.fg;
  normalBg_ = colours.normal.bg;
  highlightFg_ = colours.highlight.fg;
  highlightBg_ = colours.highlight.bg;
  NormalColours();

  kv_.GetSharedValue(kValRunFlag);
  // An empty hand-over ends the program with exit code 0 and starts nothing. DoHandOver writes the
  // company name back on the way, which is why it was read from the session above.
  if (kv_.number() != kRunFlagValue) throw HandOver{""};
  kv_.PutSharedValue(kValProgramName, name_);
  programNameAnswer_ = kv_.number();
  // The write of the program's name is answered too: a text here names another program, which is
  // started in place of this one.
  if (!kv_.text().empty()) throw HandOver{kv_.text()};
  kv_.PutSharedValue(kValVersion, version_);
  kv_.GetSharedValue(kValMenuIdentity);
  menuIdentity_ = kv_.number();
  kv_.GetSharedValue(kValMultiUser);
  // Both parts of the answer are kept now, because the calls below overwrite them before
  // multiUser_ is worked out.
  int multiNumber = kv_.number();
  std::string multiText = kv_.text();
  if (ClearsStatementFlag()) kv_.PutSharedValue(kValStatementFlag, " 0");

  fixedClient_ = kv_.PeekSharedByte(kCellFixedClientFlag) == 1 ? 1 : 0;
  if (fixedClient_ == 1) {
    kv_.PutSharedValue(kValCompanyName, "");
    kv_.PutSharedValue(kValClientCode, "  ");
  }
  InitialValues();
  // Read a second time so that a margin written by an InitialValues override takes effect.
  kv_.GetSharedValue(kValReportMargin);
  reportMargin_ = kv_.number();
  // InitialValues still sees the session's code in clientCode_; from here on it is empty unless
  // the session fixes the client. Cells holding 65 and 32 give "A " and, trimmed, "A".
  clientCode_.clear();
  if (fixedClient_ == 1) {
    std::string code;
    code += static_cast<char>(kv_.PeekSharedByte(kCellFixedClient1));
    code += static_cast<char>(kv_.PeekSharedByte(kCellFixedClient2));
    clientCode_ = TrimRight(code);
    kv_.PutSharedValue(kValClientCode, clientCode_);
  }
  // The number 28 counts as single-user unless its text is "N": 28 with an empty text gives 0, 28
  // with "N" stays 28, and 3 stays 3 whatever the text.
  multiUser_ = (multiNumber == 28 && multiText != "N") ? 0 : multiNumber;
  files_.multiUser = multiUser_ > 0;
}

// The loop has no exit of its own: HandOver and EmergencyStop pass through it to Run, while
// BackToMenu and RunError end here and lead to the next round.
void Program::MenuLoop() {
  const std::vector<std::string> labels = OptionLabels();
  const int options = static_cast<int>(labels.size());
  bool showMenu = true;
  for (;;) {
    try {
      if (showMenu) {
        files_.Close(0);
        // The remembered identity starts at -1, so the first round defines the menu lines. Later
        // rounds find it equal and instead restore the company name and client that an option may
        // have changed in the shared values.
        if (rememberedMenuIdentity_ != menuIdentity_) {
          for (int i = 0; i < options; ++i)
            kv_.DefineMenuLine(i + 1, labels[static_cast<std::size_t>(i)]);
          rememberedMenuIdentity_ = menuIdentity_;
        } else {
          kv_.PutSharedValue(kValCompanyName, companyName_);
          KeepClient();
        }
        kv_.ShowMenu();
      }
      // Set before anything below can throw, so an option left by exception is followed by a
      // redrawn menu. Only key class 3 and the default case clear it.
      showMenu = true;
      kv_.ReadMenuChoice();
      const int keyClass = kv_.number();
      TakeReply();
      // The reply number is a double, hence the test for a whole number: with 5 options, 2 runs
      // option 2, while 0, 2.5 and 6 fall through to the key classes.
      if (replyNumber_ >= 1 && replyNumber_ <= options &&
          replyNumber_ == std::floor(replyNumber_)) {
        RunOption(static_cast<int>(replyNumber_));
        continue;
      }
      switch (keyClass) {
        case 1:
        case 2: {
          // A client loaded for another period holds that period's figures:
          // the next option loads it again.
          const std::string before = periodSettings_;
          ReadDates();
          if (periodSettings_ != before) clientState_ = 0;
          break;
        }
        case 3: showMenu = false; break;
        case 4:
        // LeaveTo always throws, so control does not run on into case 7.
        case 5: LeaveTo(reply_);
        case 7: FreeMemoryReport(); break;
        default:
          kv_.MenuSpecialKey();
          showMenu = false;
          break;
      }
    } catch (const BackToMenu&) {
      // Cleared here because AbandonReport returns at once when no report is open; an escape state
      // left standing would throw again at the next check.
      kv_.ClearEscape();
      AbandonReport();
    } catch (const RunError& e) {
      // An error no routine handled where it happened: shown, then the menu.
      try {
        // Whatever is answered, retry included, the menu follows. The inner try is needed because
        // a throw from a catch block skips its sibling clauses, and Run does not catch BackToMenu.
        Handle(e.number(), e.file());
      } catch (const BackToMenu&) {
      }
    }
  }
}

// The count of tens of bytes is capped at 32767 so that it fits two bytes, low byte first. With
// 50000 bytes free it is 5000, sent as 136 and 19 (19 * 256 + 136).
void Program::FreeMemoryReport() {
  long freeBytes = service_.FreeMemory();
  int tenths = static_cast<int>(std::min(freeBytes / 10, 32767L));
  std::string text = reply_ == "$" ? reply_ : std::string(" ");
  text += static_cast<char>(tenths & 0xFF);
  text += static_cast<char>((tenths >> 8) & 0xFF);
  kv_.ReportFreeMemory(tenths, tenths & 0xFF, text);
}

void Program::ReturnToProgramMenu() {
  kv_.GetSharedValue(kValMenuProgram);
  LeaveTo(kv_.text());
}

void Program::LeaveTo(std::string next) { throw HandOver{std::move(next)}; }

// The shared values are written before the next program starts, since its StartUp reads them. A
// blank name stops after those writes with 0; a name that cannot be resolved or started gives 1.
int Program::DoHandOver(const std::string& next) {
  files_.Close(0);
  nextProgram_ = next;
  kv_.PutSharedValue(kValCompanyName, companyName_);
  KeepClient();
  kv_.PutSharedValue(kValNextProgram, next);
  if (TrimRight(next).empty()) return 0;
  kv_.ResolvePath(1, drives_[0] + "^" + TrimRight(next));
  if (kv_.number() == 0 || kv_.text().empty()) {
    service_.Print("Cannot start " + next + ".\r\n");
    return 1;
  }
  if (!service_.StartProgram(kv_.text())) {
    service_.Print("Cannot start " + kv_.text() + ".\r\n");
    return 1;
  }
  return 0;
}

// Ctrl+C is tested before the numbered choice and so wins over it. Choice 3 throws, 2 retries, and
// any other number continues.
ErrorChoice Program::Handle(int number, const std::string& fileName) {
  if (number == kErrDivisionByZero) return ErrorChoice::kContinue;
  kv_.SetErrorLine(0);
  kv_.ShowRunError(number, fileName);
  int choice = kv_.number();
  if (kv_.text() == std::string(1, kCtrlC)) throw EmergencyStop{};
  if (choice == 3) throw BackToMenu{};
  return choice == 2 ? ErrorChoice::kRetry : ErrorChoice::kContinue;
}

// --- client and date --------------------------------------------------------

// Start-up empties the program's client code; until the program loads a
// client the session's stays as it is, so that a date change, a redrawn
// menu or a hand-over does not drop it. Only an explicit empty reply to the
// client and date dialog clears it (ClientDateDialog writes that itself).
void Program::KeepClient() {
  if (!clientCode_.empty()) kv_.PutSharedValue(kValClientCode, clientCode_);
}

// The state drops to 0 before LoadClient, so a load that is broken off leaves no client marked as
// loaded under the new dates.
void Program::ChangeClientDate() {
  ReadDates();
  clientState_ = 0;
  LoadClient();
}

void Program::AskClientCode() {
  if (fixedClient_ == 1) return;
  do {
    kv_.ReadClientCode(2, "");
    TakeReply();
  } while (RefuseCommandKey());
  // fixedClient_ is 0 here, since 1 returned above: the newly entered code counts as not yet
  // loaded.
  clientState_ = fixedClient_;
  SetClientCode(TrimRight(reply_));
}

void Program::ClientDateDialog(std::string_view dialogText) {
  kv_.ClientDateDialog(1, dialogText);
  const int result = kv_.number();
  TakeReply();
  // A date is stored and read back through ReadDates so the members follow the shared value. An
  // empty reply asks for a client instead, and any other reply changes nothing.
  if (result == 1 || replyNumber_ == 1) {
    kv_.PutSharedValue(kValStatementDate, reply_);
    ReadDates();
  } else if (reply_.empty()) {
    kv_.PutSharedValue(kValClientCode, "");
    clientCode_.clear();
    AskClientCode();
  }
}

// --- files ------------------------------------------------------------------

void Program::Open(std::string_view fileName, int file, int recordLength, int accessMode) {
  // A file number outside 1 to 10 uses entry 1, so file 0 does not go to the program drive in
  // entry 0. The drive must be set before files_.Open is called.
  files_.nextDrive =
      (file >= 1 && file <= 10) ? drives_[static_cast<std::size_t>(file)] : drives_[1];
  files_.Open(fileName, file, recordLength, accessMode);
}

void Program::OpenOnDrive(std::string_view drive, std::string_view fileName, int file,
                          int recordLength, int accessMode) {
  files_.nextDrive = std::string(drive);
  files_.Open(fileName, file, recordLength, accessMode);
}

// Retry starts again from locating the file. Continue after a locating error goes on to resolve
// the path, but after a failed resolution it leaves the option, so an empty path is never
// returned. driveEntry must be 0 to 10, as it indexes drives_ unchecked.
std::filesystem::path Program::FilePath(int driveEntry, std::string_view name, int fileNumber) {
  for (;;) {
    kv_.LocateFile(name, -1, fileNumber);
    const int err = kv_.LocateFileCheck();
    if (err > 0 && Handle(err, std::string(name)) == ErrorChoice::kRetry) continue;
    kv_.ResolvePath(1, drives_[static_cast<std::size_t>(driveEntry)] + "^" + std::string(name));
    if (kv_.number() != 0 && !kv_.text().empty()) return kv_.text();
    if (Handle(kErrBadFileName, std::string(name)) != ErrorChoice::kRetry) throw BackToMenu{};
  }
}

// --- reports ----------------------------------------------------------------

void Program::StartReport(std::string_view title, std::string_view h1, std::string_view h2,
                          std::string_view h3, std::string_view h4, int width) {
  kv_.PutSharedValue(kValCompanyName, companyName_);
  kv_.SetReportHeading(0, title);
  kv_.SetReportHeading(1, h1);
  kv_.SetReportHeading(2, h2);
  kv_.SetReportHeading(3, h3);
  kv_.SetReportHeading(4, h4);
  kv_.SetReportHeading(5, "", outputState_);
  kv_.SetReportWidth(width);
  device_ = kv_.ChooseOutput();
  // Zeroed before CallChecks can throw, so that AbandonReport finds no device to finish when the
  // output choice was left by Esc.
  if (device_ <= 0 || kv_.escape() == kEscapePressed) device_ = 0;
  CallChecks();
  reportOnScreen_ = kv_.ReportOnScreen(0);
}

void Program::StatementTitle(std::string_view dateLine, int number) {
  int result = kv_.SetReportDateLine(dateLine, number);
  EscapeChecks();
  kv_.ConfirmReportDateLine(std::abs(result));
  EscapeChecks();
}

void Program::PageControl(int lines) {
  kv_.PageControl(lines);
  CallChecks();
}

void Program::LinePrinted(int lines) {
  kv_.LinePrinted(lines);
  CallChecks();
}

void Program::AbandonReport() {
  // A report left by Esc is still ended through the service, so its device
  // is finished (a spool file closed, the printer released) before the menu.
  if (device_ == 0) return;
  const int device = device_;
  // Devices above 2 need their printing ended first: device 3 is ended and then restored, device 2
  // is just restored.
  if (device_ > 2) kv_.EndPrinting(device_);
  device_ = 0;
  outputState_ = kv_.RestoreAfterReport(device);
  // Cleared once more, in case Esc was pressed during the ending calls above.
  kv_.ClearEscape();
}

void Program::EndReport() {
  const int device = device_;
  if (device_ > 2) {
    kv_.EndPrinting(device_);
    device_ = 0;
  }
  outputState_ = kv_.RestoreAfterReport(device);
  // Zero before EscapeChecks: if that throws, AbandonReport sees no open report and does not end
  // this one twice.
  device_ = 0;
  EscapeChecks();
}

}  // namespace kp
