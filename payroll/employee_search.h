// Finding an employee in the master file: the binary search on employee
// number over records 2 to the record count, the near-match list shown when
// a number is not on file, where a new number goes, and the next free number.
//
// numberOf(record) gives the employee number of a master-file record; the
// search calls it once per probe, in probe order, so it may read the file.
#pragma once

#include <algorithm>
#include <functional>

namespace kp::payroll {

inline constexpr long kFirstEmployeeRecord = 2;

struct EmployeeSearch {
  long found = 0;      // record of the employee; 0 when not on file
  long lastProbe = 0;  // the record read last; 0 when nothing was read
  explicit operator bool() const { return found != 0; }
};

using NumberOf = std::function<int(long record)>;

// low = 2, high = count; middle = low + (high - low) / 2. Equal: found.
// Above the wanted number: not on file when middle = high, else high =
// middle. Below: when middle = low, high is tested next (not on file when
// middle is already high); else not on file when high - low = 1, else low =
// middle.
EmployeeSearch FindEmployee(long count, int wanted, const NumberOf& numberOf);

// The near-match list: three records either side of the last probe, kept
// within 2 and the record count. first > last when there are no employees.
struct NearMatches {
  long first = 0;
  long last = -1;
};
NearMatches NearMatchesOf(const EmployeeSearch& s, long count);

// Where a number not on file goes: the record it takes, pushing that record
// and those behind it one further (count + 1 to append).
long InsertionRecord(long count, int wanted, const NumberOf& numberOf);

// The last record from the end whose number is 1 to 31999, plus 1; 1 when
// there is none.
int NextFreeNumber(long count, const NumberOf& numberOf);

}  // namespace kp::payroll
