// The statement of changes in financial position (working-capital form):
// the period changes of the balance-sheet lines as sources and uses, and the
// changes in the components of working capital.
#include <cmath>

#include "core/basic_forms.h"
#include "programs/finrpt/finrpt.h"

namespace kp {

namespace {

// Item neither prints nor sums an amount this close to zero: 0.005 is left out, 0.01 is printed.
constexpr double kCent = 0.005;
// The line whose decreases print even when the depreciation leaves them
// negative, whatever range 7 names.
constexpr int kDepreciationLine = 27;

}  // namespace

// What the statement of changes prints from: per balance-sheet line, the
// increases and decreases of its summary accounts, and whether detail
// accounts print under it.
struct Finrpt::LineChanges {
  // Slots are line numbers, so slot 0 stays unused. Both arrays hold magnitudes: a period change
  // of -40 adds 40 to decreases. Only the depreciation deduction in GatherChanges can turn a
  // decrease negative.
  std::array<double, kLineSlots + 1> increases{};
  std::array<double, kLineSlots + 1> decreases{};
  std::array<bool, kLineSlots + 1> detail{};
};

// The printing of the statement: the items of a section, its total and the
// net lines, with the caption shown before a section's first item.
class Finrpt::ChangesReport {
 public:
  // The object keeps references to the program, the changes and the grouping's ranges, so these
  // must outlive it and the grouping must not be reloaded while it prints.
  ChangesReport(Finrpt& p, const LineChanges& changes)
      : p_(p),
        changes_(changes),
        assetsRange_(p.grouping_.Range(kRangeSources2)),
        depreciationRange_(p.grouping_.Range(kRangeDepreciationLine)) {}

  // A new report: its first amount prints with the dollar sign.
  void NewReport() { firstOfHalf_ = true; }

  // Adds to the sum exactly what it prints, so a section's total agrees with the items above it.
  // The caption waits for the first item that passes the threshold; a section with none shows its
  // total without that heading.
  void Item(std::string_view caption, std::string_view text, double amount, double& sum) {
    if (std::fabs(amount) <= kCent) return;
    if (!captionShown_) {
      p_.Col(3).Text(std::string(caption) + " :").EndLine();
      p_.PageControl(1);
      captionShown_ = true;
    }
    p_.Col(6).Text(ReportText(text));
    p_.Col(60).Text(FormatUsing(firstOfHalf_ ? kMaskDollar : kMaskPlain, amount)).EndLine();
    p_.LinePrinted(1);
    firstOfHalf_ = false;
    sum += amount;
  }

  // Takes the total as given and clears no sum, which lets the caller carry one section's total
  // into the next. Resetting captionShown_ makes the next section print its own caption.
  void SectionTotal(std::string_view caption, double total) {
    p_.Col(60).Text("    ------------").EndLine();
    p_.Col(3).Text("Total " + std::string(caption));
    p_.Col(60).Text(FormatUsing(kMaskDollar, total)).EndLine();
    p_.printer().EndLine();
    p_.PageControl(3);
    captionShown_ = false;
  }

  void NetLine(std::string_view caption, double amount) {
    p_.Col(60).Text("    ------------").EndLine();
    p_.LineStart();
    p_.printer().Text(caption);
    p_.Col(60).Text(FormatUsing(kMaskDollar, amount)).EndLine();
    p_.Col(60).Text("    ============").EndLine();
    p_.PageControl(3);
  }

