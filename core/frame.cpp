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

Program::Program(Service& service, std::string name, std::string version)
    : kv(service), files(kv, *this), printer(service), service_(service), name_(std::move(name)),
      version_(std::move(version)) {}

// --- life -------------------------------------------------------------------

bool Program::PresenceCheck() {
  if (service_.Present()) return true;
  if (service_.InstallUserLibrary() && service_.Present()) return true;
  service_.Print("Error: the Kestrovan interrupt is not present.\r\r\n");
  service_.Print("       Execute KV to set it up.\r\r\n");
  service_.Print("       or verify that USERLIB.exe is in the search path.\r\r\n");
  return false;
}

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
    files.Close(0);
    kv.PutSharedValue(kValRunFlag, "");
    return kEmergencyStopExit;
  }
  return 0;
}

void Program::ReadDates() {
  kv.GetSharedValue(kValStatementDate);
  statementDate = kv.text();
  statementDateHeading = statementDate;
  kv.GetSharedValue(kValPeriodSettings);
  periodSettings = kv.text();
}

void Program::StartUp() {
  kv.GetSharedValue(kValCompanyName);
  companyName = kv.text();
  kv.GetSharedValue(kValClientCode);
  clientCode = kv.text();
  ReadDates();
  clientState = 0;
  kv.GetSharedValue(kValReportMargin);
  reportMargin = kv.number();
  kv.GetSharedValue(kValCustomLineLimit);
  kv.GetSharedValue(kValReserved);
  kv.GetSharedValue(kValDrives, 1);
  drives[1] = kv.text();
  kv.GetSharedValue(kValDrives, 0);
  drives[0] = kv.text();
  for (int i = 2; i <= 10; ++i) drives[i] = drives[1];

  const int fg = kv.PeekSharedByte(kCellNormalFg);
  const int bg = kv.PeekSharedByte(kCellNormalBg);
  const int hi = kv.PeekSharedByte(kCellHighlightFg);
  const ScreenColours colours = ColoursFromCells(fg, bg, hi);
  normalFg_ = colours.normal.fg;
  normalBg_ = colours.normal.bg;
  highlightFg_ = colours.highlight.fg;
  highlightBg_ = colours.highlight.bg;
  NormalColours();

  kv.GetSharedValue(kValRunFlag);
  if (kv.number() != kRunFlagValue) throw HandOver{""};
  kv.PutSharedValue(kValProgramName, name_);
  programNameAnswer = kv.number();
  if (!kv.text().empty()) throw HandOver{kv.text()};
  kv.PutSharedValue(kValVersion, version_);
  kv.GetSharedValue(kValMenuIdentity);
  menuIdentity = kv.number();
  kv.GetSharedValue(kValMultiUser);
  int multiNumber = kv.number();
  std::string multiText = kv.text();
  if (ClearsStatementFlag()) kv.PutSharedValue(kValStatementFlag, " 0");

  fixedClient = kv.PeekSharedByte(kCellFixedClientFlag) == 1 ? 1 : 0;
  if (fixedClient == 1) {
    kv.PutSharedValue(kValCompanyName, "");
    kv.PutSharedValue(kValClientCode, "  ");
  }
  InitialValues();
  kv.GetSharedValue(kValReportMargin);
  reportMargin = kv.number();
  clientCode.clear();
  if (fixedClient == 1) {
    std::string code;
    code += static_cast<char>(kv.PeekSharedByte(kCellFixedClient1));
    code += static_cast<char>(kv.PeekSharedByte(kCellFixedClient2));
    clientCode = TrimRight(code);
    kv.PutSharedValue(kValClientCode, clientCode);
  }
  multiUser = (multiNumber == 28 && multiText != "N") ? 0 : multiNumber;
  files.multiUser = multiUser > 0;
}

void Program::MenuLoop() {
  const std::vector<std::string> labels = OptionLabels();
  const int options = static_cast<int>(labels.size());
  bool showMenu = true;
  for (;;) {
    try {
      if (showMenu) {
        files.Close(0);
        if (rememberedMenuIdentity_ != menuIdentity) {
          for (int i = 0; i < options; ++i) kv.DefineMenuLine(i + 1, labels[static_cast<std::size_t>(i)]);
          rememberedMenuIdentity_ = menuIdentity;
        } else {
          kv.PutSharedValue(kValCompanyName, companyName);
          KeepClient();
        }
        kv.ShowMenu();
      }
      showMenu = true;
      kv.ReadMenuChoice();
      const int keyClass = kv.number();
      TakeReply();
      if (replyNumber >= 1 && replyNumber <= options && replyNumber == std::floor(replyNumber)) {
        RunOption(static_cast<int>(replyNumber));
        continue;
      }
      switch (keyClass) {
        case 1:
        case 2:
          ReadDates();
          break;
        case 3:
          showMenu = false;
          break;
        case 4:
        case 5:
          LeaveTo(reply);
        case 7:
          FreeMemoryReport();
          break;
        default:
          kv.MenuSpecialKey();
          showMenu = false;
          break;
      }
    } catch (const BackToMenu&) {
      kv.ClearEscape();
      AbandonReport();
    } catch (const RunError& e) {
      // An error no routine handled where it happened: shown, then the menu.
      try {
        Handle(e.number(), e.file());
      } catch (const BackToMenu&) {
      }
    }
  }
}

void Program::FreeMemoryReport() {
  long freeBytes = service_.FreeMemory();
  int tenths = static_cast<int>(std::min(freeBytes / 10, 32767L));
  std::string text = reply == "$" ? reply : std::string(" ");
  text += static_cast<char>(tenths & 0xFF);
  text += static_cast<char>((tenths >> 8) & 0xFF);
  kv.ReportFreeMemory(tenths, tenths & 0xFF, text);
}

