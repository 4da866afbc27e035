// Golden year-to-date ledgers on a small client at margins 0 and 2, compared
// whole with the files in golden/: the entire ledger and one account. The
// lines start at the margin and every amount sits at its column: at no
// margin from 0 to 10 does a text pass its column and wrap.
#include <gtest/gtest.h>

#include "tests/programs/ledytd/ledytd_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/scripted_service.h"
#include "tests/support/test_files.h"

namespace kp::test {
namespace {

struct Report {
  const char* name;
  std::vector<std::string> replies;  // after the option number, up to the output choice
};

const std::vector<Report> kReports = {
    {"entire-ledger", {"1", ""}},
    {"one-account", {"2", "1000", ""}},
};

class LedytdGolden : public testing::Test {
 protected:
  void SetUp() override {
    // Fiscal year ending in December; the current period is February 2026.
    Chart january;
    january.header = ChartHeader::Make("Golden Hardware", 12);
    january.accounts = {Account("1000", "Cash in Bank", 500, 10500),
                        Account("4000", "Sales and service revenue 2026", -500, -10500)};
    SaveChart(dir / "CGD0126.GL1", january);
    Chart february;
    february.header = ChartHeader::Make("Golden Hardware", 12);
    // Rent goes to 6400, which the chart does not hold: the catch-all.
    february.accounts = {
        Account("1000", "Cash in Bank", 1234297.89, 1244797.89),
        Account("4000", "Sales and service revenue 2026", -1234587.89, -1245087.89),
        Account("6500", "Supplies", 40, 40), Account("9000", "Retained earnings", 0, 250)};
    SaveChart(dir / "CGD0226.GL1", february);
    WriteBytes(dir / "CGD0126.GL2",
               WriteTransactionFile(std::vector{Entry(
                   4, "Bank deposit", {{"1000", 500}, {"4000", -500}}, 0, "011526", "D001")}));
    WriteBytes(
        dir / "CGD0226.GL2",
        WriteTransactionFile(std::vector{
            Entry(1, "Office rent February", {{"1000", -250}, {"6400", 250}}, 1001, "020226",
                  "D001"),
            Entry(5, std::string("Accrue wages") + std::string(7, ' ') + '\0',
                  {{"1000", 1234567.89}, {"4000", -1234567.89}}, 78, "020826", "D001"),
            Entry(7, "Supplies voucher", {{"6500", 40}, {"1000", -40}}, 55, "021026", "D001"),
            Entry(2, "Cash sale", {{"1000", 20}, {"4000", -20}}, 0, "021426", "D001"),
            Entry(10, "Document number ten", {{"1000", 0}, {"4000", 0}}, 12, "022026", "D001"),
        }));
  }

  // The report as read, at `margin`, after the files are built.
  std::string Print(const Report& r, int margin) {
    ScriptedService kv(dir.path());
    kv.SetValue(kValReportMargin, std::to_string(margin));
    kv.SetValue(kValStatementDate, "02/28/26");
    kv.SetValue(kValPeriodSettings, "0226");
    kv.Reply("2").Reply("GD").Reply("Y").Reply("");
    kv.Reply("3");
    for (const std::string& reply : r.replies) kv.Reply(reply);
    kv.Escape().Reply("4");
    Ledytd program(kv);
    program.Run();
    std::string read = ReportsAsRead(kv, margin);
    EXPECT_EQ(read.find('\0'), std::string::npos) << "no raw control bytes";
    return read;
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    names.reserve(kReports.size());
    for (const Report& r : kReports) names.emplace_back(r.name);
    return names;
  }
  PrintAtMargin Printer() {
    return [this](std::size_t report, int margin) { return Print(kReports[report], margin); };
  }

  TempDir dir;
};

TEST_F(LedytdGolden, LedgersAtMarginsZeroAndTwo) {
  ExpectGoldenAtMarginsZeroAndTwo("tests/programs/ledytd/golden", Names(), Printer());
}

TEST_F(LedytdGolden, EveryMarginMovesTheWholeLineAndWrapsNone) {
  ExpectEveryMarginMovesTheWholeLine(Names(), Printer());
}

}  // namespace
}  // namespace kp::test
