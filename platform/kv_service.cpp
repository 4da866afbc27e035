#include "platform/kv_service.h"


#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include "core/basic_forms.h"
#include "core/colours.h"
#include "core/errors.h"
#include "core/paths.h"
#include "platform/clients.h"
#include "platform/cp437.h"

namespace kp::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMenuHelp =
    "Keys in the menu||"
    "  1-9, arrows, ENTER   choose an option|"
    "  F2                   change the statement date|"
    "  F9                   free memory|"
    "  F10                  return to the program menu|"
    "  Esc                  show the menu again|"
    "  Ctrl+C               stop the program at once||"
    "While a report prints, F3 or Esc stops it.";

bool EndsInColon(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return !text.empty() && text.back() == ':';
}

// MM/DD/YY with a month of 1 to 12.
bool IsStatementDate(std::string_view d) {
  auto digit = [&](std::size_t i) { return d[i] >= '0' && d[i] <= '9'; };
  if (d.size() != 8 || d[2] != '/' || d[5] != '/') return false;
  for (std::size_t i : {0, 1, 3, 4, 6, 7}) {
    if (!digit(i)) return false;
  }
  const int month = (d[0] - '0') * 10 + (d[1] - '0');
  return month >= 1 && month <= 12;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

long MemInfoBytes(const char* key) {
  std::ifstream in("/proc/meminfo");
  std::string name;
  long kb = 0;
  std::string unit;
  while (in >> name >> kb >> unit) {
    if (name == key) return kb * 1024;
  }
  return -1;
}

// Size and resident set of this process, in bytes.
std::pair<long, long> ProcessSize() {
  std::ifstream in("/proc/self/statm");
  long size = 0, resident = 0;
  in >> size >> resident;
  const long page = ::sysconf(_SC_PAGESIZE);
  return {size * page, resident * page};
}

std::string Kb(long bytes) { return std::to_string(bytes / 1024) + " KB"; }

// A path for a notice: a long one on two lines, folder and file name.
// The file name of an error box, with the system's reason when the file
// layer's last failure was that file's.
std::string WithReason(const std::string& file) {
  const FileFailure last = LastFileFailure();
  if (file.empty() || last.file != file || last.reason.empty()) return file;
  std::string reason = last.reason;
  if (file.size() + reason.size() > 62) reason = reason.substr(0, 62 - std::min<std::size_t>(file.size(), 40)) + "...";
  return file + " (" + reason + ")";
}

std::string ShownPath(const fs::path& path) {
  const std::string whole = Utf8ToCp437(path.string());
  if (whole.size() <= 60) return whole;
  return Utf8ToCp437(path.parent_path().string()) + "/|" + Utf8ToCp437(path.filename().string());
}

bool IsStopKey(const Key& k) {
  return k.kind == Key::kEsc || (k.kind == Key::kFunction && k.value == 3);
}

}  // namespace

KvService::KvService(Console& console, fs::path home, KvServiceOptions options)
    : console_(console),
      store_(std::move(home), options.station),
      options_(std::move(options)),
      io_(options_.io != nullptr ? *options_.io : CurrentFileSystem()),
      lpPath_(options_.lpPath ? *options_.lpPath : FindOnPath("lp")) {}

KvService::KvService(std::function<std::unique_ptr<Console>()> makeConsole, fs::path home,
                     KvServiceOptions options)
    : console_(std::move(makeConsole)),
      store_(std::move(home), options.station),
      options_(std::move(options)),
      io_(options_.io != nullptr ? *options_.io : CurrentFileSystem()),
      lpPath_(options_.lpPath ? *options_.lpPath : FindOnPath("lp")),
      lazyTerminal_(true) {}

KvService::~KvService() {
  try {
    if (held_ && report_) {
      // The program ended after a report: finished without a screen to show.
      held_ = false;
      report_->Finish();
      if (report_->device() == ReportJob::Device::kPrinter) report_->SendToPrinter(lpPath_);
      std::string pdfError;
      if (report_->device() == ReportJob::Device::kPdf) pdfError = report_->WritePdf(ReadPaper(store_.home()));
      if (!pdfError.empty()) {
        // Only the text is left: no PDF report is handed to the job.
        notices_.push_back(PdfFailure(pdfError));
      } else {
        if (!report_->path().empty()) notices_.push_back("The report is in|" + ShownPath(report_->path()));
        if (options_.job != nullptr) options_.job->ReportFinished(*report_);
      }
      report_.reset();
    }
    AbandonReport();
  } catch (...) {
    // Nothing may escape a destructor; the report file keeps what was written.
  }
  const bool terminal = console_.Owned();
  ui_.reset();
  console_.Close();
  if (terminal && !printedSinceInput_.empty()) {
    // The program's last words were drawn on a screen that is gone now.
    std::cerr << TrimLineEnds(Cp437ToUtf8(printedSinceInput_)) << "\n";
  }
  if (runFlagRefused_ && !terminal && lazyTerminal_) {
    std::cerr << "Kestrovan: the run flag is not set; start the suite with \"kv start\".\n";
  }
  for (const std::string& line : exitMessages_) std::cerr << line << "\n";
  if (terminal) {
    for (std::string notice : notices_) {
      for (char& c : notice) {
        if (c == '|') c = ' ';
      }
      std::cerr << Cp437ToUtf8(notice) << "\n";
    }
  }
}

