// The account lookup list the ledger programs show when a typed account
// number is not in the chart: a window with the near matches around where
// the number would stand, paged with PageUp/PageDown and the arrow keys.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "core/service.h"
#include "ledger/chart.h"

namespace kp {

// Which chart records each listing shows. Records run from 2 to the last
// account; a record number below 2 continues from the end (the last record
// number is added), one above the last restarts at 2.
class AccountLookupPager {
 public:
  // lowerBound: the last record whose account is below the typed number, or
  // 1 when there is none (the binary search's final lower bound).
  AccountLookupPager(long lowerBound, long lastRecord);

  static constexpr int kFirstCount = 9;
  static constexpr int kForwardCount = 11;
  static constexpr int kBackwardCount = 12;
  static constexpr int kBackwardStep = 21;

  // Nine records from two before the lower bound.
  std::vector<long> First();
  // The next eleven.
  std::vector<long> Forward();
  // Back 21 from the next record due, then twelve.
  std::vector<long> Backward();

 private:
  std::vector<long> List(int count);
  long Wrap(long record) const;

  long next_;
  long last_;
};

inline constexpr std::string_view kLookupTitle = "General Ledger Account Lookup";

// Shows the list for `typed` (the 10-character number as looked up) over the
// chart's accounts and returns when the user closes it (F1, Esc or ENTER);
// Ctrl+C is the emergency stop (EmergencyStop).
// normalColours restores the program's colours after the window closes.
void ShowAccountLookup(ServiceClient& kv, const Chart& chart, std::string_view typed,
                       long lowerBound, const std::function<void()>& normalColours);

}  // namespace kp