void Program::ReturnToProgramMenu() {
  kv.GetSharedValue(kValMenuProgram);
  LeaveTo(kv.text());
}

void Program::LeaveTo(std::string next) { throw HandOver{std::move(next)}; }

int Program::DoHandOver(const std::string& next) {
  files.Close(0);
  nextProgram = next;
  kv.PutSharedValue(kValCompanyName, companyName);
  KeepClient();
  kv.PutSharedValue(kValNextProgram, next);
  if (TrimRight(next).empty()) return 0;
  kv.ResolvePath(1, drives[0] + "^" + TrimRight(next));
  if (kv.number() == 0 || kv.text().empty()) {
    service_.Print("Cannot start " + next + ".\r\n");
    return 1;
  }
  if (!service_.StartProgram(kv.text())) {
    service_.Print("Cannot start " + kv.text() + ".\r\n");
    return 1;
  }
  return 0;
}

ErrorChoice Program::Handle(int number, const std::string& fileName) {
  if (number == kErrDivisionByZero) return ErrorChoice::kContinue;
  kv.SetErrorLine(0);
  kv.ShowRunError(number, fileName);
  int choice = kv.number();
  if (kv.text() == std::string(1, kCtrlC)) throw EmergencyStop{};
  if (choice == 3) throw BackToMenu{};
  return choice == 2 ? ErrorChoice::kRetry : ErrorChoice::kContinue;
}

// --- client and date --------------------------------------------------------

// Start-up empties the program's client code; until the program loads a
// client the session's stays as it is, so that a date change, a redrawn
// menu or a hand-over does not drop it. Only an explicit empty reply to the
// client and date dialog clears it (ClientDateDialog writes that itself).
void Program::KeepClient() {
  if (!clientCode.empty()) kv.PutSharedValue(kValClientCode, clientCode);
}

void Program::ChangeClientDate() {
  ReadDates();
  clientState = 0;
  LoadClient();
}

void Program::AskClientCode() {
  if (fixedClient == 1) return;
  do {
    kv.ReadClientCode(2, "");
    TakeReply();
  } while (RefuseCommandKey());
  clientCode = TrimRight(reply);
  clientState = fixedClient;
  kv.PutSharedValue(kValClientCode, clientCode);
}

void Program::ClientDateDialog(std::string_view dialogText) {
  kv.ClientDateDialog(1, dialogText);
  const int result = kv.number();
  TakeReply();
  if (result == 1 || replyNumber == 1) {
    kv.PutSharedValue(kValStatementDate, reply);
    ReadDates();
  } else if (reply.empty()) {
    kv.PutSharedValue(kValClientCode, "");
    clientCode.clear();
    AskClientCode();
  }
}

// --- files ------------------------------------------------------------------

void Program::Open(std::string_view fileName, int file, int recordLength, int accessMode) {
  files.nextDrive = (file >= 1 && file <= 10) ? drives[static_cast<std::size_t>(file)] : drives[1];
  files.Open(fileName, file, recordLength, accessMode);
}

void Program::OpenOnDrive(std::string_view drive, std::string_view fileName, int file, int recordLength,
                          int accessMode) {
  files.nextDrive = std::string(drive);
  files.Open(fileName, file, recordLength, accessMode);
}

std::filesystem::path Program::FilePath(int driveEntry, std::string_view name, int fileNumber) {
  for (;;) {
    kv.LocateFile(name, -1, fileNumber);
    const int err = kv.LocateFileCheck();
    if (err > 0 && Handle(err, std::string(name)) == ErrorChoice::kRetry) continue;
    kv.ResolvePath(1, drives[static_cast<std::size_t>(driveEntry)] + "^" + std::string(name));
    if (kv.number() != 0 && !kv.text().empty()) return kv.text();
    if (Handle(kErrBadFileName, std::string(name)) != ErrorChoice::kRetry) throw BackToMenu{};
  }
}

// --- reports ----------------------------------------------------------------

void Program::StartReport(std::string_view title, std::string_view h1, std::string_view h2,
                          std::string_view h3, std::string_view h4, int width) {
  kv.PutSharedValue(kValCompanyName, companyName);
  kv.SetReportHeading(0, title);
  kv.SetReportHeading(1, h1);
  kv.SetReportHeading(2, h2);
  kv.SetReportHeading(3, h3);
  kv.SetReportHeading(4, h4);
  kv.SetReportHeading(5, "", outputState_);
  kv.SetReportWidth(width);
  device_ = kv.ChooseOutput();
  if (device_ <= 0 || kv.escape() == kEscapePressed) device_ = 0;
  CallChecks();
  reportOption52 = kv.ReportOnScreen(0);
}

void Program::StatementTitle(std::string_view dateLine, int number) {
  int result = kv.SetReportDateLine(dateLine, number);
  EscapeChecks();
  kv.ConfirmReportDateLine(std::abs(result));
  EscapeChecks();
}

void Program::PageControl(int lines) {
  kv.PageControl(lines);
  CallChecks();
}

void Program::LinePrinted(int lines) {
  kv.LinePrinted(lines);
  CallChecks();
}

void Program::AbandonReport() {
  // A report left by Esc is still ended through the service, so its device
  // is finished (a spool file closed, the printer released) before the menu.
  if (device_ == 0) return;
  const int device = device_;
  if (device_ > 2) kv.EndPrinting(device_);
  device_ = 0;
  outputState_ = kv.RestoreAfterReport(device);
  kv.ClearEscape();
}

void Program::EndReport() {
  const int device = device_;
  if (device_ > 2) {
    kv.EndPrinting(device_);
    device_ = 0;
  }
  outputState_ = kv.RestoreAfterReport(device);
  device_ = 0;
  EscapeChecks();
}

}  // namespace kp
