#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/basic_forms.h"
#include "core/report.h"
#include "programs/common/report_line.h"
#include "programs/ledreg/audit_index.h"
#include "tests/support/scripted_service.h"

namespace kp {
namespace {

// Amounts of every kind: exact cents, half cents, the fast path's limits,
// amounts too wide for the mask.
std::vector<double> AmountSamples() {
  std::vector<double> values = {
      0,     -0.0,         0.004, -0.004,      0.005,      -0.005,       1.005,
      2.675, -2.675,       0.125, 1234567.891, 9999999.99, -9999999.994, 9999999.995,
      1e7,   123456789.12, -1e11, 1e13,        0.01,       -0.01};
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<long long> cents(-2000000000LL, 2000000000LL);
  std::uniform_real_distribution<double> any(-2e7, 2e7);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(static_cast<double>(cents(rng)) / 100);
    values.push_back(static_cast<double>(cents(rng)) / 1000);  // half cents included
    values.push_back(any(rng));
  }
  return values;
}

TEST(LedregNumberForms, AmountMatchesPrintUsingEverywhere) {
  const std::vector<double> values = AmountSamples();
  for (double v : values) ASSERT_EQ(Amount(v), FormatUsing(kAmountMask, v)) << v;
}

// LEDYTD prints its amounts with the same fast path: its own mask must give
// the same text, appended after what the line already holds.
TEST(LedytdNumberForms, YtdMaskPrintsWhatTheFastPathPrints) {
  for (double v : AmountSamples()) {
    std::string line = "x";
    AppendAmount(line, v);
    ASSERT_EQ(line, "x" + FormatUsing(kYtdAmountMask, v)) << v;
  }
}

// Check and voucher numbers are singles: printed from their 7 digits, so a
// single just below a half rounds as the decimal it stands for.
TEST(LedregNumberForms, CheckNumbersPrintAsSingles) {
  struct Case {
    float number;
    const char* printed;
  };
  const Case cases[] = {
      {2.4999998F, "     3"}, {1234.5F, "  1235"},   {99999.95F, "100000"},
      {-5.5F, "    -6"},      {1000000, "%1000000"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendNumberMask(out, c.number);
    EXPECT_EQ(out, c.printed) << c.number;
  }
}

TEST(LedregNumberForms, NumbersMatchTheGeneralRoutines) {
  const std::vector<double> numbers = {0,  1,   7,   42,  999999, 1000000, 12345678,
                                       -5, 2.5, 0.4, 3.7, 1e15,   1e16,    -1e16};
  for (double v : numbers) {
    std::string mask, plain;
    const auto f = static_cast<float>(v);
    AppendNumberMask(mask, f);
    AppendPlainNumber(plain, v);
    EXPECT_EQ(mask, FormatUsingSingle(kNumberMask, f)) << v;
    EXPECT_EQ(plain, Str(v) + " ") << v;
    std::string single;
    AppendPlainSingle(single, f);
    EXPECT_EQ(single, StrSingle(f) + " ") << v;
  }
}

// The builder's print positions are the printer's: same text for the same
// sequence of texts and tabs, passed positions and carriage returns included.
TEST(LedregLineBuilder, PrintsWhatThePrinterPrints) {
  struct Step {
    int tab;  // 0: text
    std::string text;
  };
  const std::vector<std::vector<Step>> cases = {
      {{0, "A/C #1000"}, {42, ""}, {0, "x"}, {75, ""}, {0, " *"}},
      {{0, std::string(42, 'd')}, {42, ""}, {0, "amount"}},  // passed: next line at 42
      {{0, " \r \r"}, {44, ""}, {0, "Grand Total :"}, {59, ""}, {0, "1"}},
      {{0, "ab"}, {2, ""}, {0, "c"}, {1, ""}, {0, "d"}, {-3, ""}, {0, "e"}},
  };
  for (const auto& steps : cases) {
    for (const std::string before : {"", "xy"}) {
      test::ScriptedService a, b;
      ReportPrinter expected(a);
      ReportPrinter printer(b);
      expected.Text(before);
      printer.Text(before);
      LineBuilder line(b, printer);
      for (const Step& s : steps) {
        if (s.tab != 0) {
          expected.Tab(s.tab);
          line.Tab(s.tab);
        } else {
          expected.Text(s.text);
          line.Text(s.text);
        }
      }
      expected.EndLine();
      line.EndLine().FlushTo(printer);
      EXPECT_EQ(b.printed, a.printed);
      EXPECT_EQ(printer.Position(), expected.Position());
    }
  }
}

TEST(LedregAuditIndex, GroupsByRecordInFileOrder) {
  AuditIndex index;
  index.Begin(5);
  // (record, block) in file order.
  const std::vector<std::pair<long, std::uint32_t>> lines = {{4, 1}, {2, 1}, {4, 2},
                                                             {5, 2}, {2, 3}, {4, 3}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    index.Add(lines[i].first, {lines[i].second, static_cast<std::uint16_t>(i)});
  }
  index.Finish();
  EXPECT_EQ(index.Start(1), 0U);
  EXPECT_EQ(index.Start(2), 2U);
  EXPECT_EQ(index.Start(3), 2U);
  EXPECT_EQ(index.Start(4), 5U);
  EXPECT_EQ(index.Start(5), 6U);
  const auto offsetsOf = [&](long r) {
    std::vector<int> v;
    for (const AuditIndex::Position& p : index.LinesOf(r)) v.push_back(p.offsets);
    return v;
  };
  EXPECT_EQ(offsetsOf(2), (std::vector<int>{1, 4}));
  EXPECT_TRUE(offsetsOf(3).empty());
  EXPECT_EQ(offsetsOf(4), (std::vector<int>{0, 2, 5}));
  EXPECT_EQ(offsetsOf(5), (std::vector<int>{3}));
}

}  // namespace
}  // namespace kp
