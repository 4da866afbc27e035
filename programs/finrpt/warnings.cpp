// What a statement would not show by itself: the balance sheet's net-income
// line takes up whatever the statements leave out (accounts without a line
// number, accounts a department mask leaves out, lines no group prints), and
// a layout can leave lines out of the statement of changes. The user sees
// these before the first page and may go back to the menu.
#include <algorithm>
#include <cmath>

#include "programs/finrpt/finrpt.h"

namespace kp {

namespace {

bool HasAmounts(const ChartAccount& a) {
  return std::fabs(a.balance) > 0.005 || std::fabs(a.periodChange) > 0.005;
}

// "1-9, 20-27, 30": line numbers in ascending order, runs of consecutive
// numbers joined.
std::string LineList(const std::vector<int>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t j = i;
    while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(lines[i]);
    if (j > i) out += "-" + std::to_string(lines[j]);
    i = j + 1;
  }
  return out;
}

// A layout that misses a range names every line it leaves out, one problem
// each ("line N is in none of ..."); three or more of the same kind become
// one, so that the window keeps room for the other warnings.
std::vector<std::string> MergedLineProblems(const std::vector<std::string>& problems) {
  struct Kind {
    std::string rest;
    std::vector<int> lines;
  };
  std::vector<Kind> kinds;
  const auto lineProblem = [](const std::string& p, int& line, std::string& rest) {
    if (p.rfind("line ", 0) != 0) return false;
    const std::size_t end = p.find(' ', 5);
    if (end == std::string::npos || end == 5) return false;
    for (std::size_t i = 5; i < end; ++i) {
      if (p[i] < '0' || p[i] > '9') return false;
    }
    line = std::stoi(p.substr(5, end - 5));
    rest = p.substr(end + 1);
    return true;
  };
  for (const std::string& p : problems) {
    int line = 0;
    std::string rest;
    if (!lineProblem(p, line, rest)) continue;
    auto kind =
        std::find_if(kinds.begin(), kinds.end(), [&](const Kind& k) { return k.rest == rest; });
    if (kind == kinds.end()) kind = kinds.insert(kinds.end(), Kind{rest, {}});
    kind->lines.push_back(line);
  }
  std::vector<std::string> merged;
  for (const std::string& p : problems) {
    int line = 0;
    std::string rest;
    if (!lineProblem(p, line, rest)) {
      merged.push_back(p);
      continue;
    }
    const Kind& kind =
        *std::find_if(kinds.begin(), kinds.end(), [&](const Kind& k) { return k.rest == rest; });
    if (kind.lines.size() < 3) {
      merged.push_back(p);
    } else if (kind.lines.front() == line) {
      merged.push_back("lines " + LineList(kind.lines) + ": each " + rest);
    }
  }
  return merged;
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
  for (const std::string& problem : MergedLineProblems(CheckLayout(lines_, grouping_)))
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
