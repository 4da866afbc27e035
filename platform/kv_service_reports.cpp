// The reports of the KV service: the output choice, the job a report
// belongs to, the pacing calls (the keyboard looked at while a report prints,
// the stop keys), and finishing a report on its device.
#include <chrono>

#include "core/errors.h"
#include "platform/cp437.h"
#include "platform/kv_service.h"

namespace kp::platform {

namespace {

bool IsStopKey(const Key& k) {
  return k.kind == Key::kEsc || (k.kind == Key::kFunction && k.value == 3);
}

}  // namespace

KvService::Result KvService::ReportCall(const Request& call) {
  Result r;
  switch (call.code) {
    case kChooseOutput: return ChooseOutput(call.n == 1);
    case kReportOnScreen:
      r.number = (report_ && report_->device() == ReportJob::Device::kScreen) ? 1 : 0;
      break;
    case kEndPrinting: EndPrinting(); break;
    case kRestoreAfterReport: return RestoreAfterReport();
    default: break;
  }
  return r;
}

// A report's last page ends when it is finished; printer output with no
// report open, and a report whose pages the program makes, end their page
// here.
void KvService::EndPrinting() {
  if (report_ && !report_->paged()) {
    report_->EndPage();
  } else if (!report_ && loose_) {
    loose_->EndPage();
  }
}

KvService::Result KvService::ContinueJob() {
  Result r;
  if (ui_ && ui_->TakeStop()) {
    // Ctrl+C at a screen between the parts: the emergency stop.
    r.escape = kEscapePressed;
    r.text = std::string(1, kCtrlC);
    return r;
  }
  report_->NextPart(HeadingsOfReport());
  held_ = false;
  r.number = static_cast<int>(report_->device());
  if (ui_)
    ui_->StatusMessage("The next part goes to the same output (F4 while it prints: choose again).");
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
  const int device = ui().ChooseOutput(
      printerAvailable(), printerAvailable() ? "" : "Printer: the lp command is not installed");
  if (device < 1 || device > 4) {
    r.escape = kEscapePressed;
    if (device == Ui::kCtrlCChoice) r.text = std::string(1, kCtrlC);
    return r;
  }
  report_ = std::make_unique<ReportJob>(
      static_cast<ReportJob::Device>(device), HeadingsOfReport(), io_,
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
    loose_ = std::make_unique<ReportJob>(ReportJob::Device::kScreen, ReportHeadings{}, io_, nullptr,
                                         false);
    loose_->Open(store_.ReportSpool());
  }
  return *loose_;
}

int KvService::LinesOnPage() { return Printing().linesOnPage(); }

KvService::Result KvService::Pace(const Request& call) {
  (void)call;  // the lines just printed: the report counts its own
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
  if (StopKeyPressed()) stop = true;
  if (stop) return StopReport();
  ReportJob& job = Printing();
  job.Pace();
  r.number = job.linesOnPage();
  return r;
}

bool KvService::StopKeyPressed() {
  // The keyboard is looked at every few milliseconds, not at every line, so
  // long reports are not slowed by it; a stop key is still seen at once.
  const auto now = std::chrono::steady_clock::now();
  if (now - lastKeyPoll_ < kKeyPollInterval) return false;
  lastKeyPoll_ = now;
  bool stop = false;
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
  return stop;
}

KvService::Result KvService::StopReport() {
  Result r;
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
      const std::string notice =
          "Report stopped. What was printed so far is in|" + ShownPath(lastReportFile_);
      if (ctrlC) {
        notices_.push_back(notice);
      } else {
        ShowNotice(notice);
      }
    }
  } else if (ui_) {
    ui_->StatusMessage(
        device == ReportJob::Device::kPrinter ? "Report stopped; nothing was sent to the printer."
        : device == ReportJob::Device::kPdf   ? "Report stopped; no PDF file was written."
                                              : "Report stopped.");
  }
  report_.reset();
  announced().dateLine.clear();
  return r;
}

KvService::Result KvService::RestoreAfterReport() {
  Result r;
  if (!report_ || held_) {
    r.number = outputState_;
    return r;
  }
  outputState_ = static_cast<int>(report_->device());
  announced().dateLine.clear();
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
  if (options_.job != nullptr && !report_->stopped() && !pdfFailed)
    options_.job->ReportFinished(*report_);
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
  return "The report cannot be written as a PDF file: " + Utf8ToCp437(error) +
         "|It is kept as text in|" + ShownPath(report_->path());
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
  announced().dateLine.clear();
}

void KvService::PrinterWrite(std::string_view text) {
  ReportJob& job = Printing();
  job.Write(text);
  if (job.stopped()) stopRequested_ = true;
}

void KvService::FinishHeldAtExit() {
  if (!held_ || !report_) return;
  // The program ended after a report: finished without a screen to show.
  held_ = false;
  report_->Finish();
  if (report_->device() == ReportJob::Device::kPrinter) report_->SendToPrinter(lpPath_);
  std::string pdfError;
  if (report_->device() == ReportJob::Device::kPdf)
    pdfError = report_->WritePdf(ReadPaper(store_.home()));
  if (!pdfError.empty()) {
    // Only the text is left: no PDF report is handed to the job.
    notices_.push_back(PdfFailure(pdfError));
  } else {
    if (!report_->path().empty())
      notices_.push_back("The report is in|" + ShownPath(report_->path()));
    if (options_.job != nullptr) options_.job->ReportFinished(*report_);
  }
  report_.reset();
}

}  // namespace kp::platform
