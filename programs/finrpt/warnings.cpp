// What a statement would not show by itself: the balance sheet's net-income
// line takes up whatever the statements leave out (accounts without a line
// number, accounts a department mask leaves out, lines no group prints), and
// a layout can leave lines out of the statement of changes. The user sees
// these before the first page and may go back to the menu.
#include <cmath>

#include "programs/finrpt/finrpt.h"

namespace kp {

namespace {

bool HasAmounts(const ChartAccount& a) {
  return std::fabs(a.balance) > 0.005 || std::fabs(a.periodChange) > 0.005;
}

}  // namespace

std::vector<std::string> Finrpt::StatementWarnings() const {
  std::vector<std::string> warnings;
  int unnumbered = 0;
  std::string example;
  const std::vector<ChartAccount>& accounts = LoadedChart().accounts;
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const ChartAccount& a = accounts[i];
    if (lineOf_[i] != 0 || !HasAmounts(a)) continue;
    if (unnumbered++ == 0) example = TrimRight(a.number.view());
  }
  if (unnumbered > 0) {
    warnings.push_back(std::to_string(unnumbered) + (unnumbered == 1 ? " account" : " accounts") +
                       " with amounts but no F/S line number (example: " + example +
                       ") are left out; the net income line takes up their balances.");
  }
  // Lines after the last group's end line are never printed.
  const int lastLine = grouping_.incomeStatement.empty() ? grouping_.lastBalanceSheetLine
                                                         : grouping_.incomeStatement.back().endLine;
  int uncovered = 0;
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const ChartAccount& a = accounts[i];
    if (lineOf_[i] <= lastLine || !lines_.Exists(lineOf_[i]) || !HasAmounts(a)) continue;
    if (uncovered++ == 0) example = TrimRight(a.number.view());
  }
  if (uncovered > 0) {
    warnings.push_back(std::to_string(uncovered) + (uncovered == 1 ? " account" : " accounts") +
                       " with amounts on a line no group prints (example: " + example +
                       ") are left out; the net income line takes up their balances.");
  }
  if (!mask_.empty()) {
    warnings.push_back("The department mask >" + mask_ +
                       "< is in force: only the accounts it matches are in "
                       "these figures" +
                       (maskMatchesNone_ ? ", and it matches none." : "."));
  }
  for (const std::string& problem : CheckLayout(lines_, grouping_))
    warnings.push_back("Layout: " + problem + ".");
  return warnings;
}

void Finrpt::ShowStatementWarnings() {
  const std::vector<std::string> warnings = StatementWarnings();
  if (warnings.empty()) return;
  OpenWindow("Before printing",
             static_cast<int>(std::min<std::size_t>(warnings.size() * 2 + 3, 17)));
  try {
    for (const std::string& w : warnings) MessageLines(w);
    MessageLines("Press ENTER to print, or Esc to return to the Menu :");
  } catch (const BackToMenu&) {
    CloseWindow();
    throw;
  }
  CloseWindow();
}

}  // namespace kp