Ui& KvService::ui() {
  if (!ui_) {
    ui_ = options_.job != nullptr ? options_.job->MakeUi(console_) : std::make_unique<Ui>(console_);
    statusDirty_ = true;
    if (pendingColour_) ui_->SetTextColour(pendingColour_->first, pendingColour_->second);
    if (pendingLocate_) ui_->Locate(pendingLocate_->first, pendingLocate_->second);
  }
  return *ui_;
}

std::string KvService::CurrentDate() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char date[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", (tm.tm_mon + 1) % 100, tm.tm_mday % 100, tm.tm_year % 100);
  return date;
}

const DriveMap& KvService::Drives() {
  if (!drives_) drives_ = store_.Drives();
  return *drives_;
}

void KvService::ApplyColours() {
  const SessionValues& v = store_.Values();
  ui().SetColours(ColoursFromCells(v.Cell(kCellNormalFg) & 15, v.Cell(kCellNormalBg) & 15,
                                   v.Cell(kCellHighlightFg) & 15));
}

void KvService::BeforeScreen() {
  if (held_) FinishJob();
  Ui& u = ui();
  printedSinceInput_.clear();
  if (statusDirty_) {
    statusDirty_ = false;
    ApplyColours();
    const SessionValues& v = store_.Values();
    // A company name written for another client is not this one's.
    const std::string& client = v.Value(kValClientCode).text;
    const bool companyFits = !companyClient_ || *companyClient_ == client;
    u.SetStatus(v.Value(kValProgramName).text, v.Value(kValVersion).text,
                companyFits ? v.Value(kValCompanyName).text : std::string(), client,
                v.Value(kValStatementDate).text);
  }
  if (std::string notice = store_.TakeNotice(); !notice.empty()) notices_.push_back(notice);
  while (!notices_.empty()) {
    std::string notice = std::move(notices_.front());
    notices_.erase(notices_.begin());
    u.Notice(notice);
  }
  if (loose_ && !report_) {
    std::unique_ptr<ReportJob> loose = std::move(loose_);
    loose->Finish();
    u.ViewReport("Printer output", loose->lines());
  }
}

void KvService::ShowNotice(const std::string& text) {
  notices_.push_back(text);
  BeforeScreen();
}

void KvService::Entry(const EntryAnswer& answer, Result& r) {
  r.text = answer.ctrlC ? std::string(1, kCtrlC) : answer.text;
  r.escape = answer.escape ? kEscapePressed : 0;
  r.number = static_cast<int>(r.text.size());
}

// --- the one entry --------------------------------------------------------------

