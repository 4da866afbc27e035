// Report grouping: the balances of the chart summed per statement line, the
// department mask, and the listing of accounts whose line does not exist.
#include <cmath>

#include "core/basic_forms.h"
#include "programs/finrpt/finrpt.h"
#include "programs/finrpt/statement_forms.h"

namespace kp {

// The order is fixed: the mask has to mark the accounts before the loop sums them, and the
// earnings line waits for the sum of the other lines. UnmatchedAccounts comes last and decides
// whether the result counts as grouped.
void Finrpt::Consolidate() {
  LoadGrouping();
  // Falls back to the lower state first, so that Esc or an unmatched account leaves
  // SupportSchedules asking for a new grouping.
  SetClientState(kChartLoaded);
  categories_ = {};
  // DepartmentMask marks excluded accounts with a negative side; the absolute value lifts the
  // marks of an earlier mask.
  for (int& s : side_) s = std::abs(s);
  kv().ClearScreen();
  DepartmentMask();

  Home();
  Print("Consolidation process in now in effect for these A/C series :");
  MessageArea(510, 570);


  const int lastBs = grouping_.lastBalanceSheetLine;
  // The last balance-sheet line carries the year's earnings: minus the sum of
  // everything else the balance sheet prints, so that the two sides agree.
  double otherBalance = 0;
  double otherChange = 0;
  baseBalance_ = 0;
  baseChange_ = 0;
  for (int j = 1; j <= kLineSlots; ++j) {
    LineTotals& t = totals_[static_cast<std::size_t>(j)];
    // Cleared before the test for a missing line, so no slot keeps totals from an earlier run.
    t = {};
    const StatementLine* line = lines_.Find(j);
    if (line == nullptr) continue;
    PrintAt(12, 5, std::to_string(j) + " - " + line->description.str() + "        ");
    const StatementGroup* incomeGroup = j > lastBs ? grouping_.IncomeGroupOf(j) : nullptr;
    for (std::size_t i : AccountsOn(j)) {
      if (!Included(i)) continue;
      const ChartAccount& a = LoadedChart().accounts[i];
      const bool detail = side_[i] == 2;
      // Detail accounts print under the line on their own, so they stay out of its total;
      // hasDetail tells PrintGroup to look for them.
      if (detail) {
        t.hasDetail = true;
      } else {
        t.balance += a.balance;
        t.change += a.periodChange;
      }
      if (j <= lastBs) {
        // On the last line a summary account is skipped because the computed earnings replace that
        // total, but a detail account prints beside it and has to be offset. With 300 on the
        // earlier lines and a 50 detail here, earnings become -350.
        if (j < lastBs || detail) {
          otherBalance += a.balance;
          otherChange += a.periodChange;
        }
        continue;
      }
      if (incomeGroup != nullptr && incomeGroup->Type() == 3) {
        baseBalance_ += a.balance;
        baseChange_ += a.periodChange;
      }
      // Depreciation is tested apart from ranges 1 to 3, so one account can count in both; among
      // those three the first match wins.
      if (grouping_.Range(kRangeDepreciation).Holds(j)) categories_[4] += a.periodChange;
      for (int k = 1; k <= 3; ++k) {
        if (grouping_.Range(k).Holds(j)) {
          categories_[static_cast<std::size_t>(k)] += a.periodChange;
          break;
        }
      }
    }
  }
  if (lastBs >= 1 && lastBs <= kLineSlots) {
    LineTotals& earnings = totals_[static_cast<std::size_t>(lastBs)];
    earnings.balance = -otherBalance;
    earnings.change = -otherChange;
  }
  UnmatchedAccounts();
}

void Finrpt::DepartmentMask() {
  MessageArea(2006, 2274);
  MessageAt("The Department Mask does not apply unless you are processing");
  AreaNewLine();
  MessageAt("a departmental client.");
  PrintAt(58, 18, ">1234567890<");
  PrintAt(1, 17, "Enter the department number mask (press ENTER for all) : ");
  std::string mask;
  // With bypass_ at 5 the question is skipped once and the mask stays empty, which leaves no
  // account marked.
  if (bypass_ == 5) {
    bypass_ = 4;
  } else {
    do {
      mask = ReadField(58, 17, 10);
    } while (RefuseCommandKey());
  }
  mask_ = TrimRight(mask);
  maskMatchesNone_ = false;
  if (mask.empty()) return;
  LineBreak();
  Print(" Calculating account mask ...");
  bool any = false;
  for (std::size_t i = 0; i < LoadedChart().accounts.size(); ++i) {
    if (!MaskMatches(mask, LoadedChart().accounts[i].number.view())) {
      // The sign excludes the account while the magnitude still tells summary (1) from detail (2).
      side_[i] = -std::abs(side_[i]);
    } else {
      any = true;
    }
  }
  if (!any) {
    maskMatchesNone_ = true;
    LineBreak();
    Print(" The mask matches no account: every total will be zero.");
  }
}

void Finrpt::UnmatchedAccounts() {
  bool started = false;
  double total = 0;
  for (std::size_t i = 0; i < LoadedChart().accounts.size(); ++i) {
    const ChartAccount& a = LoadedChart().accounts[i];
    const int line = lineOf_[i];
    if (line == 0 || !Included(i) || lines_.Exists(line)) continue;
    if (!(std::fabs(a.balance) > 0.01 || std::fabs(a.periodChange) > 0.01)) continue;
    if (!started) {
      OpenWindow("Action required before Financials can be printed");
      try {
        MessageLines("There are accounts (example: " + TrimRight(a.number.view()) +
                     ") which lack a valid F/S line number.");
        MessageLines(
            "You should review a print-out of the Chart of Accounts to resolve mismatches. Press ENTER to print "
            "an error listing, or Esc to return to the Menu :");
      } catch (const BackToMenu&) {
        CloseWindow();
        throw;
      }
      CloseWindow();
      StartReport("Error Report - Unmatched Accounts", " ", "", "", "");
      started = true;
    }
    LineStart();
    printer()
        .Text(ReportText(a.number.view()))
        .Text(" - F/S # ")
        .Text(ReportText(a.lineField.view()));
    Col(24).Text(FormatUsing(kMaskDollar, a.balance)).EndLine();
    LineStart();
    printer().Line("    >>> No Such Line No. <<<");
    PageControl(2);
    total += a.balance;
  }
  // The state rises to kGrouped when nothing was listed; after a listing it stays as Consolidate
  // set it.
  if (!started) {
    SetClientState(kGrouped);
    return;
  }
  LineStart();
  printer().Text("Unmatched Items");
  Col(24).Text(FormatUsing(kMaskDollar, total)).EndLine();
  printer().EndLine();
  LineStart();
  printer().Line("Please adjust the above accounts");
  LineStart();
  printer().Line("before printing reports");
  PageControl(4);
  EndReport();
}

}  // namespace kp
