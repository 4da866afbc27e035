/*
 * Runs the menu options and loads the client, its account tables, report and column formats when
 * they are needed. The client state ties the steps together: LoadClient sets it back and raises it
 * as far as the report file allows, ComputeAllAmounts raises it to kComputed, and RunOption and
 * EnsureReport decide by it. Steps that cannot go on throw BackToMenu, so the code after them does
 * not run.
 */
#include "programs/fincus/fincus.h"

#include "core/basic_forms.h"
#include "core/file_layer.h"

namespace kp {

// The position of a label is the option number RunOption switches on, so both change together.
std::vector<std::string> Fincus::OptionLabels() const {
  return {"Change Client/System Date", "Compute All Amounts", "Print Custom Financial Statements",
          "Return to Program Menu"};
}

void Fincus::InitialValues() {
  kv().GetSharedValue(kValCustomLineLimit);
  linesPerPage_ = kv().number();
  reportWidth_ = 0;
}

void Fincus::RunOption(int option) {
  switch (option) {
    case 1: ChangeClientDate(); break;
    case 2:
      if (EnsureReport()) ComputeAllAmounts();
      break;
    case 3:
      if (!EnsureReport()) break;
      if (clientState() == kReportLoaded) {
        // A report loaded but not yet computed is computed instead of printed; that sets
        // kComputed, so choosing the option again prints.
        ComputeAllAmounts();
      } else {
        PrintStatements();
      }
      break;
    case 4: ReturnToProgramMenu();
    default: break;
  }
}

double Fincus::ReplyValue(std::string_view reply) { return Val(reply); }

// --- loading --------------------------------------------------------------------

void Fincus::LoadClient() {
  LedgerClientProgram::LoadClient();
  // The account tables come from the chart's records as the file holds them.
  accounts_ = AccountTables::FromChart(LoadedChartBytes());
  // Set before LoadReport, which can return early without a report and then leaves this state for
  // EnsureReport to see.
  SetClientState(kClientLoaded);
  LoadReport();
}

std::vector<std::uint8_t> Fincus::FileBytes(int file) {
  for (;;) {
    try {
      std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(files().Path(file));
      // No result from ReadWholeFile becomes an empty vector, so callers cannot tell it from an
      // empty file.
      return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
    } catch (const RunError& e) {
      if (Handle(e.number(), lastFileName()) != ErrorChoice::kRetry) throw BackToMenu{};
    }
  }
}

void Fincus::StatusText(std::string_view text, int row) {
  const int column = kv().column();
  const int oldRow = kv().row();
  kv().SetCursor(0, row);
  kv().Invoke(kScreenMark, 0, 0, text);
  kv().SetCursor(column, oldRow);
  PrintAt(0, row, text);
}

void Fincus::StopWithLines(const std::string& message) {
  kv().ClearScreen();
  Home();
  LineBreak();
  LineBreak();
  // "|" starts a new line of the message.
  std::size_t start = 0;
  for (std::size_t bar; (bar = message.find('|', start)) != std::string::npos; start = bar + 1) {
    Print(message.substr(start, bar - start));
    LineBreak();
  }
  Print(message.substr(start));
  LineBreak();
  LineBreak();
  Print("Press ENTER to return to the Menu :");
  ReadLine();
  throw BackToMenu{};
}

void Fincus::LoadReport() {
  reportName_ = CustomReportFileName(clientCode());
  Open(reportName_, kReportFile, kCustomRecordLength, 1);
  if (!files().IsOpen(kReportFile)) return;
  // The count is also 0 for a file shorter than one record, so the bytes are read to tell the two
  // apart: a file of 100 bytes is reported as damaged and kept, an empty one is deleted.
  if (files().Count(kReportFile) == 0) {
    const std::vector<std::uint8_t> bytes = FileBytes(kReportFile);
    if (!bytes.empty()) {
      files().Close(kReportFile);
      StopWithLines(">>> The report file " + reportName_ + " is damaged: it holds " +
                    std::to_string(bytes.size()) + " bytes, less than one 154-byte record. <<<");
    }
    // The open made an empty file; it goes again.
    files().Delete(kReportFile);
    kv().ClearScreen();
    Home();
    LineBreak();
    LineBreak();
    LineBreak();
    Print(">>> The report file with designation '" + clientCode() + "' is not in the Data path " +
          drive(1));
    LineBreak();
    Print("    This file is required to print reports.");
    LineBreak();
    LineBreak();
    Print("Press ENTER to contine : ");
    ReadLine();
    return;
  }
  StatusText("***** Loading REPORT File *****", 2);
  report_ = ReadCustomReport(FileBytes(kReportFile));
  // Raised before the fielding file is tried, so EnsureReport accepts the report even when one of
  // the returns below is taken.
  SetClientState(kReportLoaded);

  StatusText("***** Verifying Field File *****");
  fielding_ = {};
  Open(kFieldingFileName, kFieldingFile, kFieldingRecordLength, 1);
  if (!files().IsOpen(kFieldingFile)) return;
  const std::vector<std::uint8_t> bytes = FileBytes(kFieldingFile);
  if (files().Count(kFieldingFile) == 0) {
    if (bytes.empty()) files().Delete(kFieldingFile);
    kv().ClearScreen();
    Home();
    LineBreak();
    LineBreak();
    Print(">>> The FIELDING.GL5 file is not in the data path " + drive(1));
    LineBreak();
    Print("Press ENTER to return to the Menu : ");
    ReadLine();
    return;
  }
  fielding_ = ReadFieldingFile(bytes);
}

bool Fincus::EnsureReport() {
  // Loading again would set the state back and lose kComputed, so it is done only below
  // kReportLoaded.
  if (clientState() < kReportLoaded) LoadClient();
  if (clientState() >= kReportLoaded) return true;
  NoReportsMessage();
  return false;
}

void Fincus::NoReportsMessage() {
  Home();
  LineBreak();
  LineBreak();
  kv().MessageBox(3, 0, "There are no reports on file to print for client :");
  TakeReply();
}

}  // namespace kp
