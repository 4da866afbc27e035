// The balance sheet, the income statement and the support schedules, printed
// from the line totals of the grouping along the groups of the grouping file.
#include <cmath>

#include "core/basic_forms.h"
#include "programs/finrpt/finrpt.h"
#include "programs/finrpt/statement_forms.h"

namespace kp {

namespace {

// Half a cent: 0.004 counts as zero and 0.006 as an amount.
constexpr double kCent = 0.005;

bool NonZero(double amount) { return std::fabs(amount) > kCent; }

}  // namespace

const std::vector<StatementGroup>& Finrpt::Groups(Kind kind) const {
  return kind == Kind::kBalanceSheet ? grouping_.balanceSheet : grouping_.incomeStatement;
}

const StatementGroup* Finrpt::GroupOf(Kind kind, int line) const {
  for (const StatementGroup& g : Groups(kind)) {
    if (g.endLine >= line) return &g;
  }
  return nullptr;
}

// The first amount is the main column, the second the comparison. A balance of 500 with a change
// of 120 gives 500 and 380 on the balance sheet (now and before the change), and 120 and 500 on
// the income statement (period and year to date).
Finrpt::Amounts Finrpt::LineAmounts(Kind kind, double balance, double change) const {
  if (kind == Kind::kBalanceSheet) return {balance, balance - change};
  return {change, balance};
}

void Finrpt::LineStart() { Col(0); }

void Finrpt::BeginStatement(Kind kind, std::string_view title) {
  std::string dateLine, h1, h2, h3, h4;
  if (kind == Kind::kBalanceSheet) {
    dateLine = "As of " + statementDate() + " - Unaudited";
    h1 = std::string(42, ' ') + "As of " + statementDate();
    h3 = "                                         ----------------";
    if (secondDate_) {
      h2 = "    As of " + PriorMonthEnd(statementDate()) + "\r";
      h4 = "  ----------------";
    } else {
      h2 = "  \r";
    }
  } else {
    dateLine = "Period Ending " + statementDate() + " - Unaudited";
    h1 = "         Description                  Current          Y-T-D       Cur.% YTD.%\r";
    h2 = "--------------------------------  --------------  ---------------  ----- -----";
  }
  StatementTitle(dateLine, 80);
  StartReport(title, h1, h2, h3, h4);
  dollar_.Restart();
}

void Finrpt::PrintRow(Kind kind, std::string_view text, const Amounts& raw, double sign,
                      bool total) {
  const bool isBalanceSheet = kind == Kind::kBalanceSheet;
  LineStart();
  printer().Text(
      ReportText(text.substr(0, std::min<std::size_t>(text.size(), isBalanceSheet ? 35 : 32))));
  // The sign changes the printed amounts alone; the raw ones go into the percentages and the
  // callers' sums.
  const double first = sign * raw.first;
  const double second = sign * raw.second;
  const bool withDollar = total || dollar_.dollarNext();
  const std::string firstText = total ? dollar_.Total(first) : dollar_.Amount(first);
  const std::string secondText = StatementAmount(second, withDollar);
  if (isBalanceSheet) {
    Col(40).Text(firstText);
    if (secondDate_) printer().Text(" ").Text(secondText);
  } else {
    Col(32).Text(firstText).Text(secondText);
    // A percentage of revenue takes the sign of the amount as printed: the
    // bracket form goes with a negative printed amount, as the amount's own.
    const auto percentOf = [](double printed, double rawAmount, double base) {
      // With a revenue base of -1000, a raw cost of 250 comes to -25 percent; dropping that sign
      // and taking the printed one gives 25.0 for a printed 250 and the bracket form for a printed
      // -250.
      const double p = std::fabs(Percentage(rawAmount, base));
      return printed < -kCent ? -p : p;
    };
    // Current is measured against the period's base and Y-T-D against the balance base, both set
    // by Consolidate.
    printer().Text(PercentageColumns(percentOf(first, raw.first, baseChange_),
                                     percentOf(second, raw.second, baseBalance_), first < -kCent));
  }
  printer().EndLine();
}

void Finrpt::Underline(Kind kind, char c) {
  // Two characters shorter than the dollar mask and set one column in from the amounts, which is
  // why the gaps between the rules are two wider than those between the amounts.
  const std::string rule(kMaskDollar.size() - 2, c);
  if (kind == Kind::kBalanceSheet) {
    Col(41).Text(rule);
    if (secondDate_) printer().Text("   ").Text(rule);
  } else {
    Col(33).Text(rule).Text("  ").Text(rule).Text(c == '=' ? "  ===== =====" : "  ----- -----");
  }
  printer().EndLine();
}

void Finrpt::EndStatement(Kind kind) {
  PrintMemoLines();
  if (kind == Kind::kIncomeStatement) {
    printer().EndLine();
    LineStart();
    const std::string start =
        FiscalYearStartDate(LoadedChart().header.YearEndMonth(), statementDate());
    printer().Line("This report covers the period from " + start + " to " + statementDate() + ".");
  }
  EndReport();
}

void Finrpt::PrintStatement(Kind kind) {
  const bool isBalanceSheet = kind == Kind::kBalanceSheet;
  const char* title = isBalanceSheet ? "Balance Sheet" : "Income Statement";
  levels_ = {};
  // Comes before the report is opened, so Esc in the window leaves no half-begun report.
  ShowStatementWarnings();
  BeginStatement(kind, title);
  if (isBalanceSheet) {
    Col(25).Text("Assets").EndLine();
    PageControl(1);
  }
  // Income groups go on where the balance sheet ended: with 30 as its last line, the first income
  // group starts at 31.
  int previous = isBalanceSheet ? 0 : grouping_.lastBalanceSheetLine;
  for (const StatementGroup& g : Groups(kind)) {
    if (isBalanceSheet && g.Type() == 2) LiabilitiesHeading(title);
    PrintGroup(kind, g, previous + 1);
    previous = g.endLine;
  }
  EndStatement(kind);
}

void Finrpt::LiabilitiesHeading(const char* title) {
  // Variant 2 ends the report and opens a second one for this half; levels_ is left alone, so
  // subtotals run on across the break.
  if (layoutVariant_ == 2) {
    EndReport();
    kv().PutSharedValue(kValSecondPageSet, "", 2);
    BeginStatement(Kind::kBalanceSheet, title);
  } else {
    printer().EndLine();
  }
  Col(20).Text("Liabilities and Equity").EndLine();
  PageControl(layoutVariant_ == 2 ? 1 : 2);
  dollar_.Restart();
}

// Rows are printed as they are found: each adds to the group's sums and to the levels, then
// GroupTotal uses the sums and GroupSubtotal the levels. The heading waits for the first row, so a
// group without rows prints none.
void Finrpt::PrintGroup(Kind kind, const StatementGroup& g, int firstLine) {
  const double sign = g.Negated() ? -1 : 1;
  Amounts sums;
  bool printedAny = false;
  bool headed = false;
  double earlierFirst = 0;  // sum of |first amount| of the group's lines so far
  const auto heading = [&] {
    if (headed) return;
    headed = true;
    const std::string text = TrimRight(g.heading.view());
    if (text.empty()) return;
    printer().EndLine();
    LineStart();
    printer().Line(ReportText(text));
    PageControl(2);
  };
  const auto print = [&](std::string_view text, const Amounts& a) {
    heading();
    PrintRow(kind, text, a, sign, false);
    LinePrinted(1);
    sums += a;
    // Each row goes into all nine levels with its raw sign. GroupSubtotal clears one level at a
    // time, so level 1 can start afresh while level 2 keeps running through later groups.
    for (int level = 1; level <= 9; ++level) levels_[static_cast<std::size_t>(level)] += a;
    printedAny = true;
  };

  for (int j = firstLine; j <= g.endLine; ++j) {
    const StatementLine* line = lines_.Find(j);
    if (line == nullptr) continue;
    const LineTotals& t = totals_[static_cast<std::size_t>(j)];
    const Amounts a = LineAmounts(kind, t.balance, t.change);
    bool show = NonZero(t.balance) || NonZero(t.change);
    // Without the second column, a line that has a change but no balance would print as zero. It
    // is hidden until an earlier line of the group had an amount: balance 0 with change 200 is
    // dropped as the first line but shown after one of 500.
    if (kind == Kind::kBalanceSheet && !secondDate_ && !NonZero(a.first) && !NonZero(earlierFirst))
      show = false;
    earlierFirst += std::fabs(a.first);
    if (show) print(line->description.view(), a);
    if (!t.hasDetail) continue;
    for (std::size_t i : AccountsOn(j)) {
      if (side_[i] != 2) continue;
      const ChartAccount& account = LoadedChart().accounts[i];
      const Amounts d = LineAmounts(kind, account.balance, account.periodChange);
      if (!NonZero(d.first) && !NonZero(d.second)) continue;
      print(account.name.view(), d);
    }
  }
  if (printedAny) GroupTotal(kind, g, sums);
  // Called even when the group printed nothing, since the levels may hold amounts of earlier
  // groups and may have to be cleared.
  GroupSubtotal(kind, g);
}

void Finrpt::GroupTotal(Kind kind, const StatementGroup& g, const Amounts& sums) {
  const std::string caption = TrimRight(g.totalCaption.view());
  if (caption.empty()) return;
  Underline(kind, '-');
  PrintRow(kind, "  " + caption, sums, g.Negated() ? -1 : 1, true);
  printer().EndLine();
  PageControl(3);
}

void Finrpt::GroupSubtotal(Kind kind, const StatementGroup& g) {
  const std::string caption = TrimRight(g.subtotalCaption.view());
  const int level = g.Level();
  if (!caption.empty() && level > 0) {
    PrintRow(kind, "  " + caption, levels_[static_cast<std::size_t>(level)],
             g.SubtotalNegated() ? -1 : 1, true);
    // PageControl is given the lines just printed: subtotal, double rule and two blanks make 4 for
    // level 1, and the other levels come to 3.
    int count = 1;
    if (level == 1) {
      Underline(kind, '=');
      ++count;
    }
    printer().EndLine();
    printer().EndLine();
    PageControl(count + 2);
  }
  // Clearing follows printing and does not depend on a caption, so a group can reset a level
  // silently.
  if (g.ClearsLevel()) levels_[static_cast<std::size_t>(level)] = {};
}

// --- support schedules -------------------------------------------------------------

bool Finrpt::ScheduleWanted(int line) const {
  // The earnings line is excluded because its total is computed, not summed from its accounts. The
  // range test has to pass before the number indexes totals_.
  if (line < 1 || line > kLineSlots || line == grouping_.lastBalanceSheetLine ||
      !lines_.Exists(line))
    return false;
  // These totals hold summary accounts alone, so a line with nothing but detail accounts has no
  // schedule.
  const LineTotals& t = totals_[static_cast<std::size_t>(line)];
  return NonZero(t.balance) || NonZero(t.change);
}

void Finrpt::SupportSchedules() {
  if (clientState() < kGrouped) {
    AutomaticGrouping();
    if (clientState() < kGrouped) return;
  }
  static const std::vector<std::string> items = {"Specified F/S Lines", "All F/S Lines"};
  static constexpr std::string_view title = "For what Lines do you want to print Support Schedules";
  double choice = GroupingSubMenu(title, items);
  for (;;) {
    if (reply().empty()) return;
    if (choice == 1) {
      SpecifiedSchedule();
    } else if (choice == 2) {
      ShowStatementWarnings();
      for (int line = 1; line <= kLineSlots; ++line) {
        if (ScheduleWanted(line)) PrintSchedule(line);
      }
    } else {
      SignalInvalid();
      choice = SubMenuAgain();
      continue;
    }
    choice = GroupingSubMenu(title, items);
  }
}

void Finrpt::SpecifiedSchedule() {
  kv().ClearScreen();
  Home();
  for (;;) {
    Print("What F/S Line Number do you want to print ?");
    ReadLine();
    LineBreak();
    if (RefuseCommandKey()) continue;
    if (reply().empty()) return;
    // The bounds are checked before rounding, so the result lies in 1 to kLineSlots or is 0 for no
    // line: 12.6 becomes 13 and 0.4 becomes 0.
    const int line = replyNumber() >= 0.5 && replyNumber() < kLineSlots + 0.5
                         ? static_cast<int>(std::lround(replyNumber()))
                         : 0;
    if (ScheduleWanted(line)) {
      ShowStatementWarnings();
      PrintSchedule(line);
      return;
    }
    // Refused with the reason and the lines that do have a schedule.
    SignalInvalid();
    const std::string number = line > 0 ? std::to_string(line) : TrimRight(reply());
    if (line == 0 || !lines_.Exists(line)) {
      Print(">>> There is no F/S line " + number + " <<<");
    } else if (line == grouping_.lastBalanceSheetLine) {
      Print(">>> F/S line " + number + " closes the balance sheet and has no schedule <<<");
    } else {
      Print(">>> F/S line " + number + " has no amounts to schedule <<<");
    }
    LineBreak();
    std::string list = "Lines with schedules:";
    bool any = false;
    for (int j = 1; j <= kLineSlots; ++j) {
      if (!ScheduleWanted(j)) continue;
      const std::string item = (any ? ", " : " ") + std::to_string(j);
      if (list.size() + item.size() > 78) {
        Print(list + ",");
        LineBreak();
        list = " " + std::to_string(j);
      } else {
        list += item;
      }
      any = true;
    }
    Print(any ? list : "No line has amounts to schedule.");
    LineBreak();
    Print("Press ENTER alone to return.");
    LineBreak();
    LineBreak();
  }
}

// The line has to exist, because the result of Find is dereferenced; both callers ask
// ScheduleWanted first.
void Finrpt::PrintSchedule(int line) {
  const Kind kind =
      line <= grouping_.lastBalanceSheetLine ? Kind::kBalanceSheet : Kind::kIncomeStatement;
  const std::string description = TrimRight(lines_.Find(line)->description.view());
  const StatementGroup* group = GroupOf(kind, line);
  // A line past the last group's end has no group and keeps its raw sign.
  const double sign = group != nullptr && group->Negated() ? -1 : 1;
  levels_ = {};
  BeginStatement(kind, "Schedule of " + description);

  Amounts sums;
  // The summary accounts make up the line's total, so they alone support it;
  // detail accounts are printed under the line on the statement itself.
  for (std::size_t i : AccountsOn(line)) {
    // A summary account the mask excludes has side -1 and is left out as well.
    if (side_[i] != 1) continue;
    const ChartAccount& account = LoadedChart().accounts[i];
    const Amounts a = LineAmounts(kind, account.balance, account.periodChange);
    if (!NonZero(a.first) && !NonZero(a.second)) continue;
    PrintRow(kind, account.name.view(), a, sign, false);
    LinePrinted(1);
    sums += a;
  }
  Underline(kind, '-');
  PrintRow(kind, "  Total " + description, sums, sign, true);
  printer().EndLine();
  PageControl(3);
  EndStatement(kind);
}

}  // namespace kp
