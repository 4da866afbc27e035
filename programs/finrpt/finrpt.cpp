/*
 * Takes a client from the loaded chart to the point where statements can print. LoadClient fills
 * per-account sides and lines and an index of accounts by line; the grouping options then load the
 * statement lines and run Consolidate on them. Options 3 to 5 pass through EnsureGrouped, which
 * starts whichever of these steps is lacking. The client state is compared by size as well as by
 * equality, so kNoClient, kChartLoaded and kGrouped must keep their ascending values.
 */
#include "programs/finrpt/finrpt.h"

#include "core/basic_forms.h"
#include "core/file_layer.h"
#include "programs/finrpt/statement_forms.h"

namespace kp {

Finrpt::Finrpt(Service& service) : LedgerClientProgram(service, "FINRPT") {}

std::vector<std::string> Finrpt::OptionLabels() const {
  return {"Change Client/System Date",
          "Perform Report Grouping",
          "Print Balance Sheet",
          "Print Income Statement",
          "Print Statement of Changes in Financial Position",
          "Return to Program Menu"};
}

void Finrpt::InitialValues() {
  // Memo lines are cleared here and not in LoadClient, so those entered for one client are offered
  // again when another is loaded.
  memo_ = {};
  bypass_ = 0;
}

void Finrpt::RunOption(int option) {
  switch (option) {
    case 1: ChangeClientDate(); break;
    case 2: GroupingMenu(); break;
    case 3:
    case 4:
    case 5:
      // When accounts stay unmatched, the grouping menu opens instead of the statement, and the
      // user has to choose the print option again afterwards.
      if (!EnsureGrouped()) {
        GroupingMenu();
      } else if (option == 5) {
        PrintChanges();
      } else {
        PrintStatement(option == 3 ? Kind::kBalanceSheet : Kind::kIncomeStatement);
      }
      break;
    case 6: ReturnToProgramMenu();
    default: break;
  }
}

// --- client -------------------------------------------------------------------

void Finrpt::LoadClient() {
  LedgerClientProgram::LoadClient();
  // Not loaded until the memo lines are through.
  SetClientState(kNoClient);
  const Chart& chart = LoadedChart();
  // side_ and lineOf_ run parallel to chart.accounts: one index serves all three, so they are
  // resized with each chart.
  side_.assign(chart.accounts.size(), 0);
  lineOf_.assign(chart.accounts.size(), 0);
  // The lists hold indexes into the previous client's chart and must be emptied before they are
  // filled again.
  for (std::vector<std::size_t>& on : accountsOn_) on.clear();
  for (std::size_t i = 0; i < chart.accounts.size(); ++i) {
    side_[i] = chart.accounts[i].Side();
    const int line = chart.accounts[i].Line();
    lineOf_[i] = line;
    // An account with a line outside 1 to kLineSlots keeps that number in lineOf_ but enters no
    // list, so AccountsOn never returns it.
    if (line >= 1 && line <= kLineSlots) accountsOn_[static_cast<std::size_t>(line)].push_back(i);
  }
  // The header counts layouts from 0 and the program from 1: a stored 1 becomes layout 2.
  layoutVariant_ = chart.header.LayoutVariant() + 1;
  secondDate_ = chart.header.SecondDate();
  totals_ = {};
  MemoLines();
  SetClientState(kChartLoaded);
}

const std::vector<std::size_t>& Finrpt::AccountsOn(int line) const {
  // A static empty list gives the returned reference something lasting to name when the line is
  // out of range.
  static const std::vector<std::size_t> none;
  return line >= 1 && line <= kLineSlots ? accountsOn_[static_cast<std::size_t>(line)] : none;
}

// --- memo lines -----------------------------------------------------------------

void Finrpt::ShowMemoLines() {
  PrintCentredHeading(14, "The memo lines are currently set up as :");
  for (int i = 1; i <= 4; ++i) {
    PrintAt(0, 14 + i, std::to_string(i) + " " + memo_[static_cast<std::size_t>(i)]);
  }
}

void Finrpt::MemoLines() {
  ScreenTitle("INPUT MEMO LINES");
  ShowMemoLines();
  PrintCentredBody(3, "You may input four memo lines that will print at the bottom of");
  PrintCentredBody(4, "each report.  If you press ENTER, the program will not change the");
  PrintCentredBody(5, "existing line.");
  for (int i = 1; i <= 4; ++i) {
    PrintAt(1, i + 7, "Input line" + Str(i) + " ");
    const std::string entry = ReadField(13, i + 7, 64);
    // A command key also comes back as text, so it is tested for here to keep it from being stored
    // as a memo line.
    if (!entry.empty() && !IsCommandKey(entry)) {
      memo_[static_cast<std::size_t>(i)] = entry.substr(0, std::min<std::size_t>(64, entry.size()));
      ShowMemoLines();
    }
  }
}

void Finrpt::PrintMemoLines() {
  int count = 0;
  for (int i = 1; i <= 4; ++i) {
    const std::string& line = memo_[static_cast<std::size_t>(i)];
    if (line.empty()) continue;
    LineStart();
    printer().Line(line);
    ++count;
  }
  PageControl(count);
}

// --- files ------------------------------------------------------------------------

std::optional<std::filesystem::path> Finrpt::PathOf(std::string_view drive, std::string_view name) {
  // The answer is left in kv() itself, so number and text must be read before its next use.
  kv().ResolvePath(1, std::string(drive) + "^" + std::string(name));
  if (kv().number() == 0 || kv().text().empty()) return std::nullopt;
  return std::filesystem::path(kv().text());
}

std::optional<std::vector<std::uint8_t>> Finrpt::ReadDriveFile(std::string_view drive,
                                                               std::string_view name) {
  // Repeats only when the user chooses to retry a name that could not be resolved; a resolved path
  // leaves on the first pass.
  for (;;) {
    std::optional<std::filesystem::path> path = PathOf(drive, name);
    if (!path) {
      if (Handle(kErrBadFileName, std::string(name)) == ErrorChoice::kRetry) continue;
      return std::nullopt;
    }
    return ReadWholeFile(*path);  // a failure is handled where it happens
  }
}

// Tries the client's own file, then the standard one. Each is checked for damage before its
// records are counted, so a damaged client file stops the option instead of quietly giving way to
// the default. A missing or empty file skips that check and falls through. The end of the function
// has no return, so it relies on StopWithMessage not coming back.
std::vector<std::uint8_t> Finrpt::LayoutBytes(LayoutKind kind) {
  const bool isLines = kind == LayoutKind::kStatementLines;
  const int length = isLines ? kStatementLineRecordLength : kGroupingRecordLength;
  const std::string what = isLines ? "statement-line file" : "grouping file";
  const auto nameOf = [isLines](std::string_view code) {
    return isLines ? StatementLineFileName(code) : GroupingFileName(code);
  };
  const auto check = [&](const std::vector<std::uint8_t>& bytes, const std::string& name) {
    const std::string damage = isLines ? StatementLineFileDamage(bytes) : GroupingFileDamage(bytes);
    if (!damage.empty())
      StopWithMessage(">>> The " + what + " " + name + " is damaged: " + damage + ". <<<");
  };

  const std::string own = nameOf(clientCode());
  std::optional<std::vector<std::uint8_t>> bytes = ReadDriveFile(drive(isLines ? 3 : 4), own);
  if (bytes && !bytes->empty()) check(*bytes, own);
  if (bytes && ShortRecordCount(*bytes, length) > 0) return std::move(*bytes);
  // Without a client code, own is already the standard name, so there is no second name to try.
  if (!clientCode().empty()) {
    const std::string standard = nameOf("");
    bytes = ReadDriveFile(drive(0), standard);
    if (bytes && !bytes->empty()) check(*bytes, standard);
    if (bytes && ShortRecordCount(*bytes, length) > 0) return std::move(*bytes);
    StopWithMessage(">>> Neither " + own + " nor the default " + what + " " + standard +
                    " on the program drive holds any records. <<<");
  }
  StopWithMessage(">>> The " + what + " " + own + " holds no records. <<<");
}

void Finrpt::LoadStatementLines() {
  lines_ = ReadStatementLines(LayoutBytes(LayoutKind::kStatementLines));
  if (bypass_ != 5) {
    LineBreak();
    Print("***  Loading F/S file " + clientCode() + " ***");
  }
}

void Finrpt::LoadGrouping() {
  grouping_ = Grouping::From(ReadGroupingFile(LayoutBytes(LayoutKind::kGrouping)));
}

// --- state and the grouping sub-menu ---------------------------------------------

bool Finrpt::EnsureGrouped() {
  while (clientState() == kNoClient) LoadClient();
  // Consolidate raises the state when all accounts match; otherwise it stays at kChartLoaded, the
  // result is false, and the next call groups again.
  if (clientState() == kChartLoaded) AutomaticGrouping();
  return clientState() >= kGrouped;
}

void Finrpt::AutomaticGrouping() {
  MessageReply(
      "{6}Report grouping must be performed prior to printing financials.  Continuing on to this option "
      "(bypassing prompts) ...");
  // The destructor resets bypass_ even if the grouping is left by an exception; a level still at 5
  // would suppress the loading message in later manual runs.
  struct Restore {
    int& level;
    ~Restore() { level = 0; }
  } restore{bypass_};
  bypass_ = 5;
  LoadStatementLines();
  Consolidate();
}

void Finrpt::GroupingMenu() {
  if (clientState() == kNoClient) LoadClient();
  LoadStatementLines();
  static const std::vector<std::string> items = {"Consolidate (Group) for Report Printing",
                                                 "Print Support Schedules",
                                                 "Print Notes to Financial Statements"};
  double choice = GroupingSubMenu("WHAT DO YOU WANT TO DO", items);
  for (;;) {
    // An empty reply leaves the menu, and it is tested before choice because the number alone
    // would not tell it from an invalid entry.
    if (reply().empty()) return;
    if (choice == 1) {
      Consolidate();
    } else if (choice == 2) {
      SupportSchedules();
    } else if (choice == 3) {
      PrintNotes();
    } else {
      SignalInvalid();
      choice = SubMenuAgain();
      // Goes straight back to the tests with the new choice, skipping the call below that clears
      // the screen and draws the menu again.
      continue;
    }
    choice = GroupingSubMenu("WHAT DO YOU WANT TO DO", items);
  }
}

}  // namespace kp
