// Golden reports of the statements on a small client at margins 0 and 2,
// compared whole with the files in golden/; and the rules they show, checked
// at every margin: amounts under their heading dashes, no line wrapped.
#include <algorithm>

#include "core/report.h"
#include "tests/programs/finrpt/finrpt_fixture.h"
#include "tests/support/golden.h"

namespace kp::test {
namespace {

// The small business with a sales return (its 32-character total caption
// ends right where the amounts begin) and notes receivable kept in detail
// accounts, a line of their own.
std::vector<FixtureAccount> GoldenLedger() {
  std::vector<FixtureAccount> a = SmallBusinessLedger();
  const std::vector<FixtureAccount> more = {
      {"4100", "Returns from customers", 53, 1200.00, 300.00},
      {"1301", "Note of Abbott & Sons", 5, 5000.00, 0, true},
      {"1302", "Note of Brill Ltd", 5, 3000.00, -500.00, true}};
  FixtureAccount cash = a.back();  // keeps the chart in balance
  a.pop_back();
  for (const FixtureAccount& f : more) {
    cash.balance -= f.balance;
    cash.change -= f.change;
    a.push_back(f);
  }
  a.push_back(cash);
  return a;
}

struct Report {
  const char* name;
  std::vector<std::string> replies;  // after the client load (menu choice first)
};

const std::vector<Report> kReports = {
    {"balance-sheet", {"3", "", ""}},
    {"income-statement", {"4", "", ""}},
    {"changes", {"5", "", "", ""}},  // two reports: two output choices
    // Grouping sub-menu, consolidate without a mask, the schedules of a
    // balance-sheet line and of the sales returns.
    {"schedules", {"2", "1", "", "2", "1", "3", "", "1", "53", "", "", ""}},
};

class GoldenTest : public FinrptTest {
 protected:
  // The report's printed lines at `margin`.
  std::string Print(const Report& r, int margin) {
    kv = ScriptedService(data, program);
    kv.SetValue(kValReportMargin, std::to_string(margin));
    WriteChart(GoldenLedger());
    kv.Reply(r.replies.front());
    ClientReplies({"Prepared without audit from the books of the company", "", "", ""});
    for (std::size_t i = 1; i < r.replies.size(); ++i) kv.Reply(r.replies[i]);
    EndReplies();
    EXPECT_EQ(Run(), 0);
    return ReportsAsRead(kv, margin);
  }
};

TEST_F(GoldenTest, StatementsAtMarginsZeroAndTwo) {
  for (const Report& r : kReports) {
    for (int margin : {0, 2}) {
      SCOPED_TRACE(std::string(r.name) + " at margin " + std::to_string(margin));
      ExpectGolden("tests/programs/finrpt/golden/" + std::string(r.name) + "-m" +
                       std::to_string(margin) + ".txt",
                   Print(r, margin));
    }
  }
}

// At every margin from 0 to 10 each report is the margin-0 report moved
// right as a whole: no text passed its column and wrapped onto a line of
// its own.
TEST_F(GoldenTest, EveryMarginMovesTheWholeLineAndWrapsNone) {
  for (const Report& r : kReports) {
    const std::string base = Print(r, 0);
    for (int margin = 1; margin <= 10; ++margin) {
      SCOPED_TRACE(std::string(r.name) + " at margin " + std::to_string(margin));
      EXPECT_EQ(Print(r, margin), MovedByMargin(base, margin));
    }
  }
}

// Where each heading's dashes stand, every amount's digits stand too.
TEST_F(GoldenTest, AmountDigitsStandUnderTheHeadingDashes) {
  for (const Report& r : {kReports[0], kReports[1]}) {
    for (int margin : {0, 2}) {
      SCOPED_TRACE(std::string(r.name) + " at margin " + std::to_string(margin));
      Print(r, margin);
      // The heading row of dashes (balance sheet line 3, income statement line 2).
      const std::vector<std::string> headings = TextsOf(kSetReportHeading);
      std::string dashes = std::string(static_cast<std::size_t>(margin), ' ') +
                           (r.name == std::string("balance-sheet") ? headings[3] : headings[2]);
      int amounts = 0;
      // Lines with amounts ("d.d" past column 30; the closing sentence has
      // dates, no amounts).
      const auto hasAmount = [](const std::string& line) {
        const auto digit = [&](std::size_t i) { return line[i] >= '0' && line[i] <= '9'; };
        for (std::size_t i = 31; i + 1 < line.size(); ++i) {
          if (line[i] == '.' && digit(i - 1) && digit(i + 1)) return true;
        }
        return false;
      };
      for (const std::string& line : Printed()) {
        if (!hasAmount(line)) continue;
        for (std::size_t i = 30; i < line.size(); ++i) {
          if (line[i] < '0' || line[i] > '9') continue;
          ++amounts;
          EXPECT_TRUE(i < dashes.size() && dashes[i] == '-')
              << "column " << i << " of \"" << line << "\"";
        }
      }
      EXPECT_GT(amounts, 100);
    }
  }
}

}  // namespace
}  // namespace kp::test
