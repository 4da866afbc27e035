// "Compute All Amounts": the bypass question, the input lines (asked, or
// verified and redone), the passes over the report in memory, and the
// write-back that replaces the report file whole.
#include <algorithm>
#include <stdexcept>

#include "core/basic_forms.h"
#include "core/text.h"
#include "programs/fincus/computation.h"
#include "programs/fincus/fincus.h"
#include "programs/fincus/write_back.h"

namespace kp {

namespace {

constexpr std::string_view kVerifyMask = "$$#####,###.##-";
// The verification screen is placed by the report margin, as far as its
// widest row (the two amounts, 30 columns from margin + 42) stays on the
// 80 columns: a wider margin would wrap the amounts onto the next row.
constexpr int kVerifyMarginLimit = 80 - 42 - 2 * static_cast<int>(kVerifyMask.size());

}  // namespace

void Fincus::ComputeAllAmounts() {
  Home();
  LineBreak();
  LineBreak();
  Print("You may skip the computation cycle if the reports have already");
  LineBreak();
  Print("been calculated for this period, and no subsequent changes were made.");
  LineBreak();
  LineBreak();
  Print("Press F2 to bypass calculations :");
  const std::string bypass = text::Upper(ReadOneKey());
  const bool bypassed = bypass == "S" || bypass == "*";
  int inputMode = 0;
  if (!bypassed) {
    LineBreak();
    LineBreak();
    Print("Do you want to re-enter any input amounts ?");
    if (text::Upper(ReadOneKey()).starts_with("Y")) {
      LineBreak();
      LineBreak();
      Print("Do you want to re-enter all input figures ?");
      inputMode = text::Upper(ReadOneKey()).starts_with("Y") ? 2 : 1;
    }
  }

  Open(reportName_, kReportFile, kCustomRecordLength, 7);
  if (bypassed) {
    SetClientState(kComputed);
    return;
  }
  // One station computes a report at a time; the lock holds until the new
  // file is in place.
  FileLock lock;
  for (;;) {
    const FileLock::Result locked = lock.TryLock(files().Path(kReportFile));
    if (locked == FileLock::Result::kLocked) break;
    if (locked == FileLock::Result::kBusy) {
      StopWithLines(">>> The report file " + reportName_ +
                    " is being computed at another station.|    Try again when it is done. <<<");
    }
    if (Handle(ErrorNumberFromErrno(lock.error()), reportName_) != ErrorChoice::kRetry)
      throw BackToMenu{};
  }
  // Work from the file as it is now, under the lock.
  report_ = ReadCustomReport(FileBytes(kReportFile));
  accounts_ = AccountTables::FromChart(ChartBytesOf(PeriodCode()));

  if (inputMode == 2) {
    for (long i = 1; i <= report_.lineCount && i <= report_.RecordCount(); ++i) {
      if (report_.Record(i).type() == kLineInput) AskAmounts(i);
    }
  }
  if (inputMode >= 1) VerifyInput();

  ScreenTitle("Computing Financial Statement Amounts");
  At(0, 1);
  PrintCentred(std::string(49, '-'));
  try {
    SourcePass(report_, accounts_);
    StatusText("***** Computing  Totals *****");
    TotalsPass(report_);
    StatusText("***** Finding  Pointers *****");
    PointerPass(report_);
    StatusText("***** Computing  Totals *****");
    TotalsPass(report_);
    StatusText("***** Computing Percentages *****");
    PercentagePass(report_);
  } catch (const CustomComputeError& e) {
    // Nothing is written: the report file keeps what it held.
    StopWithLines(">>> " + reportName_ + ", " + e.what() +
                  ".|    The report file was not changed. <<<");
  }
  WriteBack();
  SetClientState(kComputed);
}

double Fincus::ReadAmount() {
  // A function key is a command, never an amount: it is refused and the
  // amount asked again.
  do {
    ReadLine();
  } while (RefuseCommandKey());
  LineBreak();
  return ReplyValue(reply()) / 100;
}

void Fincus::AskAmounts(long record) {
  CustomRecord& r = report_.Record(record);
  for (;;) {
    // A screen of its own: nothing of the questions before stays around it.
    kv().ClearScreen();
    PrintAt(0, 4, std::string(r.description()) + " ?");
    LineBreak();
    Print("(use a minus sign for a credit)");
    LineBreak();
    Print("What is the current period amount ?");
    const double current = ReadAmount();
    Print("What is the year-to-date amount ?");
    const double ytd = ReadAmount();
    try {
      r.SetAmounts(current, ytd);
      return;
    } catch (const std::range_error&) {
      SignalInvalid();  // beyond what the file can hold: asked again
    }
  }
}

int Fincus::VerifyMargin() const { return std::min(reportMargin(), kVerifyMarginLimit); }

void Fincus::VerifyHeading() {
  // Drawn on a clear screen, again after a line is redone on its own screen.
  kv().ClearScreen();
  Home();
  LineBreak();
  const int margin = VerifyMargin();
  PrintAt(margin + 14, 1, "Please Verify The Following Input Data :");
  PrintAt(margin + 43, 3, "** Current **");
  PrintAt(margin + 58, 3, "*** Y-T-D ***");
}

void Fincus::VerifyInput() {
  bool headed = false;
  for (long i = 1; i <= report_.lineCount && i <= report_.RecordCount(); ++i) {
    if (report_.Record(i).type() != kLineInput) continue;
    for (;;) {
      if (!headed) VerifyHeading();
      headed = true;
      const CustomRecord& r = report_.Record(i);
      PrintAt(0, 4, Field(r.PrintedDescription(), 40));
      PrintAt(VerifyMargin() + 42, 4,
              FormatUsing(kVerifyMask, r.currentAmount()) +
                  FormatUsing(kVerifyMask, r.ytdAmount()));
      StatusText("Press ENTER if this is correct (F1 to redo) :", 2);
      if (ReadOneKey() != "@") break;
      AskAmounts(i);
      headed = false;
    }
  }
}

void Fincus::WriteBack() {
  const std::vector<std::uint8_t> bytes = EncodeCustomReport(report_);
  // A failure goes to the error box, whose retry writes the file again; the
  // old file stands until the new one is wholly in place.
  if (!ReplaceFile(files().Path(kReportFile), bytes)) throw BackToMenu{};
}

}  // namespace kp
