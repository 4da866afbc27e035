/*
 * Loads and checks a payroll client, then runs the numbered field forms and printed lines that
 * payroll programs build on. LoadClient fills master_ and sets payrollLoaded_ last; every refusal
 * on the way throws BackToMenu. A form is a FormPage whose fields carry their own show and take
 * functions, so the code here handles just layout, typing and refusal. The account check keeps the
 * chart it read in chart_ until the client is loaded again or the chart name changes.
 */
#include "programs/paycommon/payroll_program.h"

#include <filesystem>
#include <system_error>

#include "payroll/entry_rules.h"
#include "programs/common/ledger_client.h"

namespace kp::payroll {
namespace {
// Fields start at row 2, so this row and the validation row below it stay clear while a column
// holds at most 20 fields.
constexpr int kPromptRow = 22;
}

// --- the client -----------------------------------------------------------------

std::string PayrollProgram::PathOf(PayrollFile file) {
  const PayrollFileLayout& layout = LayoutOf(file);
  return FilePath(layout.driveEntry, FileName(file), layout.fileNumber).string();
}

void PayrollProgram::OpenFile(PayrollFile file) {
  const PayrollFileLayout& layout = LayoutOf(file);
  OpenOnDrive(drive(layout.driveEntry), FileName(file), layout.fileNumber, layout.recordLength);
}

void PayrollProgram::Tell(std::string_view text) { MessageReply(text); }

void PayrollProgram::LoadClient() {
  // Cleared before anything can throw, so an abandoned load leaves no client marked as loaded and
  // EnsurePayroll asks again.
  payrollLoaded_ = false;
  chart_.reset();
  AskClientCode();
  const std::string path = PathOf(PayrollFile::kMaster);
  std::error_code ec;
  const auto size = std::filesystem::exists(path, ec) ? std::filesystem::file_size(path, ec) : 0;
  // A missing file counts as size 0. The error code is tested as well because a failed file_size
  // returns a huge number, not 0.
  if (ec || size == 0) {
    Tell("No payroll files exist for client " + clientCode() + " for " + YearText() +
         ".  Start them with option 7 of the payroll set-up.");
    throw BackToMenu{};
  }
  if (size < static_cast<std::uintmax_t>(kMasterLength) || size % kMasterLength != 0) {
    Tell(FileName(PayrollFile::kMaster) +
         " is damaged (its length is no whole number of records).  It is left as it is.");
    throw BackToMenu{};
  }
  OpenFile(PayrollFile::kMaster);
  // The literal 1 passed to Read, Buffer and Close must agree with the file number in the master
  // file's layout, under which OpenFile opened it.
  files().Read(1, 1);
  master_ = MasterRecord(MasterBytes::From(files().Buffer(1).data()));
  files().Close(1);
  if (!master_.Plausible()) {
    Tell("Record 1 of " + FileName(PayrollFile::kMaster) +
         " is not a payroll master record.  The file is left as it is.");
    throw BackToMenu{};
  }
  // A stored check value of 0 means that the payroll has no password.
  if (master_.passwordCheck() != 0) AskPassword();
  SetCompanyName(TrimRight(master_.companyName()));
  if (clientCode().size() <= 2 && !clientCode().empty()) {
    // Each cell takes one character, so a code longer than two is not put there. The cast keeps
    // characters above 127 from turning negative.
    kv().PokeSharedByte(kCellClient1, static_cast<unsigned char>(clientCode()[0]));
    if (clientCode().size() == 2)
      kv().PokeSharedByte(kCellClient2, static_cast<unsigned char>(clientCode()[1]));
  }
  payrollLoaded_ = true;
  SetClientState(1);
}

void PayrollProgram::AskPassword() {
  ScreenTitle("Payroll of " + TrimRight(master_.companyName()));
  const std::string prompt = "Payroll password :";
  // Wrong and empty entries are asked again without limit; Esc ends the loop through the
  // BackToMenu that ReadSecret throws.
  for (;;) {
    PrintAt(0, 10, prompt + std::string(20, ' '));
    const std::string typed = ReadSecret(static_cast<int>(prompt.size()) + 1, 10, 20);
    if (!typed.empty() && PasswordCheckValue(typed) == master_.passwordCheck()) return;
    SignalInvalid();
  }
}

std::string PayrollProgram::ReadSecret(int column, int row, int width) {
  // Blanks one cell more than the entry width but stops at the screen edge: at column 19 with
  // width 20 it clears 21 cells, at column 75 just 5.
  PrintAt(column, row,
          std::string(static_cast<std::size_t>(std::min(width + 1, 80 - column)), ' '));
  std::string typed;
  for (;;) {
    At(column + static_cast<int>(typed.size()), row);
    const int key = kv().EscapeMode(1);
    const std::string text = kv().text();
    if (kv().escape() == kEscapePressed || key == kKeyEsc) {
      // Cleared before leaving, so that the same Esc is not still pending when the menu reads its
      // keys.
      kv().ClearEscape();
      throw BackToMenu{};
    }
    if (text.size() == 1 && text[0] == kCtrlC) throw EmergencyStop{};
    if (key == kKeyEnter) return typed;
    if (text == "\b") {
      if (!typed.empty()) {
        // Shortened first, so that the new length points at the last star: with three characters
        // from column 19, the blank goes to column 21.
        typed.pop_back();
        PrintAt(column + static_cast<int>(typed.size()), row, " ");
      }
      continue;
    }
    // The key code must equal the byte of its text, which refuses keys that deliver a character
    // under a different code.
    const bool character =
        text.size() == 1 && key == static_cast<unsigned char>(text[0]) && key >= 32;
    if (!character || static_cast<int>(typed.size()) >= width) {
      SignalInvalid();
      continue;
    }
    typed += text;
    Print("*");
  }
}

// --- forms ------------------------------------------------------------------------

int PayrollProgram::FieldRow(const FormPage& page, std::size_t i) const {
  // Up to 18 fields stand in one column. Beyond that they split in two, the left taking the odd
  // one: of 25 fields, indexes 0 to 12 fill rows 2 to 14 on the left and index 13 starts again at
  // row 2.
  const std::size_t perColumn = page.fields.size() <= 18 ? 18 : (page.fields.size() + 1) / 2;
  return 2 + static_cast<int>(i % perColumn);
}

int PayrollProgram::FieldColumn(const FormPage& page, std::size_t i) const {
  // Must be the same split as in FieldRow, or fields would overlap.
  const std::size_t perColumn = page.fields.size() <= 18 ? 18 : (page.fields.size() + 1) / 2;
  return i < perColumn ? 0 : 40;
}

int PayrollProgram::LabelWidth(const FormPage& page) {
  // A label never runs into its value: at least one blank stands between.
  int width = page.labelWidth;
  for (const FormField& f : page.fields)
    width = std::max(width, static_cast<int>(f.label.size()) + 1);
  return width;
}

int PayrollProgram::ValueColumn(const FormPage& page, std::size_t i) const {
  // The 4 is the width of the number that ShowPage pads. With a label width of 22, values start at
  // column 26 on the left and 66 on the right.
  return FieldColumn(page, i) + 4 + LabelWidth(page);
}

int PayrollProgram::ValueWidth(const FormPage& page, std::size_t i) const {
  const FormField& f = page.fields[i];
  // Measured from the value as it is now, so the width can change once an entry is taken. A value
  // starting at column 66 gets at most 14 cells.
  const int width = std::max(f.width, static_cast<int>(f.show().size())) + 1;
  return std::min(width, 80 - ValueColumn(page, i));
}

void PayrollProgram::ShowValue(const FormPage& page, std::size_t i) {
  PrintAt(ValueColumn(page, i), FieldRow(page, i),
          Field(page.fields[i].show(), static_cast<std::size_t>(ValueWidth(page, i))));
}

void PayrollProgram::ClearValue(const FormPage& page, std::size_t i) {
  PrintAt(ValueColumn(page, i), FieldRow(page, i),
          std::string(static_cast<std::size_t>(ValueWidth(page, i)), ' '));
}

void PayrollProgram::ShowPage(const FormPage& page) {
  ScreenTitle(page.title);
  for (std::size_t i = 0; i < page.fields.size(); ++i) {
    std::string number = std::to_string(i + 1) + ".";
    number.resize(4, ' ');
    PrintAt(FieldColumn(page, i), FieldRow(page, i),
            number + Field(page.fields[i].label, static_cast<std::size_t>(LabelWidth(page))));
    ShowValue(page, i);
  }
}

void PayrollProgram::AskField(const FormPage& page, std::size_t i) {
  const FormField& f = page.fields[i];
  const int column = ValueColumn(page, i);
  for (;;) {
    // The value as shown goes, whole, while the entry is typed (a shown
    // value can be wider than the entry); a refused entry goes too.
    ClearValue(page, i);
    const std::string typed = f.secret ? ReadSecret(column, FieldRow(page, i), f.width)
                                       : TrimRight(ReadField(column, FieldRow(page, i), f.width));
    // A function key's character (F1 "@") is a command, never a value.
    if (typed.empty() || (!IsCommandKey(typed) && f.take(typed))) break;
    SignalInvalid();
  }
  // Needed even when nothing changed, because the loop blanked the value. It shows what was
  // stored, which may differ in form from what was typed.
  ShowValue(page, i);
}

void PayrollProgram::WalkPage(const FormPage& page) {
  for (std::size_t i = 0; i < page.fields.size(); ++i) AskField(page, i);
}

void PayrollProgram::CorrectPage(const FormPage& page) {
  for (;;) {
    // Written anew each round, and padded so that the former answer disappears. The prompt is 48
    // characters long, which leaves column 50 free for the entry.
    PrintAt(0, kPromptRow, Field("Number of the field to change, ENTER when done :", 79));
    const std::string typed = TrimRight(ReadField(50, kPromptRow, 3));
    if (typed.empty()) break;
    const std::optional<int> n = ParseWholeIn(typed, 1, static_cast<int>(page.fields.size()));
    if (!n) {
      SignalInvalid();
      continue;
    }
    AskField(page, static_cast<std::size_t>(*n - 1));
  }
  PrintAt(0, kPromptRow, std::string(79, ' '));
}

bool PayrollProgram::Validate() {
  At(0, kPromptRow + 1);
  kv().AskValidate("Press ENTER to validate, F1 to redo :");
  TakeReply();
  // Any reply other than F1's character counts as consent.
  return reply() != "@";
}

// --- accounts ---------------------------------------------------------------------

bool PayrollProgram::AccountAllowed(std::string_view account, bool interactive) {
  if (TrimRight(account).empty() || !interactive) return true;
  const std::string name = ChartFileName(clientCode(), PeriodCode());
  // The name covers client and period, so repeated checks within one period read the file once.
  // Changes made to the chart file meanwhile are not seen until LoadClient drops the copy.
  if (!chart_ || chartName_ != name) {
    chart_ = ReadClientChart(FilePath(kChartDriveEntry, name, kChartFileNumber), clientCode());
    chartName_ = name;
  }
  if (chart_->empty()) {
    Tell("There is no chart of accounts " + name + " to check the account against.");
    return false;
  }
  return chart_->chart.Find(account) != nullptr;
}

// --- printed lines ----------------------------------------------------------------

PayrollProgram::Line& PayrollProgram::Line::At(int column, std::string_view text) {
  // Text already past the column is not overwritten: one blank is added and the rest moves right.
  // With margin 5 and column 10 the target is 15, so a line of 12 characters gets three blanks,
  // while one of 17 gets a single blank and the text starts at 18.
  const std::size_t at = static_cast<std::size_t>(margin_ + column);
  if (s_.size() < at) s_.resize(at, ' ');
  else if (!s_.empty() && s_.size() > at) s_ += ' ';
  s_.append(text);
  return *this;
}

void PayrollProgram::PrintLine(const Line& line) {
  printer().Line(TrimRight(line.str()));
  LinePrinted(1);
}

void PayrollProgram::PrintBlank() {
  printer().EndLine();
  LinePrinted(1);
}

}  // namespace kp::payroll
