/*
 * Builds chart accounts and posted entries in memory from plain literals, converting each to the
 * fixed-width fields that the fixture then writes to files.
 */
#include "tests/programs/ledytd/ledytd_fixture.h"

namespace kp::test {

ChartAccount Account(const char* number, const char* name, double change, double balance) {
  ChartAccount a;
  a.number = AccountNumber::From(number);
  a.name = FixedText<30>::From(name);
  a.lineField = FixedText<2>::From("10");
  a.periodChange = change;
  a.balance = balance;
  return a;
}

PostedEntry Entry(int code, std::string_view description,
                  const std::vector<std::pair<const char*, double>>& lines, float reference,
                  const char* date, const char* referenceText) {
  PostedEntry e;
  e.code = code;
  // Code and description decide which reference argument is used; the other is ignored. A code 1
  // check given 123 prints 123, while a code 5 entry given 0 prints JE12.
  e.reference = ReferenceIsNumber(code, description) ? ReferenceFromNumber(reference)
                                                     : ReferenceFromText(referenceText);
  e.description = FixedText<20>::From(description);
  e.date = FixedText<6>::From(date);
  for (const auto& [account, amount] : lines)
    e.lines.push_back({AccountNumber::From(account), amount});
  return e;
}

}  // namespace kp::test