void KvService::Call(ServiceBlock& block, std::string& text) {
  const std::uint8_t code = block.Code();
  const std::uint8_t sub = block.Sub();
  const int n = block.N();
  const std::string in = block.HasText() ? text : std::string();
  Result r;

  switch (code) {
    case kGetSharedValue: r = SharedValue(n, sub); break;
    case kPutSharedValue: r = PutValue(n, in); break;
    case kPeekSharedByte: r.number = store_.Values().Cell(n & 0xFFFF); break;
    case kPokeSharedByte: {
      if (std::string error = store_.UpdateValues([&](SessionValues& v) { v.SetCell(n & 0xFFFF, sub); });
          !error.empty()) {
        notices_.push_back("The session could not be saved: " + error);
      }
      const int address = n & 0xFFFF;
      if (address == kCellNormalFg || address == kCellNormalBg || address == kCellHighlightFg) statusDirty_ = true;
      break;
    }

    case kDefineMenuLine: ui().DefineMenuLine(n, in); break;
    case kShowMenu:
      ui().OfferEntry({});  // an account picked in a list is for its own prompt only
      AbandonReport();
      BeforeScreen();
      ui().ShowMenu();
      break;
    case kReadMenuChoice: r = MenuChoice(); break;
    case kMenuSpecialKey: ui().SignalInvalid(); break;
    case kReportFreeMemory: ShowFreeMemory(n, sub, in); break;
    case kSubMenuBox:
      if (n == 0) {
        ui().SubMenuTitle(in);
      } else if (n >= 1 && n <= 15) {
        ui().SubMenuItem(n, in);
      } else if (n == 66) {
        BeforeScreen();
        MenuAnswer a = ui().ShowSubMenu();
        r.text = a.text;
        r.escape = a.escape ? kEscapePressed : 0;
        r.number = static_cast<int>(Val(a.text));
      }
      break;
    case kClientDateDialog: {
      BeforeScreen();
      const ClientDateFacts facts = ClientFacts();
      EntryAnswer a = ui().ClientDateDialog(facts.explanation.empty() ? in
                                            : in.empty()             ? facts.explanation
                                                                     : in + "|" + facts.explanation,
                                            store_.Values().Value(kValStatementDate).text, facts.clientLine,
                                            facts.suggestedDate);
      Entry(a, r);
      r.number = (!a.escape && !a.ctrlC && !a.text.empty()) ? 1 : 0;
      break;
    }
    case kReadClientCode: r = ReadClient(n); break;

    case kReadLine:
      BeforeScreen();
      Entry(n == 1 ? ui().ReadKeyAnswer() : ui().ReadField(ui().CursorRow(), ui().CursorCol(), 0), r);
      lastEntry_ = r.text;
      break;
    case kReadField:
      BeforeScreen();
      Entry(ui().ReadField(block.Row(), block.Column(), n > 0 ? n : 0), r);
      lastEntry_ = r.text;
      break;
    case kReadKeyField:
      r.text = lastEntry_;
      r.number = static_cast<int>(r.text.size());
      break;
    case kEscapeMode:
      if (n == 1) r = EscapeKey();
      break;

    case kNewLine: ui().NewLine(); break;
    case kClearScreen: ui().ClearWork(); break;
    case kShowScreenTitle:
      BeforeScreen();
      ui().Title(in);
      break;
    case kBodyTextMode: ui().BodyText(); break;
    case kHeadingTextMode: ui().HeadingText(); break;
    case kScreenNoOpA:
    case kScreenNoOpB:
    case kScreenNoOpC:
    case kScreenMark: break;
    case kMessageBox: r = Message(sub, n, in, block); break;
    case kAskValidate:
      BeforeScreen();
      Entry(ui().AskValidate(in), r);
      break;
    case kSignalInvalidEntry: ui().SignalInvalid(); break;

    case kSetReportHeading:
      if (n == 0) headings_.title = in;
      if (n >= 1 && n <= 4) headings_.lines[static_cast<std::size_t>(n - 1)] = in;
      break;
    case kSetReportWidth: headings_.width = (n >= 20 && n <= 250) ? n : 80; break;
    case kSetReportDateLine:
      headings_.dateLine = in;
      r.number = n;
      break;
    case kPrintTitleLine:
      TitleLine(in);
      r.number = Printing().linesOnPage();
      break;
    case kEndPrinting:
      // A report's last page ends when it is finished; printer output with
      // no report open, and a report whose pages the program makes, end
      // their page here.
      if (report_ && !report_->paged()) {
        report_->EndPage();
      } else if (!report_ && loose_) {
        loose_->EndPage();
      }
      break;
    case kConfirmReportDateLine:
    case kReportNoOpA:
    case kReportNoOpB: break;
    case kChooseOutput: r = ChooseOutput(n == 1); break;
    case kReportOnScreen:
      r.number = (report_ && report_->device() == ReportJob::Device::kScreen) ? 1 : 0;
      break;
    case kPageControl:
    case kLinePrinted: r = Pacing(); break;
    case kRestoreAfterReport: r = RestoreAfterReport(n); break;

    case kLocateFile:
      if (sub == 255 && n == 128) {
        r.number = IsPlainFileName(locateName_) ? 0 : kErrBadFileName;
      } else {
        locateName_ = in;
      }
      break;
    case kResolvePath: r = ResolvePath(n, in); break;
    case kSharedRecordCount:
      if (n >= 0) sharedCounts_[sub] = n;
      r.number = sharedCounts_[sub];
      break;
    case kLockFile:
      // The record-file layer takes the POSIX lock itself; here the count.
      r.text = std::to_string(sharedCounts_[sub]);
      break;
    case kLockRecord:
    case kUnlockRecord:
    case kReleaseLocks:
    case kLockNoOp: break;

    case kSetErrorLine: break;  // no line numbers to show: the error box names the file
    case kShowRunError:
      BeforeScreen();
      r.number = ui().ShowRunError(n, ErrorText(n), WithReason(in));
      if (r.number == Ui::kCtrlCChoice) {
        r.number = 3;
        r.text = std::string(1, kCtrlC);
      }
      break;
    default: break;
  }

  text = r.text;
  block.SetN(r.number);
  block.word[2] = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 254));
  block.word[5] = static_cast<std::uint16_t>(r.escape);
}

// --- shared values ----------------------------------------------------------------

KvService::Result KvService::SharedValue(int n, int sub) {
  Result r;
  if (n == kValDrives) {
    const DriveMap& drives = Drives();
    r.text = std::string(1, sub == 1 ? drives.dataDrive : drives.programDrive) + ":";
    return r;
  }
  const SharedEntry& e = store_.Values().Value(n);
  r.text = e.text;
  r.number = e.number;
  if (n == kValRunFlag) runFlagRefused_ = e.number != kRunFlagValue;
  return r;
}

