// Golden registers on a small client at margins 0 and 2, compared whole with
// the files in golden/: the audit trail, one account, the check register,
// the general journal and a special register. A voucher entry of code 5
// (its description flagged by a NUL) shows its number, never its raw bytes.
#include <gtest/gtest.h>

#include "tests/programs/ledreg/ledreg_fixture.h"
#include "tests/support/golden.h"

namespace kp::test {
namespace {

const std::string kDate = "063026";

struct Register {
  const char* name;
  std::vector<std::string> replies;  // menu choice first
};

class LedregGolden : public LedregFixture {
 protected:
  // The register's reports as read, at `margin`.
  std::string Print(const Register& r, int margin) {
    kv = LedregService(dir.path());
    kv.SetValue(kValReportMargin, std::to_string(margin));
    entries.clear();
    chart.accounts.clear();
    Sample();
    StartWith(r.replies.front());
    for (std::size_t i = 1; i < r.replies.size(); ++i) kv.Reply(r.replies[i]);
    kv.Reply("6");
    Run();
    return ReportsAsRead(kv, margin);
  }
  void Sample() {
    Cash("1000");
    Account("1000", "Cash in Bank", -30, 9970);
    Account("1200", "Accounts receivable", 0, 2500);
    Account("2100", "Accrued wages", -1150, -1150);
    Account("4000", "Sales", -320, -12320);
    Account("6010", "Salaries - store staff", 1150, 1150);
    Account("6400", "Office rent", 250, 3000);
    Account("6500", "Supplies", 40, 40);
    Account("9000", "Retained earnings", 60, -3190);
    Post(1, 1001, "Office rent June", kDate, {{"1000", -250}, {"6400", 250}});
    PostText(4, "D001", "Bank deposit", kDate, {{"1000", 300}, {"4000", -300}});
    PostText(2, "S001", "Cash sale", kDate, {{"1000", 20}, {"4000", -20}});
    Post(5, 78, std::string("Accrue wages") + std::string(7, ' ') + '\0', kDate,
         {{"6010", 1150}, {"2100", -1150}});
    Post(7, 55, "Supplies voucher", kDate, {{"6500", 40}, {"1000", -40}});
    Post(3, 2002, "Payroll advance", kDate, {{"9000", 60}, {"1000", -60}});
    Post(10, 12, "Document number ten", kDate, {{"9000", 0}, {"1000", 0}});
    WriteFiles();
  }
};

const std::vector<Register> kRegisters = {
    {"audit-trail", {"2", "1", "2"}},
    {"audit-trail-cash", {"2", "2", "1000", "2"}},
    {"check-register", {"3", "2"}},
    {"general-journal", {"4", "2"}},
    {"journal-entry-register", {"5", "5", "2"}},
};

TEST_F(LedregGolden, RegistersAtMarginsZeroAndTwo) {
  for (const Register& r : kRegisters) {
    for (int margin : {0, 2}) {
      SCOPED_TRACE(std::string(r.name) + " at margin " + std::to_string(margin));
      const std::string read = Print(r, margin);
      EXPECT_EQ(read.find('\x87'), std::string::npos) << "no raw reference bytes";
      ExpectGolden("tests/programs/ledreg/golden/" + std::string(r.name) + "-m" +
                       std::to_string(margin) + ".txt",
                   read);
    }
  }
}

// At every margin from 0 to 10 a register is the margin-0 one moved right
// as a whole: no text passed its column and wrapped.
TEST_F(LedregGolden, EveryMarginMovesTheWholeLineAndWrapsNone) {
  for (const Register& r : kRegisters) {
    const std::string base = Print(r, 0);
    for (int margin = 1; margin <= 10; ++margin) {
      SCOPED_TRACE(std::string(r.name) + " at margin " + std::to_string(margin));
      EXPECT_EQ(Print(r, margin), MovedByMargin(base, margin));
    }
  }
}

}  // namespace
}  // namespace kp::test