  // The lines of one class, in line order: a section that takes increases
  // (uses, increases in components) or decreases (sources, decreases).
  void LineItems(std::string_view caption, int lineClass, bool takesIncreases, double& sum) {
    // The loop is bounded by the array size as well as by the grouping's last line, since the line
    // number indexes the arrays directly.
    const int lastBs = p_.grouping_.lastBalanceSheetLine;
    for (int j = 1; j <= lastBs && j <= kLineSlots; ++j) {
      if (p_.ChangeClassOf(j) != lineClass) continue;
      const StatementLine* line = p_.lines_.Find(j);
      if (line == nullptr) continue;
      const auto slot = static_cast<std::size_t>(j);
      const double amount = takesIncreases ? changes_.increases[slot] : changes_.decreases[slot];
      // A decrease can be negative on the depreciation line: a decrease of 300 less depreciation
      // of 500 gives -200, which still has to print and lower the total.
      if (amount > 0 || (!takesIncreases && j == kDepreciationLine)) {
        Item(caption, Direction(j, takesIncreases, amount) + TrimRight(line->description.view()),
             amount, sum);
      }
      // Detail accounts print one by one and join the same sum. Nothing counts twice, because
      // GatherChanges only sets the flag for them and leaves their amounts out of the line's
      // figures.
      if (!changes_.detail[slot]) continue;
      for (std::size_t i : p_.AccountsOn(j)) {
        if (p_.side_[i] != 2) continue;
        const ChartAccount& a = p_.LoadedChart().accounts[i];
        if (takesIncreases ? a.periodChange > 0 : a.periodChange < 0) {
          const double value = std::fabs(a.periodChange);
          Item(caption, Direction(j, takesIncreases, value) + TrimRight(a.name.view()), value, sum);
        }
      }
    }
  }

 private:
  std::string Direction(int line, bool takesIncreases, double amount) const {
    const bool increase = (takesIncreases && line <= assetsRange_.high) ||
                          (!takesIncreases && line > assetsRange_.high) ||
                          (line == depreciationRange_.low && amount > kCent);
    return increase ? "Increase in " : "Decrease in ";
  }