KvService::Result KvService::PutValue(int n, const std::string& text) {
  if (n == kValCompanyName) companyClient_ = store_.Values().Value(kValClientCode).text;
  std::string error = store_.UpdateValues([&](SessionValues& v) {
    v.SetText(n, text);
    if (n == kValStatementDate && IsStatementDate(text)) {
      // The period code follows the statement date: month and year.
      std::string settings = v.Value(kValPeriodSettings).text;
      if (settings.size() < 4) settings.resize(4, ' ');
      settings.replace(0, 4, text.substr(0, 2) + text.substr(6, 2));
      v.SetText(kValPeriodSettings, settings);
    }
  });
  if (!error.empty()) notices_.push_back("The session could not be saved: " + error);
  if (n == kValClientCode || n == kValCompanyName || n == kValProgramName || n == kValVersion ||
      n == kValStatementDate) {
    statusDirty_ = true;
  }
  return {};  // value 3: no program to start instead
}

// --- menus and dialogs ---------------------------------------------------------------

KvService::Result KvService::MenuChoice() {
  Result r;
  BeforeScreen();
  MenuAnswer a = ui().ReadMenuChoice();
  if (a.escape) {
    r.escape = kEscapePressed;
    return r;
  }
  if (a.keyClass != 6 || a.text.size() != 1) {
    r.text = a.text;
    r.number = a.keyClass;
    // An option was chosen: its screens start on a clear work area rather
    // than over the menu box.
    if (a.keyClass == 0 && !a.text.empty() &&
        a.text.find_first_not_of("0123456789") == std::string::npos) {
      ui().ClearWork();
    }
    return r;
  }
  const std::size_t key = kFunctionKeyChars.find(a.text[0]);
  const int function = key == std::string_view::npos ? 0 : static_cast<int>(key) + 1;
  const SessionValues& v = store_.Values();
  switch (function) {
    case 1:
      ui().Notice(kMenuHelp);
      r.number = 3;
      break;
    case 2: {
      // The date alone: the program keeps its client until option 1.
      const std::string prompt = "Statement date is " + v.Value(kValStatementDate).text + "|New date (MM/DD/YY) :";
      for (;;) {
        EntryAnswer d = ui().MessageReply(prompt, 0, true, 8);
        if (d.ctrlC) {
          r.text = std::string(1, kCtrlC);
          break;
        }
        if (d.escape || d.text.empty()) break;
        const std::string date = Ui::NormaliseDate(d.text);
        if (!date.empty()) {
          PutValue(kValStatementDate, date);
          break;
        }
        ui().SignalInvalid();
      }
      r.number = 1;  // the program reads the dates again
      break;
    }
    case 9: r.number = 7; break;
    case 10:
      if (v.Value(kValProgramName).text != v.Value(kValMenuProgram).text) {
        r.number = 4;
        r.text = v.Value(kValMenuProgram).text;
      } else {
        r.number = 6;
        r.text = a.text;
      }
      break;
    default:
      r.number = 6;
      r.text = a.text;
      break;
  }
  return r;
}

KvService::Result KvService::ReadClient(int width) {
  Result r;
  BeforeScreen();
  std::vector<std::pair<std::string, std::string>> list;
  if (std::optional<fs::path> dir = Drives().Directory("")) {
    // The current client comes first: ENTER takes it again.
    const std::string current = store_.Values().Value(kValClientCode).text;
    const std::string period = store_.Values().Value(kValPeriodSettings).text.substr(0, 4);
    for (const ClientChart& c : CurrentClientFirst(ListClients(*dir, period), current)) {
      list.emplace_back(c.code, c.code == current ? c.company + "  (current)" : c.company);
    }
  }
  Entry(ui().ChooseClient(list, width > 0 ? width : 2), r);
  return r;
}

KvService::ClientDateFacts KvService::ClientFacts() {
  ClientDateFacts facts;
  const SessionValues& v = store_.Values();
  const std::string code = v.Value(kValClientCode).text;
  const std::string date = v.Value(kValStatementDate).text;
  const std::string period = v.Value(kValPeriodSettings).text.substr(0, 4);
  std::optional<fs::path> dir = Drives().Directory("");
  if (code.empty() || !dir) {
    facts.clientLine = code.empty() ? "(none)" : code;
    return facts;
  }
  std::optional<fs::path> chart = ResolveInDirectory(*dir, "C" + code + period + ".GL1");
  std::error_code ec;
  if (chart && fs::is_regular_file(*chart, ec) && fs::file_size(*chart, ec) > 0) {
    const std::optional<std::string> company = ChartCompanyName(*chart);
    facts.clientLine = code + "  " + company.value_or("");
    return facts;
  }
  // No chart for the date: say why, and offer the period nearest to it.
  const std::vector<std::string> periods = ChartPeriods(*dir, code);
  if (periods.empty()) {
    facts.clientLine = code + "  (unknown client)";
    facts.explanation = "There is no client " + code + " on the data drive: no chart of accounts of it was found. "
                        "Choose another client.";
    return facts;
  }
  facts.clientLine = code + "  (no chart for " + date + ")";
  std::string list;
  for (const std::string& p : periods) {
    if (list.size() > 40) {
      list += " ...";
      break;
    }
    list += (list.empty() ? "" : " ") + p.substr(0, 2) + "/" + p.substr(2, 2);
  }
  const std::string nearest = NearestPeriod(periods, period);
  facts.suggestedDate = PeriodEndDate(nearest);
  facts.explanation = "Client " + code + " has no chart of accounts for " + period.substr(0, 2) + "/" +
                      period.substr(2, 2) + ". It has charts for " + list + ". The nearest is " +
                      nearest.substr(0, 2) + "/" + nearest.substr(2, 2) + ": change the date to " +
                      facts.suggestedDate + ", or choose another client.";
  return facts;
}

