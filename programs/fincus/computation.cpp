/*
 * Works through a custom report in memory, in passes that each walk the records from 1 upwards and
 * change them in place. The records are all the passes share, so each builds on the amounts stored
 * before it and the order of the passes matters. A value a record refuses ends the run as a
 * CustomComputeError that names the record, page and line; records already changed stay changed in
 * memory.
 */
#include "programs/fincus/computation.h"

#include <array>
#include <cmath>

#include "core/basic_forms.h"

namespace kp {

namespace {

struct Pair {
  double current = 0;
  double ytd = 0;
  Pair& operator+=(const Pair& o) {
    current += o.current;
    ytd += o.ytd;
    return *this;
  }
};

Pair AmountsOf(const CustomRecord& r) { return {r.currentAmount(), r.ytdAmount()}; }
Pair AmountsOf(const ChartAccount& a) { return {a.periodChange, a.balance}; }

std::string Where(long record, const CustomRecord& r) {
  return "record " + std::to_string(record) + " (page " + std::to_string(r.page()) + ", line " +
         std::to_string(r.line()) + ")";
}

void Store(long record, CustomRecord& r, const Pair& p) {
  try {
    r.SetAmounts(p.current, p.ytd);
  } catch (const std::range_error&) {
    throw CustomComputeError(record,
                             Where(record, r) + ": an amount is too large for the report file");
  }
}

// A BASIC subscript: the value rounded to the nearest whole number.
long Whole(double v) { return std::fabs(v) < 1e9 ? static_cast<long>(std::nearbyint(v)) : -1; }

// An account that is not in the chart is no error: Find gives 0, the description becomes "*" and
// both amounts 0, so figures of an earlier run do not linger.
void AccountLine(CustomRecord& r, const AccountTables& chart) {
  Pair p;
  const long found = chart.Find(r.parameter().substr(0, 10));
  if (found != 0) {
    p += AmountsOf(chart.Record(found));
    r.SetDescription(MakeDescription(chart.Record(found).name.view()));
  } else {
    r.SetDescription("*");
  }
  r.SetAmounts(p.current, p.ytd);
}

Pair StatementRangeLine(const CustomRecord& r, const AccountTables& chart) {
  const std::vector<CustomRange> ranges = MakeRangeList(r.parameter());
  std::vector<std::pair<double, double>> bounds;
  bounds.reserve(ranges.size());
  // Bounds are compared as numbers here, so 9 lies below 10; AccountRangeLine compares account
  // numbers as text, where "9" sorts after "10".
  for (const CustomRange& range : ranges) bounds.emplace_back(Val(range.from), Val(range.to));
  Pair p;
  for (long i = 2; i <= chart.lastAccountRecord; ++i) {
    const ChartAccount& a = chart.Record(i);
    if (a.status == 0) continue;
    const double x = chart.lineOf[static_cast<std::size_t>(i - 1)];
    for (const auto& [from, to] : bounds) {
      if (from <= x && x <= to) {
        p += AmountsOf(a);
        break;  // an account counts once however many ranges hold it
      }
    }
  }
  return p;
}

Pair AccountRangeLine(const CustomRecord& r, const AccountTables& chart) {
  Pair p;
  // Overlapping ranges add an account once per range.
  for (const CustomRange& range : MakeRangeList(r.parameter())) {
    for (long i = chart.StartRecord(range.from); i <= chart.lastAccountRecord; ++i) {
      const std::string_view number = chart.NumberOf(i);
      // Relies on ascending account numbers: the first one past the range's end stops the scan. A
      // record with an empty number does not stop it.
      if (!number.empty() && std::string_view(range.to) < number) break;
      if (std::string_view(range.from) > number) continue;
      if (chart.Record(i).status > 0) p += AmountsOf(chart.Record(i));
    }
  }
  return p;
}

}  // namespace

void SourcePass(CustomReport& report, const AccountTables& chart) {
  for (long i = 1; i <= report.lineCount && i <= report.RecordCount(); ++i) {
    CustomRecord& r = report.Record(i);
    const int type = r.type();
    // The type tests in these passes depend on the numeric order of the kLine constants.
    if (type < kLineAccount || type > kLineTotal4) continue;
    try {
      switch (type) {
        case kLineAccount: AccountLine(r, chart); break;
        case kLineStatementRange: Store(i, r, StatementRangeLine(r, chart)); break;
        case kLineAccountRange: Store(i, r, AccountRangeLine(r, chart)); break;
        default: r.SetDescription(MakeDescription(r.description())); break;
      }
    } catch (const std::range_error&) {
      throw CustomComputeError(i, Where(i, r) + ": an amount is too large for the report file");
    }
  }
}

// A total line of level n closes levels 1 to n and gets what level n then holds. After 100 and 50,
// a level 1 total gives 150 and carries it to level 2; a further 30 and a level 2 total give 180,
// carried to level 3. Nothing is reset at a new page, so sums run on until a total closes them.
void TotalsPass(CustomReport& report) {
  std::array<Pair, 5> level{};  // levels 1 to 4
  for (long i = 1; i <= report.lineCount && i <= report.RecordCount(); ++i) {
    CustomRecord& r = report.Record(i);
    const int type = r.type();
    if (type < kLineStored || type > kLinePointer) continue;
    if (type <= kLineAccountRange || type == kLinePointer) {
      level[1] += AmountsOf(r);
      continue;
    }
    Pair amounts;
    for (int k = 1; k <= type - kLineTotal1 + 1; ++k) {
      // Level k closes into level k + 1 (level 4 has none above it).
      if (k < 4) level[static_cast<std::size_t>(k + 1)] += level[static_cast<std::size_t>(k)];
      amounts = level[static_cast<std::size_t>(k)];
      level[static_cast<std::size_t>(k)] = {};
    }
    Store(i, r, amounts);
  }
}

// Pointers are resolved once, in record order: one that names an earlier pointer gets its new
// amounts, one that names a later pointer gets what that line held before.
void PointerPass(CustomReport& report) {
  for (long i = 1; i <= report.lineCount && i <= report.RecordCount(); ++i) {
    CustomRecord& r = report.Record(i);
    if (r.type() != kLinePointer) continue;
    const PointerTarget target = ParsePointer(r.parameter());
    // Without a full target the line keeps its amounts, unlike a target that is not found, which
    // sets them to 0.
    if (target.page == 0 || target.line == 0) continue;
    const long page = Whole(target.page);
    const CustomRecord* found = nullptr;
    if (page >= 1 && page <= kCustomPages) {
      for (long j = report.First(static_cast<int>(page)); j <= report.Last(static_cast<int>(page));
           ++j) {
        const CustomRecord& t = report.Record(j);
        if (t.line() == target.line && t.type() < kLineUnderline) {
          found = &t;
          break;
        }
      }
    }
    if (found != nullptr) {
      // The amounts are carried as they stand: 0 plus one amount is that amount.
      const CustomRecord source = *found;
      r.CopyAmounts(source);
    } else {
      r.SetAmounts(0, 0);
    }
  }
}

namespace {

// Signs are dropped: -50 against a base of 200 gives 25. The half-cent limit also keeps a zero
// base out of the division.
float Percentage(double amount, double base) {
  if (std::fabs(amount) < 0.005 || std::fabs(base) < 0.005) return 0.0f;
  return static_cast<float>(std::fabs(amount / base * 100));
}

}  // namespace

void PercentagePass(CustomReport& report) {
  // The base line is remembered from one line to the next on the same page;
  // a page heading (line number 0) or another page forgets it.
  int remembered = 0;
  int rememberedPage = 0;
  Pair base;
  for (long i = 1; i <= report.lineCount && i <= report.RecordCount(); ++i) {
    CustomRecord& r = report.Record(i);
    if (r.line() == 0 || r.page() != rememberedPage) remembered = 0;
    const int type = r.type();
    if (type == kLineEmpty || type > kLinePointer) continue;
    const int b = r.percentBase();
    // Base 0 leaves the percentages as they are. Base 100 means a fixed 100 percent, so it never
    // refers to a line numbered 100.
    if (b == 0) continue;
    if (b == 100) {
      r.SetPercents(100.0f, 100.0f);
      continue;
    }
    if (b != remembered) {
      const int page = r.page();
      const CustomRecord* found = nullptr;
      if (page >= 1 && page <= kCustomPages) {
        for (long j = report.First(page); j <= report.Last(page); ++j) {
          if (report.Record(j).line() == b) {
            found = &report.Record(j);
            break;
          }
        }
      }
      // A missing base line leaves the percentages alone and the remembered base intact: on one
      // page, after bases 5, 9 (missing) and 5, the last line reuses the first base without a
      // search.
      if (found == nullptr) continue;
      base = AmountsOf(*found);
      remembered = b;
      rememberedPage = page;
    }
    const float current = Percentage(r.currentAmount(), base.current);
    const float ytd = Percentage(r.ytdAmount(), base.ytd);
    if (!std::isfinite(current) || !std::isfinite(ytd)) {
      throw CustomComputeError(i, Where(i, r) + ": a percentage is too large for the report file");
    }
    try {
      r.SetPercents(current, ytd);
    } catch (const std::range_error&) {
      throw CustomComputeError(i, Where(i, r) + ": a percentage is too large for the report file");
    }
  }
}

// Pointers can name total lines, so totals come first; pointer lines also add into totals, so
// these are run again with the copied amounts. ComputeAllAmounts runs the same sequence itself
// with status texts between the passes, so a change of order belongs in both places.
void ComputeAll(CustomReport& report, const AccountTables& chart) {
  SourcePass(report, chart);
  TotalsPass(report);
  PointerPass(report);
  TotalsPass(report);
  PercentagePass(report);
}

}  // namespace kp
