#include "programs/ledexp/ledexp.h"

#include "core/file_layer.h"

#include "core/text.h"
#include "ledger/chart.h"
#include "programs/ledexp/export_csv.h"
#include "programs/ledexp/export_xlsx.h"

namespace kp {
namespace {
bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}
}  // namespace

std::vector<std::string> Ledexp::OptionLabels() const {
  return {"Change Client/System Date", "Export Ledger Balances to LOTUS 1-2-3",
          "Return to Program Menu"};
}

void Ledexp::RunOption(int option) {
  switch (option) {
    case 1: ChangeClientDate(); break;
    case 2: Export(); break;
    default: ReturnToProgramMenu();
  }
}

void Ledexp::ShowNote() {
  ScreenTitle("Send Trial Balance Data to LOTUS 1-2-3");
  MessageArea(303, 677, "Note");
  for (const char* line : {"This routine allows you to create an ASCII type data file which can be",
                           "  read by the 1-2-3 spreadsheet system and most word processors,",
                           "  including your Quillmark Editor.  The normal (default) format is the",
                           "  Lotus .PRN format, which is imported into Lotus via '/FIN'"}) {
    Print(line);
    AreaNewLine();
  }
}

std::string Ledexp::Ask(int row, std::string_view question) {
  PrintAt(0, row - 1, question);
  return text::Upper(TrimRight(ReadOneKey()));
}

int Ledexp::TakeAnswer(int row, const std::string& answer, ExportOptions& o, std::string& current) {
  const bool yes = answer != "N";
  switch (row) {
    case 10: o.incomeOnly = yes; break;
    case 11:
      o.lineFeed = yes;
      current = DefaultName();
      break;
    case 12:
      if (yes) return row + 2;  // the current name: no name to type
      break;
    case 13:
      // An empty entry keeps the current name. A function key, a name
      // that is not a DOS name (a path, say) and one too long are refused
      // and the name asked again: the default is never written in place
      // of a name the user typed.
      if (!answer.empty()) {
        const ExportName typed = CheckExportName(answer);
        if (RefuseCommandKey()) return row;
        if (typed.kind == ExportName::kInvalid) {
          SignalInvalid();
          return row;
        }
        if (typed.kind == ExportName::kDataFile) {
          MessageReply("The name " + typed.name + " is a file of the suite's own kind:|" +
                       "an export must not replace a ledger or payroll file.|" +
                       "Please type another name.");
          return row;
        }
        if (typed.kind == ExportName::kTooLong) {
          MessageReply("The file name " + answer +
                       " is too long: a name has 1 to 8 characters,|"
                       "and an extension up to 3. Please type a shorter one.");
          return row;
        }
        current = typed.name;
      }
      break;
    case 14:
      o.lotus = yes;
      if (yes && current.find('.') != std::string::npos && !EndsWith(current, ".PRN")) {
        SignalInvalid();
        At(0, 14);
        kv().BodyTextMode();
        return 12;
      }
      if (yes && !EndsWith(current, ".PRN")) current += ".PRN";
      break;
    case 15: o.numbersAndNames = yes; break;
    case 16:
      o.yearToDate = yes;
      if (!o.numbersAndNames) return 18;  // no heading question
      break;
    case 17: o.heading = yes; break;
    default:
      o.form = answer == "C"   ? ExportOptions::Form::kCsv
               : answer == "X" ? ExportOptions::Form::kXlsx
                               : ExportOptions::Form::kPrn;
      break;
  }
  return row + 1;
}

ExportOptions Ledexp::AskOptions(std::string& fileName) {
  // The question of each row from 10 to 18, and where "@" goes back to.
  static constexpr std::string_view kQuestions[] = {
      "Do you only want to send Income Statement accounts (Y) ?",
      "Do you want to print a line feed after each carriage return (Y) ?",
      "",  // the default name, made below
      "What is the desired file name (1-8 characters) ?",
      "Is this file to be used with Lotus 1-2-3 (Y) ?",
      "Do you want to include account numbers and account names (Y) ?",
      "Do you want to print year-to-date amounts (Y) ?",
      "Do you want to include a heading (Y) ?",
      "Do you want a Lotus .PRN (P), CSV (C) or Excel .XLSX (X) file (P) ?",
  };
  static constexpr int kBack[] = {10, 10, 11, 12, 12, 14, 15, 16, 17};

  ExportOptions o;
  std::string current = DefaultName();
  int row = 10;
  while (row <= 18) {
    const std::size_t at = static_cast<std::size_t>(row - 10);
    const std::string answer =
        Ask(row, row == 12 ? "Do you want to use the default file name (" + current + ".PRN) ?"
                           : std::string(kQuestions[at]));
    if (answer == "@") {
      // Back: the rows from the one asked again on are blanked, so no
      // answer (nor the "@") of the way forward stays on the screen. From
      // the form question without numbers and names, back to row 16.
      const int back = row == 18 && !o.numbersAndNames ? 16 : kBack[at];
      for (int r = back; r <= row; ++r) PrintAt(0, r - 1, std::string(79, ' '));
      row = back;
      continue;
    }
    row = TakeAnswer(row, answer, o, current);
  }
  if (!o.numbersAndNames) o.heading = false;
  fileName = current;
  return o;
}

void Ledexp::Export() {
  ChartRead read;
  for (;;) {
    EnsureChart();
    ShowNote();
    // The chart as it is now: it may have gone since the load.
    read = CurrentChart();
    if (!read.empty()) break;
    SignalInvalid();
    ForgetChart();
  }

  std::string fileName;
  const ExportOptions options = AskOptions(fileName);

  std::vector<ExportAccount> accounts;
  accounts.reserve(read.chart.accounts.size());
  for (const ChartAccount& a : read.chart.accounts) {
    accounts.push_back({a.number.str(), a.name.str(), a.Line(), a.periodChange, a.balance});
  }
  const std::string text = ExportText(accounts, read.chart.header.FirstIncomeLine(),
                                      {read.chart.header.CompanyName(), statementDate()}, options);
  std::string bytes = ExportRecords(text);
  if (options.form != ExportOptions::Form::kPrn) {
    const ExportTable table =
        MakeExportTable(accounts, read.chart.header.FirstIncomeLine(),
                        {read.chart.header.CompanyName(), statementDate()}, options);
    const bool csv = options.form == ExportOptions::Form::kCsv;
    fileName = fileName.substr(0, fileName.find('.')) + (csv ? ".CSV" : ".XLSX");
    if (csv) {
      bytes = ExportCsv(table);
    } else {
      const std::vector<std::uint8_t> book = ExportXlsx(table);
      bytes.assign(book.begin(), book.end());
    }
  }

  const std::filesystem::path path = FilePath(3, fileName);
  LineBreak();
  Print("Creating file . . .");
  // Written beside and renamed: an earlier export stays whole until the new
  // one is complete. A failure is shown where it happens; retry writes
  // again, continue leaves the earlier file and says nothing was saved.
  if (!ReplaceFile(path, std::string_view(bytes))) {
    MessageReply("... the file was NOT saved.  Now ready to return to the Menu.");
    return;
  }

  // The service gives a full path here; the program drive text belongs
  // before a path that is not one.
  const std::string saved = path.is_absolute() ? path.string() : drive(0) + path.string();
  // The path on a line of its own, so its last character is not taken for
  // the sentence's full stop.
  MessageReply("... file data saved under the name|" + saved + "|Now ready to return to the Menu.");
}

}  // namespace kp