KvService::Result KvService::EscapeKey() {
  Result r;
  BeforeScreen();
  if (ui().WindowOpen() && !ui().PickRows().empty()) {
    ui().StatusMessage("\x18\x19 pick an account, ENTER takes it; PgUp PgDn list more; Esc closes");
  }
  Key k = ui().ReadOneKey();
  // A window that lists accounts: Up and Down pick one; past the listed ones
  // they page as before. ENTER offers the picked number to the next entry.
  while ((k.kind == Key::kUp || k.kind == Key::kDown) && ui().WindowOpen() && ui().MovePick(k.kind == Key::kDown ? 1 : -1)) {
    k = ui().ReadOneKey();
  }
  if (k.kind == Key::kEnter) {
    if (std::string picked = ui().PickedAccount(); !picked.empty()) ui().OfferEntry(std::move(picked));
  }
  if (k.kind != Key::kUp && k.kind != Key::kDown) ui().ResetPick();
  switch (k.kind) {
    case Key::kFunction:
      if (k.value >= 1 && k.value <= 10) {
        r.text = std::string(1, kFunctionKeyChars[static_cast<std::size_t>(k.value - 1)]);
        r.number = k.value == 1 ? kKeyF1 : 0;
      }
      break;
    case Key::kPageUp: r.number = kKeyPageUp; break;
    case Key::kPageDown: r.number = kKeyPageDown; break;
    case Key::kEsc: r.number = kKeyEsc; break;
    case Key::kEnter: r.number = kKeyEnter; break;
    case Key::kDown: r.number = kKeyDown; break;
    case Key::kRight: r.number = kKeyRight; break;
    case Key::kEnd: r.number = kKeyEnd; break;
    case Key::kTab: r.number = kKeyTab; break;
    case Key::kUp: r.number = kKeyUp; break;
    case Key::kLeft: r.number = kKeyLeft; break;
    case Key::kHome: r.number = kKeyHome; break;
    case Key::kCtrlC: r.text = std::string(1, kCtrlC); r.number = kCtrlC; break;
    case Key::kBackspace: r.text = "\b"; r.number = 8; break;
    case Key::kChar: r.text = std::string(1, static_cast<char>(k.value)); r.number = k.value; break;
    default: break;
  }
  return r;
}

KvService::Result KvService::Message(int sub, int n, const std::string& text, const ServiceBlock& block) {
  Result r;
  if (sub == 1 || sub == 2) ui().ResetPick();
  switch (sub) {
    case 1:
      if (n != 0) {
        ui().OpenWindow(text, n > 1 ? n : 0);
      } else if (ui().WindowOpen()) {
        ui().CloseWindow();
      }
      break;
    case 2: r.number = ui().WindowRow(n); break;
    case 3: {
      // "{13}" asks for a typed answer; "{N}" shows the text for N seconds.
      int seconds = 0;
      bool typed = false;
      std::string body = text;
      if (body.size() > 2 && body[0] == '{') {
        std::size_t close = body.find('}');
        if (close != std::string::npos && close > 1 && close < 5) {
          const std::string digits = body.substr(1, close - 1);
          if (digits.find_first_not_of("0123456789") == std::string::npos) {
            const int number = std::stoi(digits);
            typed = number == 13;
            if (!typed) seconds = number;
            body = body.substr(close + 1);
          }
        }
      }
      BeforeScreen();
      Entry(ui().MessageReply(body, seconds, typed, n > 0 && n < 70 ? n : 20), r);
      break;
    }
    case 4:
      if (EndsInColon(text)) {
        BeforeScreen();
        Entry(ui().MessageLines(text, true), r);
      } else {
        ui().MessageLines(text, false);
      }
      break;
    case 5: r.number = ui().MessageArea(block.Column(), block.Row(), text); break;
    case 6: ui().AreaNewLine(); break;
    case 9: r.number = ui().MessagePosition(n, text); break;
    case 7:
      if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
        r.number = (text.size() > 1 || text[0] == '0') ? 1 : text[0] - '0';
      }
      ui().BodyText();
      break;
    default: break;
  }
  return r;
}

