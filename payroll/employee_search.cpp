/*
 * Searches records that must be in ascending number order, reading them only through numberOf; a
 * failed search's last probe then centres the near-match list.
 */
#include "payroll/employee_search.h"

#include "payroll/master_file.h"

namespace kp::payroll {

// With numbers 10, 20, 30, 40 in records 2 to 5, looking for 25 probes 3, 4, 3, 4 and ends with
// lastProbe 4.
EmployeeSearch FindEmployee(long count, int wanted, const NumberOf& numberOf) {
  EmployeeSearch s;
  long low = kFirstEmployeeRecord;
  long high = count;
  for (;;) {
    const long middle = low + (high - low) / 2;
    // With only the master record, count 1 gives middle 2, so nothing is read.
    if (middle < kFirstEmployeeRecord || middle > count) return s;
    s.lastProbe = middle;
    const int number = numberOf(middle);
    if (number == wanted) {
      s.found = middle;
      return s;
    }
    if (number > wanted) {
      if (middle == high) return s;
      high = middle;
    } else if (middle == low) {
      if (middle == high) return s;
      low = high;
    } else {
      if (high - low == 1) return s;
      low = middle;
    }
  }
}

NearMatches NearMatchesOf(const EmployeeSearch& s, long count) {
  if (count < kFirstEmployeeRecord) return {};
  const long probe = s.lastProbe == 0 ? kFirstEmployeeRecord : s.lastProbe;
  return {std::max(kFirstEmployeeRecord, probe - 3), std::min(count, probe + 3)};
}

long InsertionRecord(long count, int wanted, const NumberOf& numberOf) {
  // Binary search for the first record whose number is above the wanted one.
  long low = kFirstEmployeeRecord, high = count + 1;
  // For the same four records and 25 it probes 4, then 3, and returns 4.
  while (low < high) {
    const long middle = low + (high - low) / 2;
    if (numberOf(middle) > wanted) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

int NextFreeNumber(long count, const NumberOf& numberOf) {
  // Numbers out of range are passed over: 32000 last with 120 before it gives 121.
  for (long r = count; r >= kFirstEmployeeRecord; --r) {
    const int n = numberOf(r);
    if (n >= 1 && n < EmployeeRecord::kMaxNumber) return n + 1;
  }
  return 1;
}

}  // namespace kp::payroll
