// The KV service: its set-up and end, what comes before every screen, the
// session's hooks, the terminal's calls handed to their family, the run-time
// error box, the presence check, the console and the hand-over.
#include "platform/kv_service.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

#include "core/colours.h"
#include "core/errors.h"
#include "core/text.h"
#include "platform/cp437.h"

namespace kp::platform {

namespace fs = std::filesystem;

// The reason is added only when the last recorded file failure was for exactly this name.
// Otherwise the name comes back unchanged, so a reason left by another file is not shown with it.
std::string WithReason(const std::string& file) {
  const FileFailure last = LastFileFailure();
  if (file.empty() || last.file != file || last.reason.empty()) return file;
  std::string reason = last.reason;
  // Name and reason share 62 characters, but the name counts for at most 40, which leaves the
  // reason 22 or more. A 12-character name cuts a 60-character reason to 50 and adds "...".
  if (file.size() + reason.size() > 62)
    reason = reason.substr(0, 62 - std::min<std::size_t>(file.size(), 40)) + "...";
  return file + " (" + reason + ")";
}

std::string ShownPath(const fs::path& path) {
  std::string whole = Utf8ToCp437(path.string());
  // Measured after the conversion, because a CP437 character is one byte where UTF-8 may need
  // several. In a longer path the "|" after the folder's slash is the line break of a notice.
  if (whole.size() <= 60) return whole;
  return Utf8ToCp437(path.parent_path().string()) + "/|" + Utf8ToCp437(path.filename().string());
}

// Members are set up in the order the class declares them: store_ reads options.station before
// options is moved away, and io_ and lpPath_ then read the member options_, not the moved-from
// parameter. Keep that order of declarations.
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
    // A held job is finished first, in the way that needs no screen. Left to AbandonReport it
    // would go through FinishJob, which shows notices and the viewer. Both calls may add to
    // notices_, printed further down.
    FinishHeldAtExit();
    AbandonReport();
  } catch (...) {
    // Nothing may escape a destructor; the report file keeps what was written.
  }
  // Asked before the console is closed, because the choices below depend on it. The Ui draws on
  // console_, so it is destroyed before the console closes.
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
    // Works on a copy, since the "|" that breaks a line in a notice box becomes a space here: "The
    // report is in|/tmp/a" is printed on one line.
    for (std::string notice : notices_) {
      for (char& c : notice) {
        if (c == '|') c = ' ';
      }
      std::cerr << Cp437ToUtf8(notice) << "\n";
    }
  }
}