void KvService::ShowFreeMemory(int n, int sub, const std::string& text) {
  (void)n;  // the frame's figures are cut to 16 bits; the true ones follow
  (void)sub;
  const struct mallinfo2 heap = mallinfo2();
  const auto [size, resident] = ProcessSize();
  std::string body = text.rfind('$', 0) == 0 ? "Free memory (after compaction)||" : "Free memory||";
  body += "  Free for this program:  " + Kb(FreeMemory()) + "|";
  if (heap.arena > 0) {
    body += "  Heap in use:            " + Kb(static_cast<long>(heap.uordblks)) + "|";
    body += "  Heap free (reusable):   " + Kb(static_cast<long>(heap.fordblks)) + "|";
  }
  body += "  Process size:           " + Kb(size) + "|";
  body += "  Process resident:       " + Kb(resident);
  BeforeScreen();
  ui().Notice(body);
}

long KvService::FreeMemory() {
  long available = MemInfoBytes("MemAvailable:");
  if (available < 0) available = ::sysconf(_SC_AVPHYS_PAGES) * ::sysconf(_SC_PAGESIZE);
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const long room = static_cast<long>(limit.rlim_cur) - ProcessSize().first;
    available = std::min(available, std::max(room, 0L));
  }
  return available;
}

// --- files ----------------------------------------------------------------------

