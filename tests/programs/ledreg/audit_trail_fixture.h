// The audit trail's fixture: a sample chart and period with an entry of
// every printed form, and the lines the report prints for them.
#pragma once

#include <string>

#include "tests/programs/ledreg/ledreg_fixture.h"

namespace kp::test {

inline const std::string kDate = "033188";
inline const std::string kDay = "03/31/88";

inline std::string Acct(const std::string& number, const std::string& name) {
  return "A/C #" + Field(number, 10) + " - " + Field(name, 30);
}
inline std::string Begin(double amount) {
  return Expect().Text("********** Beginning Balance").At(59).Amount(amount).Text(" **");
}
inline std::string Totals(double entries, double balance, const char* mark) {
  return Expect()
      .Text("********** Tot.Entries/Ending Bal.")
      .At(42)
      .Amount(entries)
      .At(59)
      .Amount(balance)
      .Text(mark);
}
inline std::string Tail(const std::string& head, double amount, bool all = true) {
  Expect e;
  e.Text(head).At(42).Amount(amount);
  if (all) {
    e.At(75).Text(" *");
  } else {
    e.Text(" ");
  }
  return e;
}

class AuditTrail : public LedregFixture {
 protected:
  // A chart with a cash account, accounts with and without lines, and one
  // entry of every printed form.
  void Sample() {
    Cash("1000");
    Account("1000", "Cash in Bank", 150, 1150);
    Account("4000", "Sales", -302.05, -1302.05);  // off by exactly 0.05: still reconciled
    Account("4500", "Other Income", 0.06, 0.06);  // no lines, off by 0.06
    Account("5000", "Miscellaneous", 36.5, 36.5);
    Account("6000", "Rent", 100, 600);
    Account("6100", "Wages", 50.06, 250.06);
    Account("9000", "Retained Earnings", -34.5, -734.57);
    Post(1, 101, "Rent check", kDate, {{"1000", -100}, {"6000", 100}});
    Post(3, 102, "Payroll", kDate, {{"1000", -50}, {"6100", 50}});
    PostText(4, "D001", "Deposit", kDate, {{"1000", 300}, {"4000", -300}});
    Post(12, 9, "Misc twelve", kDate, {{"5000", 12.5}, {"9000", -12.5}});
    Post(10, 77, "Document number ten", kDate, {{"5000", 10}, {"9000", -10}});
    Post(7, 55, "Supplies", kDate, {{"5000", 7}, {"9000", -7}});
    Post(2, 88, std::string("Sale") + '\0', kDate, {{"5000", 2}, {"4000", -2}});
    PostText(5, "J001", "Adjust", kDate, {{"5000", 5}, {"9000", -5}});
    WriteFiles();
  }
  std::string Head(const std::string& code, const std::string& middle,
                   const std::string& description) {
    // A NUL flagging a voucher description prints as a blank.
    return kDay + " " + code + " " + middle + ReportText(Field(description, 20));
  }
};

}  // namespace kp::test