  Finrpt& p_;
  const LineChanges& changes_;
  const LineRange& assetsRange_;
  const LineRange& depreciationRange_;
  bool firstOfHalf_ = true;
  bool captionShown_ = false;
};

// The source ranges are tested first, so a line held by ranges of both kinds counts as class 1 and
// appears in one section only.
int Finrpt::ChangeClassOf(int line) const {
  if (line < 1 || line > grouping_.lastBalanceSheetLine) return 0;
  for (int range : {kRangeSources1, kRangeSources2, kRangeSources3}) {
    if (grouping_.Range(range).Holds(line)) return 1;
  }
  for (int range : {kRangeComponents1, kRangeComponents2}) {
    if (grouping_.Range(range).Holds(line)) return 2;
  }
  return 0;
}

// Only adds to the arrays, so the caller must pass a zeroed LineChanges.
bool Finrpt::GatherChanges(LineChanges& changes) {
  const int lastBs = grouping_.lastBalanceSheetLine;
  const LineRange& depreciationRange = grouping_.Range(kRangeDepreciationLine);
  int invalid = 0;
  for (std::size_t i = 0; i < LoadedChart().accounts.size(); ++i) {
    const ChartAccount& a = LoadedChart().accounts[i];
    const int j = lineOf_[i];
    // Masked-out accounts and those whose line is not defined are skipped silently. Lines past the
    // balance sheet go on and gather amounts too, but LineItems stops before reaching them.
    if (!Included(i) || !lines_.Exists(j)) continue;
    const auto slot = static_cast<std::size_t>(j);
    if (j <= lastBs && ChangeClassOf(j) == 0) {
      // Counts each invalid account but lists the first ten: with 14 of them, ten lines appear,
      // and the count still blocks the statement.
      if (++invalid <= 10) {
        Print(">>> Account number " + TrimRight(a.number.view()) +
              " is assigned to invalid F/S line " + std::to_string(j) + " <<<");
        LineBreak();
      }
      continue;
    }
    // Detail accounts in the depreciation range are added to the line's figures like summary
    // accounts, so that the deduction below works on one amount for the line.
    if (side_[i] == 2 && !depreciationRange.Holds(j)) {
      changes.detail[slot] = true;
    } else if (a.periodChange > 0) {
      changes.increases[slot] += a.periodChange;
    } else {
      changes.decreases[slot] -= a.periodChange;
    }
  }
  if (invalid > 0) {
    Print("Due to the invalid assignments listed above, the Statement of Changes cannot");
    LineBreak();
    Print("be printed. You should use program ACCMNT (Add/Change Accounts) to correct this.");
    LineBreak();
    Print("Press ENTER to return to the Menu :");
    ReadLine();
    return false;
  }
  // The operations section already adds the depreciation expense back, so it is taken out of this
  // line's decreases; otherwise it would count twice among the sources. A decrease of 500 with
  // depreciation of 500 leaves 0 and prints nothing. The test keeps the index inside the array.
  if (depreciationRange.low >= 1 && depreciationRange.low <= kLineSlots) {
    changes.decreases[static_cast<std::size_t>(depreciationRange.low)] -=
        categories_[kRangeDepreciation];
  }
  return true;
}

void Finrpt::PrintChanges() {
  kv().ClearScreen();
  Home();
  LineBreak();
  LineBreak();
  Print("***** Performing Grouping of Accounts *****");
  LineChanges changes;
  // Gathering comes before StartReport, so invalid assignments end the option with no report
  // begun.
  if (!GatherChanges(changes)) return;

  ShowStatementWarnings();
  const std::string title = "Statement of Changes in Financial Position";
  const std::string dateLine = "Period Ending " + statementDate() + " - Unaudited";
  const std::string h1 = "Sources and Uses of Funds";
  const std::string h2 = " (Current period changes)";
  StatementTitle(dateLine, 80);
  StartReport(title, h1, h2, "\r", std::string(h1.size() + h2.size(), '-') + "\r ");
  ChangesReport report(*this, changes);

  constexpr std::string_view kOperations = "Net Working Capital from Operations";
  double operations = 0;
  // The first three categories are negated: a stored -1,000 prints and adds as 1,000. Depreciation
  // keeps its sign.
  report.Item(kOperations, "Operating Profit", -categories_[kRangeOperating], operations);
  report.Item(kOperations, "Extraordinary Items", -categories_[kRangeExtraordinary], operations);
  report.Item(kOperations, "Income Tax Expense", -categories_[kRangeIncomeTax], operations);
  report.Item(kOperations, "Add: Depreciation Expense", categories_[kRangeDepreciation],
              operations);
  report.SectionTotal(kOperations, operations);

  constexpr std::string_view kSources = "Sources of Working Capital";
  double sources = operations;
  report.LineItems(kSources, 1, false, sources);
  report.SectionTotal(kSources, sources);

  constexpr std::string_view kUses = "Uses of Working Capital";
  double uses = 0;
  report.LineItems(kUses, 1, true, uses);
  report.SectionTotal(kUses, uses);
  report.NetLine("Net Sources (Uses) of Working Capital", sources - uses);
  EndReport();

  const std::string componentsHeading = "Changes in Components of Working Capital";
  StatementTitle(dateLine, 80);
  StartReport(title, componentsHeading, "", "\r",
              std::string(componentsHeading.size(), '-') + "\r ");
  // The same object serves both reports, so the dollar sign must be armed again. The caption needs
  // no reset, as the last SectionTotal did that.
  report.NewReport();

  constexpr std::string_view kIncreases = "Increases in Components of Working Capital";
  double increaseTotal = 0;
  report.LineItems(kIncreases, 2, true, increaseTotal);
  report.SectionTotal(kIncreases, increaseTotal);

  constexpr std::string_view kDecreases = "Decreases in Components of Working Capital";
  double decreaseTotal = 0;
  report.LineItems(kDecreases, 2, false, decreaseTotal);
  report.SectionTotal(kDecreases, decreaseTotal);
  report.NetLine("Net Change in Working Capital", increaseTotal - decreaseTotal);

  PrintMemoLines();
  EndReport();
}

}  // namespace kp