Ui& KvService::ui() {
  // The Ui is made on first use, and the last colour and position asked for before that are
  // applied to it. Marking the status dirty makes the next BeforeScreen draw the status line.
  if (!ui_) {
    ui_ = options_.job != nullptr ? options_.job->MakeUi(console_) : std::make_unique<Ui>(console_);
    statusDirty_ = true;
    if (pendingColour_) ui_->SetTextColour(pendingColour_->first, pendingColour_->second);
    if (pendingLocate_) ui_->Locate(pendingLocate_->first, pendingLocate_->second);
  }
  return *ui_;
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
  // FinishJob clears held_ before it can call BeforeScreen again, so the nesting ends there. The
  // held report's viewer or notice thus comes ahead of the new screen.
  if (held_) FinishJob();
  Ui& u = ui();
  printedSinceInput_.clear();
  if (statusDirty_) {
    statusDirty_ = false;
    ApplyColours();
    const SessionValues& v = store_.Values();
    // A company name written for another client is not this one's.
    const std::string& client = v.Value(kValClientCode).text;
    // If the name was written under client AB and the code is now CD, the company stays blank
    // until a program writes it again. With no write seen yet, the stored name is shown.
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
  // Taken out of loose_ before it is shown, so later output without a report starts a new job.
  // While a report is open the loose output waits.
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

KvService::Result KvService::Entry(const EntryAnswer& answer) {
  Result r;
  r.text = answer.ctrlC ? std::string(1, kCtrlC) : answer.text;
  r.escape = answer.escape ? kEscapePressed : 0;
  r.number = static_cast<int>(r.text.size());
  return r;
}

// --- the one entry: what is not the core's, by family ---------------------------

KvService::Result KvService::Terminal(const Request& call) {
  switch (call.code) {
    case kDefineMenuLine:
    case kShowMenu:
    case kReadMenuChoice:
    case kMenuSpecialKey:
    case kReportFreeMemory:
    case kSubMenuBox:
    case kClientDateDialog:
    case kReadClientCode: return MenuCall(call);
    case kChooseOutput:
    case kReportOnScreen:
    case kEndPrinting:
    case kRestoreAfterReport: return ReportCall(call);
    case kShowRunError: return RunErrorBox(call);
    default: return ScreenCall(call);
  }
}

// --- shared values and cells, files --------------------------------------------------

void KvService::ValueRead(int n, const SharedEntry& value) {
  if (n == kValRunFlag) runFlagRefused_ = value.number != kRunFlagValue;
}

void KvService::ValueWritten(int n) {
  // Ties the name to the client code stored at this moment. A program changing both must write the
  // code first, or BeforeScreen will blank the new name.
  if (n == kValCompanyName) companyClient_ = store_.Values().Value(kValClientCode).text;
  if (n == kValClientCode || n == kValCompanyName || n == kValProgramName || n == kValVersion ||
      n == kValStatementDate) {
    statusDirty_ = true;
  }
}

void KvService::CellWritten(int address) {
  if (address == kCellNormalFg || address == kCellNormalBg || address == kCellHighlightFg)
    statusDirty_ = true;
}

void KvService::SessionNotSaved(const std::string& error) {
  notices_.push_back("The session could not be saved: " + error);
}

void KvService::NameRefused(const std::string& name) {
  // Said only when a screen is already up; a refusal does not create one.
  if (ui_)
    ui_->StatusMessage("The name \"" + name +
                       "\" is refused: it is no plain file name of its drive.");
}

// --- errors -------------------------------------------------------------------------

KvService::Result KvService::RunErrorBox(const Request& call) {
  Result r;
  BeforeScreen();
  r.number = ui().ShowRunError(call.n, ErrorText(call.n), WithReason(call.text));
  // Ctrl+C is returned as choice 3 with the Ctrl+C character as text, so the caller can tell it
  // from a plain 3.
  if (r.number == Ui::kCtrlCChoice) {
    r.number = 3;
    r.text = std::string(1, kCtrlC);
  }
  return r;
}

// --- presence, console, hand-over ---------------------------------------------------

bool KvService::Present() {
  // Remembered for Print, which stays on plain output until the home was found present or a Ui
  // exists.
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
    // Callers count rows and columns from 1, the Ui from 0, so Locate(1, 1) is kept as (0, 0). A
    // later call replaces the waiting position.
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
  // Keeps the last 2000 bytes for the destructor: at 2300 bytes the oldest 300 are dropped.
  if (printedSinceInput_.size() > 2000)
    printedSinceInput_.erase(0, printedSinceInput_.size() - 2000);
}

bool KvService::StartProgram(const std::string& path) {
  // A successful execv never returns, so no destructor would end the report. This must precede
  // Suspend, because finishing a held job may still need the screen.
  AbandonReport();
  console_.Suspend();
  ::setenv("KV_HOME", fs::absolute(store_.home()).c_str(), 1);
  bool started = false;
  int error = 0;
  if (options_.exec) {
    started = options_.exec(path);
  } else {
    // Text still buffered in cout would be lost when execv replaces the process.
    std::cout.flush();
    std::string name = fs::path(path).filename().string();
    char* argv[] = {name.data(), nullptr};
    ::execv(path.c_str(), argv);
    // Reached only when execv failed; errno is saved before another call can change it.
    error = errno;
  }
  if (!started) {
    console_.Resume();
    // From here on Print collects its text in exitMessages_ instead of drawing, and the destructor
    // writes it to cerr.
    startFailed_ = true;
    exitMessages_.push_back("Kestrovan: cannot start " + path +
                            (error != 0 ? std::string(": ") + std::strerror(error) : ""));
  }
  return started;
}

std::string KvService::TrimLineEnds(const std::string& text) {
  return std::string(text::TrimRight(text, "\r\n"));
}

}  // namespace kp::platform