std::optional<fs::path> KvService::PathOf(std::string_view driveCaretName) {
  const std::size_t caret = driveCaretName.find('^');
  std::string_view drive = caret == std::string_view::npos ? "" : driveCaretName.substr(0, caret);
  std::string name(caret == std::string_view::npos ? driveCaretName : driveCaretName.substr(caret + 1));
  const DriveMap& drives = Drives();
  std::optional<fs::path> dir = drives.Directory(drive);
  if (!dir) return std::nullopt;
  char letter = drive.empty() ? drives.dataDrive : drive[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  // A name without an extension on the program drive is a program.
  if (letter == drives.programDrive && name.find('.') == std::string::npos) name = Lower(name);
  return ResolveInDirectory(*dir, name);
}

KvService::Result KvService::ResolvePath(int n, const std::string& text) {
  Result r;
  if (n == 1) {
    if (std::optional<fs::path> path = PathOf(text)) {
      r.text = path->string();
      r.number = 1;
    } else if (ui_ && Drives().Directory(text.substr(0, text.find('^')))) {
      // (A drive no folder stands for has no file to refuse.)
      ui_->StatusMessage("The name \"" + text.substr(text.find('^') + 1) +
                         "\" is refused: it is no plain file name of its drive.");
    }
  } else if (n == 2) {
    const std::size_t caret = text.find('^');
    if (caret == std::string::npos) return r;
    std::string from = text.substr(0, caret);
    std::string to = text.substr(caret + 1);
    std::string drive;
    if (from.size() >= 2 && from[1] == ':') {
      drive = from.substr(0, 2);
      from = from.substr(2);
    }
    if (to.size() >= 2 && to[1] == ':') to = to.substr(2);
    std::optional<fs::path> old = PathOf(drive + "^" + from);
    std::error_code ec;
    r.number = (old && IsPlainFileName(to) && fs::exists(*old, ec)) ? 1 : 0;
  }
  return r;
}

// --- reports -------------------------------------------------------------------

ReportHeadings KvService::JobHeadings() {
  const SessionValues& v = store_.Values();
  ReportHeadings h = headings_;
  h.company = v.Value(kValCompanyName).text;
  h.margin = std::max(0, std::min(v.Value(kValReportMargin).number, 60));
  h.runDate = CurrentDate();
  h.client = v.Value(kValClientCode).text;
  h.period = v.Value(kValPeriodSettings).text.substr(0, 4);
  return h;
}

KvService::Result KvService::ContinueJob() {
  Result r;
  if (ui_ && ui_->TakeStop()) {
    // Ctrl+C at a screen between the parts: the emergency stop.
    r.escape = kEscapePressed;
    r.text = std::string(1, kCtrlC);
    return r;
  }
  report_->NextPart(JobHeadings());
  held_ = false;
  r.number = static_cast<int>(report_->device());
  if (ui_) ui_->StatusMessage("The next part goes to the same output (F4 while it prints: choose again).");
  return r;
}

KvService::Result KvService::ChooseOutput(bool ownPages) {
  Result r;
  // A report with pages of its own is no part of a job of paged ones.
  if (held_ && !askAgain_ && report_->paged() == !ownPages) return ContinueJob();
  askAgain_ = false;
  AbandonReport();
  // A report starts on a clear screen: nothing of the screens before it
  // (prompts, boxes) stays around the output choice.
  if (!ui().WindowOpen()) ui().ClearWork();
  BeforeScreen();
  const int device =
      ui().ChooseOutput(printerAvailable(), printerAvailable() ? "" : "Printer: the lp command is not installed");
  if (device < 1 || device > 4) {
    r.escape = kEscapePressed;
    if (device == Ui::kCtrlCChoice) r.text = std::string(1, kCtrlC);
    return r;
  }
  report_ = std::make_unique<ReportJob>(static_cast<ReportJob::Device>(device), JobHeadings(), io_,
                                        [this](int number, const std::string& file) {
                                          // After a Ctrl+C the report only ends: its
                                          // closing writes ask nothing more.
                                          if (ctrlCPending_) return 3;
                                          const int choice = ui().ShowRunError(number, ErrorText(number), WithReason(file));
                                          if (choice != Ui::kCtrlCChoice) return choice;
                                          ctrlCPending_ = true;  // the report stops; the program next
                                          return 3;
                                        },
                                        !ownPages);
  stopRequested_ = false;
  if (std::string error = report_->Open(store_.ReportSpool()); !error.empty()) {
    report_.reset();
    ShowNotice("The report cannot be written:|" + Utf8ToCp437(error));
    r.escape = kEscapePressed;
    return r;
  }
  r.number = device;
  return r;
}

ReportJob& KvService::Printing() {
  if (held_) FinishJob();
  if (report_) return *report_;
  if (!loose_) {
    loose_ = std::make_unique<ReportJob>(ReportJob::Device::kScreen, ReportHeadings{}, io_, nullptr, false);
    loose_->Open(store_.ReportSpool());
  }
  return *loose_;
}

void KvService::TitleLine(const std::string& text) {
  const int width = headings_.width > 0 ? headings_.width : 80;
  const int margin = std::max(0, std::min(store_.Values().Value(kValReportMargin).number, 60));
  const int free = width - static_cast<int>(text.size());
  Printing().Write(std::string(static_cast<std::size_t>(margin + (free > 0 ? free / 2 : 0)), ' ') + text + "\r\n");
}

KvService::Result KvService::Pacing() {
  Result r;
  if (ui_ && ui_->TakeStop()) ctrlCPending_ = true;  // Ctrl+C at a notice or the viewer
  if (held_ || (!report_ && !loose_)) {
    if (ctrlCPending_) {
      ctrlCPending_ = false;
      r.escape = kEscapePressed;
      r.text = std::string(1, kCtrlC);
    }
    return r;
  }
  bool stop = stopRequested_ || ctrlCPending_ || (report_ && report_->stopped());
  // The keyboard is looked at every few milliseconds, not at every line, so
  // long reports are not slowed by it; a stop key is still seen at once.
  const auto now = std::chrono::steady_clock::now();
  if (now - lastKeyPoll_ >= kKeyPollInterval) {
    lastKeyPoll_ = now;
    for (Key k = console_.Poll(); k.kind != Key::kNone; k = console_.Poll()) {
      if (k.kind == Key::kCtrlC) ctrlCPending_ = true;
      if (IsStopKey(k) || k.kind == Key::kCtrlC) {
        stop = true;
      } else if (k.kind == Key::kFunction && k.value == 4) {
        askAgain_ = true;
      } else if (k.kind != Key::kResize) {
        console_.KeepAhead(k);
      }
    }
  }
  if (!stop) {
    ReportJob& job = Printing();
    job.Pace();
    r.number = job.linesOnPage();
    return r;
  }
  r.escape = kEscapePressed;
  stopRequested_ = false;
  // Ctrl+C while printing: the emergency stop, once the report is ended;
  // nothing more is asked of the user.
  const bool ctrlC = ctrlCPending_;
  if (ctrlC) r.text = std::string(1, kCtrlC);
  if (!report_) {  // printer output without a report: shown as it is
    ctrlCPending_ = false;
    return r;
  }
  const ReportJob::Device device = report_->device();
  const bool wasStopped = report_->stopped();
  // Still pending while the report closes, so a failing closing write asks
  // nothing after a Ctrl+C.
  report_->Stop("*** Report stopped by the user ***");
  ctrlCPending_ = false;
  if (device == ReportJob::Device::kFile && !report_->path().empty()) {
    lastReportFile_ = report_->path();
    if (!wasStopped) {
      const std::string notice = "Report stopped. What was printed so far is in|" + ShownPath(lastReportFile_);
      if (ctrlC) {
        notices_.push_back(notice);
      } else {
        ShowNotice(notice);
      }
    }
  } else if (ui_) {
    ui_->StatusMessage(device == ReportJob::Device::kPrinter ? "Report stopped; nothing was sent to the printer."
                       : device == ReportJob::Device::kPdf   ? "Report stopped; no PDF file was written."
                                                             : "Report stopped.");
  }
  report_.reset();
  headings_.dateLine.clear();
  return r;
}

KvService::Result KvService::RestoreAfterReport(int device) {
  (void)device;
  Result r;
  if (!report_ || held_) {
    r.number = outputState_;
    return r;
  }
  outputState_ = static_cast<int>(report_->device());
  headings_.dateLine.clear();
  if (report_->stopped()) {
    FinishJob();
  } else {
    held_ = true;
  }
  r.number = outputState_;
  return r;
}

void KvService::FinishJob() {
  held_ = false;
  if (!report_) return;
  report_->Finish();
  const ReportJob::Device chosen = report_->device();
  bool pdfFailed = false;
  if (chosen == ReportJob::Device::kScreen) {
    if (!report_->stopped()) {
      BeforeScreen();
      ui().ViewReport(report_->jobTitle(), report_->lines());
    }
  } else if (chosen == ReportJob::Device::kFile) {
    lastReportFile_ = report_->path();
    ShowNotice("The report is in|" + ShownPath(lastReportFile_));
  } else if (chosen == ReportJob::Device::kPdf) {
    if (!report_->stopped()) pdfFailed = !FinishPdf();
  } else if (!report_->stopped()) {
    std::string error = report_->SendToPrinter(lpPath_);
    if (error.empty()) {
      ui().StatusMessage("The report was sent to the printer.");
    } else {
      lastReportFile_ = report_->path();
      ShowNotice("The report could not be printed: " + Utf8ToCp437(error) + "|It is kept in|" +
                 ShownPath(lastReportFile_));
    }
  }
  if (options_.job != nullptr && !report_->stopped() && !pdfFailed) options_.job->ReportFinished(*report_);
  report_.reset();
}

bool KvService::FinishPdf() {
  const std::string error = report_->WritePdf(ReadPaper(store_.home()));
  lastReportFile_ = report_->path();
  ShowNotice(error.empty() ? "The report is in|" + ShownPath(lastReportFile_) : PdfFailure(error));
  return error.empty();
}

std::string KvService::PdfFailure(const std::string& error) {
  // Worded as the other failures of a report's device, which fail a job.
  return "The report cannot be written as a PDF file: " + Utf8ToCp437(error) + "|It is kept as text in|" +
         ShownPath(report_->path());
}

void KvService::AbandonReport() {
  if (held_) {
    FinishJob();
    return;
  }
  if (!report_) return;
  const bool file = report_->device() == ReportJob::Device::kFile;
  report_->Stop("*** Report not finished ***");
  if (file && !report_->path().empty()) {
    lastReportFile_ = report_->path();
    notices_.push_back("The report was not finished. What was printed is in|" +
                       ShownPath(lastReportFile_));
  }
  report_.reset();
  headings_.dateLine.clear();
}

void KvService::PrinterWrite(std::string_view text) {
  ReportJob& job = Printing();
  job.Write(text);
  if (job.stopped()) stopRequested_ = true;
}

// --- presence, console, hand-over ---------------------------------------------------

bool KvService::Present() {
  present_ = store_.Present();
  return present_;
}

bool KvService::InstallUserLibrary() {
  if (!store_.Exists()) return false;
  return store_.Register().empty();
}

// Cursor and colour alone draw nothing: they wait for the screen, so a
// program that ends at start-up leaves the terminal as it was.
void KvService::Locate(int row, int column) {
  if (!ui_) {
    pendingLocate_ = {row - 1, column - 1};
    return;
  }
  ui_->Locate(row - 1, column - 1);
}

void KvService::Color(int foreground, int background) {
  if (!ui_) {
    pendingColour_ = {foreground & 15, background & 15};
    return;
  }
  ui_->SetTextColour(foreground & 15, background & 15);
}

void KvService::Print(std::string_view text) {
  if (startFailed_ || (!present_ && !ui_)) {
    // No screen: the presence-check lines, or a hand-over that failed.
    std::string plain = Cp437ToUtf8(text);
    if (startFailed_) {
      exitMessages_.push_back(TrimLineEnds(plain));
      return;
    }
    std::ostream& out = options_.plainOutput != nullptr ? *options_.plainOutput : std::cout;
    out << plain;
    out.flush();
    return;
  }
  ui().Print(text);
  printedSinceInput_.append(text);
  if (printedSinceInput_.size() > 2000) printedSinceInput_.erase(0, printedSinceInput_.size() - 2000);
}

bool KvService::StartProgram(const std::string& path) {
  AbandonReport();
  console_.Suspend();
  ::setenv("KV_HOME", fs::absolute(store_.home()).c_str(), 1);
  bool started = false;
  int error = 0;
  if (options_.exec) {
    started = options_.exec(path);
  } else {
    std::cout.flush();
    std::string name = fs::path(path).filename().string();
    char* argv[] = {name.data(), nullptr};
    ::execv(path.c_str(), argv);
    error = errno;
  }
  if (!started) {
    console_.Resume();
    startFailed_ = true;
    exitMessages_.push_back("Kestrovan: cannot start " + path + (error != 0 ? std::string(": ") + std::strerror(error) : ""));
  }
  return started;
}

std::string KvService::TrimLineEnds(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

}  // namespace kp::platform
