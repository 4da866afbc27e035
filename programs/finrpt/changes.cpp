// The statement of changes in financial position (working-capital form):
// the period changes of the balance-sheet lines as sources and uses, and the
// changes in the components of working capital.
#include <cmath>

#include "core/basic_forms.h"
#include "programs/finrpt/finrpt.h"

namespace kp {

namespace {

constexpr double kCent = 0.005;
// The line whose decreases print even when the depreciation leaves them
// negative, whatever range 7 names.
constexpr int kDepreciationLine = 27;

}  // namespace

void Finrpt::PrintChanges() {
  kv.ClearScreen();
  Home();
  LineBreak();
  LineBreak();
  Print("***** Performing Grouping of Accounts *****");

  const int lastBs = grouping_.lastBalanceSheetLine;
  const LineRange& assetsRange = grouping_.Range(kRangeSources2);
  const LineRange& depreciationRange = grouping_.Range(kRangeDepreciationLine);
  // 1: sources and uses of working capital; 2: its components; 0: neither.
  const auto classOf = [&](int line) {
    if (line < 1 || line > lastBs) return 0;
    for (int range : {kRangeSources1, kRangeSources2, kRangeSources3}) {
      if (grouping_.Range(range).Holds(line)) return 1;
    }
    for (int range : {kRangeComponents1, kRangeComponents2}) {
      if (grouping_.Range(range).Holds(line)) return 2;
    }
    return 0;
  };

  std::array<double, kLineSlots + 1> increases{};
  std::array<double, kLineSlots + 1> decreases{};
  std::array<bool, kLineSlots + 1> detailFlag{};
  int invalid = 0;
  for (std::size_t i = 0; i < LoadedChart().accounts.size(); ++i) {
    const ChartAccount& a = LoadedChart().accounts[i];
    const int j = a.Line();
    if (!Included(i) || !lines_.Exists(j)) continue;
    const auto slot = static_cast<std::size_t>(j);
    if (j <= lastBs && classOf(j) == 0) {
      if (++invalid <= 10) {
        Print(">>> Account number " + TrimRight(a.number.view()) + " is assigned to invalid F/S line " +
              std::to_string(j) + " <<<");
        LineBreak();
      }
      continue;
    }
    if (side_[i] == 2 && !depreciationRange.Holds(j)) {
      detailFlag[slot] = true;
    } else if (a.periodChange > 0) {
      increases[slot] += a.periodChange;
    } else {
      decreases[slot] -= a.periodChange;
    }
  }
  if (invalid > 0) {
    Print("Due to the invalid assignments listed above, the Statement of Changes cannot");
    LineBreak();
    Print("be printed. You should use program ACCMNT (Add/Change Accounts) to correct this.");
    LineBreak();
    Print("Press ENTER to return to the Menu :");
    ReadLine();
    return;
  }
  if (depreciationRange.low >= 1 && depreciationRange.low <= kLineSlots) {
    decreases[static_cast<std::size_t>(depreciationRange.low)] -= categories_[kRangeDepreciation];
  }

  ShowStatementWarnings();
  const std::string title = "Statement of Changes in Financial Position";
  const std::string dateLine = "Period Ending " + statementDate + " - Unaudited";
  const std::string h1 = "Sources and Uses of Funds";
  const std::string h2 = " (Current period changes)";
  StatementTitle(dateLine, 80);
  StartReport(title, h1, h2, "\r", std::string(h1.size() + h2.size(), '-') + "\r ");

  bool firstOfHalf = true;
  bool captionShown = false;
  const auto item = [&](std::string_view caption, std::string_view text, double amount, double& sum) {
    if (std::fabs(amount) <= kCent) return;
    if (!captionShown) {
      Col(3).Text(std::string(caption) + " :").EndLine();
      PageControl(1);
      captionShown = true;
    }
    Col(6).Text(ReportText(text));
    Col(60).Text(FormatUsing(firstOfHalf ? kMaskDollar : kMaskPlain, amount)).EndLine();
    LinePrinted(1);
    firstOfHalf = false;
    sum += amount;
  };
  const auto sectionTotal = [&](std::string_view caption, double total) {
    Col(60).Text("    ------------").EndLine();
    Col(3).Text("Total " + std::string(caption));
    Col(60).Text(FormatUsing(kMaskDollar, total)).EndLine();
    printer.EndLine();
    PageControl(3);
    captionShown = false;
  };
  const auto netLine = [&](std::string_view caption, double amount) {
    Col(60).Text("    ------------").EndLine();
    LineStart();
    printer.Text(caption);
    Col(60).Text(FormatUsing(kMaskDollar, amount)).EndLine();
    Col(60).Text("    ============").EndLine();
    PageControl(3);
  };
  const auto direction = [&](int line, bool takesIncreases, double amount) -> std::string {
    const bool increase = (takesIncreases && line <= assetsRange.high) ||
                          (!takesIncreases && line > assetsRange.high) ||
                          (line == depreciationRange.low && amount > kCent);
    return increase ? "Increase in " : "Decrease in ";
  };
  // The lines of one class, in line order: a section that takes increases
  // (uses, increases in components) or decreases (sources, decreases).
  const auto lineItems = [&](std::string_view caption, int lineClass, bool takesIncreases, double& sum) {
    for (int j = 1; j <= lastBs && j <= kLineSlots; ++j) {
      if (classOf(j) != lineClass) continue;
      const StatementLine* line = lines_.Find(j);
      if (line == nullptr) continue;
      const auto slot = static_cast<std::size_t>(j);
      const double amount = takesIncreases ? increases[slot] : decreases[slot];
      if (amount > 0 || (!takesIncreases && j == kDepreciationLine)) {
        item(caption, direction(j, takesIncreases, amount) + TrimRight(line->description.view()), amount, sum);
      }
      if (!detailFlag[slot]) continue;
      for (std::size_t i = 0; i < LoadedChart().accounts.size(); ++i) {
        const ChartAccount& a = LoadedChart().accounts[i];
        if (a.Line() != j || side_[i] != 2) continue;
        if (takesIncreases ? a.periodChange > 0 : a.periodChange < 0) {
          const double value = std::fabs(a.periodChange);
          item(caption, direction(j, takesIncreases, value) + TrimRight(a.name.view()), value, sum);
        }
      }
    }
  };

  constexpr std::string_view kOperations = "Net Working Capital from Operations";
  double operations = 0;
  item(kOperations, "Operating Profit", -categories_[kRangeOperating], operations);
  item(kOperations, "Extraordinary Items", -categories_[kRangeExtraordinary], operations);
  item(kOperations, "Income Tax Expense", -categories_[kRangeIncomeTax], operations);
  item(kOperations, "Add: Depreciation Expense", categories_[kRangeDepreciation], operations);
  sectionTotal(kOperations, operations);

  constexpr std::string_view kSources = "Sources of Working Capital";
  double sources = operations;
  lineItems(kSources, 1, false, sources);
  sectionTotal(kSources, sources);

  constexpr std::string_view kUses = "Uses of Working Capital";
  double uses = 0;
  lineItems(kUses, 1, true, uses);
  sectionTotal(kUses, uses);
  netLine("Net Sources (Uses) of Working Capital", sources - uses);
  EndReport();

  const std::string componentsHeading = "Changes in Components of Working Capital";
  StatementTitle(dateLine, 80);
  StartReport(title, componentsHeading, "", "\r", std::string(componentsHeading.size(), '-') + "\r ");
  firstOfHalf = true;

  constexpr std::string_view kIncreases = "Increases in Components of Working Capital";
  double increaseTotal = 0;
  lineItems(kIncreases, 2, true, increaseTotal);
  sectionTotal(kIncreases, increaseTotal);

  constexpr std::string_view kDecreases = "Decreases in Components of Working Capital";
  double decreaseTotal = 0;
  lineItems(kDecreases, 2, false, decreaseTotal);
  sectionTotal(kDecreases, decreaseTotal);
  netLine("Net Change in Working Capital", increaseTotal - decreaseTotal);

  PrintMemoLines();
  EndReport();
}

}  // namespace kp
