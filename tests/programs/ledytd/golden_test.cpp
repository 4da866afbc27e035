// Golden year-to-date ledgers on a small client at margins 0 and 2, compared
// whole with the files in golden/: the entire ledger and one account. The
// lines start at the margin and every amount sits at its column: at no
// margin from 0 to 10 does a text pass its column and wrap.
#include <gtest/gtest.h>

#include "ledger/chart.h"
#include "ledger/transactions.h"
#include "programs/ledytd/ledytd.h"
#include "tests/support/golden.h"
#include "tests/support/scripted_service.h"
#include "tests/support/test_files.h"

namespace kp::test {
namespace {

ChartAccount Account(const char* number, const char* name, double change, double balance) {
  ChartAccount a;
  a.number = AccountNumber::From(number);
  a.name = FixedText<30>::From(name);
  a.lineField = FixedText<2>::From("10");
  a.periodChange = change;
  a.balance = balance;
  return a;
}

PostedEntry Entry(int code, const std::string& description, const char* date, float number,
                  const std::vector<std::pair<const char*, double>>& lines) {
  PostedEntry e;
  e.code = code;
  e.reference = ReferenceIsNumber(code, description) ? ReferenceFromNumber(number) : ReferenceFromText("D001");
  e.description = FixedText<20>::From(description);
  e.date = FixedText<6>::From(date);
  for (const auto& [account, amount] : lines) e.lines.push_back({AccountNumber::From(account), amount});
  return e;
}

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
    february.accounts = {Account("1000", "Cash in Bank", 1234297.89, 1244797.89),
                         Account("4000", "Sales and service revenue 2026", -1234587.89, -1245087.89),
                         Account("6500", "Supplies", 40, 40), Account("9000", "Retained earnings", 0, 250)};
    SaveChart(dir / "CGD0226.GL1", february);
    WriteBytes(dir / "CGD0126.GL2",
               WriteTransactionFile(std::vector{Entry(4, "Bank deposit", "011526", 0, {{"1000", 500}, {"4000", -500}})}));
    WriteBytes(dir / "CGD0226.GL2",
               WriteTransactionFile(std::vector{
                   Entry(1, "Office rent February", "020226", 1001, {{"1000", -250}, {"6400", 250}}),
                   Entry(5, std::string("Accrue wages") + std::string(7, ' ') + '\0', "020826", 78,
                         {{"1000", 1234567.89}, {"4000", -1234567.89}}),
                   Entry(7, "Supplies voucher", "021026", 55, {{"6500", 40}, {"1000", -40}}),
                   Entry(2, "Cash sale", "021426", 0, {{"1000", 20}, {"4000", -20}}),
                   Entry(10, "Document number ten", "022026", 12, {{"1000", 0}, {"4000", 0}}),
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
    return ReportsAsRead(kv, margin);
  }

  TempDir dir;
};

TEST_F(LedytdGolden, LedgersAtMarginsZeroAndTwo) {
  for (const Report& r : kReports) {
    for (int margin : {0, 2}) {
      SCOPED_TRACE(std::string(r.name) + " at margin " + std::to_string(margin));
      const std::string read = Print(r, margin);
      EXPECT_EQ(read.find('\0'), std::string::npos) << "no raw control bytes";
      ExpectGolden("tests/programs/ledytd/golden/" + std::string(r.name) + "-m" + std::to_string(margin) + ".txt",
                   read);
    }
  }
}

// At every margin from 0 to 10 the ledger is the margin-0 one moved right
// as a whole.
TEST_F(LedytdGolden, EveryMarginMovesTheWholeLineAndWrapsNone) {
  for (const Report& r : kReports) {
    const std::string base = Print(r, 0);
    for (int margin = 1; margin <= 10; ++margin) {
      SCOPED_TRACE(std::string(r.name) + " at margin " + std::to_string(margin));
      EXPECT_EQ(Print(r, margin), MovedByMargin(base, margin));
    }
  }
}

}  // namespace
}  // namespace kp::test
