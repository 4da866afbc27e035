#include "payroll/employee_search.h"

#include <gtest/gtest.h>

#include <vector>

namespace kp::payroll {
namespace {

// A master file as numbers: numbers[0] is record 2.
struct SmallFile {
  std::vector<int> numbers;
  long count() const { return static_cast<long>(numbers.size()) + 1; }
  NumberOf numberOf() const {
    return [this](long r) { return numbers.at(static_cast<std::size_t>(r - 2)); };
  }
};

TEST(FindEmployee, FindsEveryNumberOnFileAndNoOtherInEveryFileUpToTwelveEmployees) {
  for (int size = 0; size <= 12; ++size) {
    SmallFile f;
    for (int i = 0; i < size; ++i) f.numbers.push_back(3 * i + 5);  // 5, 8, 11, ...
    for (int wanted = 0; wanted <= 3 * size + 7; ++wanted) {
      const EmployeeSearch s = FindEmployee(f.count(), wanted, f.numberOf());
      const bool onFile = wanted >= 5 && (wanted - 5) % 3 == 0 && (wanted - 5) / 3 < size;
      ASSERT_EQ(bool(s), onFile) << size << " " << wanted;
      if (onFile) {
        EXPECT_EQ(s.found, (wanted - 5) / 3 + 2) << size << " " << wanted;
      }
    }
  }
}

TEST(FindEmployee, NearMatchesSurroundWhereTheNumberWouldStand) {
  struct Case {
    std::vector<int> numbers;
    int wanted;
    long first, last;
  };
  const Case cases[] = {
      {{}, 7, 0, -1},    // only the master record
      {{10}, 3, 2, 2},   // before the only one
      {{10}, 30, 2, 2},  // after it
      {{10, 20, 30, 40, 50, 60, 70, 80, 90},
       1,
       2,
       5},  // before the first: the list starts at record 2
      {{10, 20, 30, 40, 50, 60, 70, 80, 90}, 99, 7, 10},  // after the last: it ends at the count
  };
  for (const Case& c : cases) {
    SmallFile f{c.numbers};
    const EmployeeSearch s = FindEmployee(f.count(), c.wanted, f.numberOf());
    EXPECT_FALSE(s);
    const NearMatches near = NearMatchesOf(s, f.count());
    EXPECT_EQ(near.first, c.first) << c.wanted;
    EXPECT_EQ(near.last, c.last) << c.wanted;
  }
  // In the middle: the neighbours on both sides are always in the list.
  SmallFile f;
  for (int i = 1; i <= 40; ++i) f.numbers.push_back(10 * i);
  for (int wanted = 15; wanted < 400; wanted += 10) {
    const EmployeeSearch s = FindEmployee(f.count(), wanted, f.numberOf());
    const NearMatches near = NearMatchesOf(s, f.count());
    const long below = wanted / 10 + 1;  // record of the number just below
    EXPECT_LE(near.first, below) << wanted;
    EXPECT_GE(near.last, below + 1) << wanted;
    EXPECT_LE(near.last - near.first, 6) << wanted;
  }
}

TEST(InsertionRecord, NewNumbersGoInNumberOrder) {
  SmallFile f{{10, 20, 30}};
  EXPECT_EQ(InsertionRecord(f.count(), 5, f.numberOf()), 2);
  EXPECT_EQ(InsertionRecord(f.count(), 15, f.numberOf()), 3);
  EXPECT_EQ(InsertionRecord(f.count(), 35, f.numberOf()), 5);
  SmallFile empty;
  EXPECT_EQ(InsertionRecord(empty.count(), 1, empty.numberOf()), 2);
}

TEST(NextFreeNumber, TheLastUsableNumberFromTheEndPlusOne) {
  struct Case {
    std::vector<int> numbers;
    int next;
  };
  const Case cases[] = {
      {{}, 1},  // only the master record
      {{4, 9}, 10},    {{4, 31999}, 32000},
      {{4, 32000}, 5},  // 32000 has no successor: the one before it counts
      {{4, 0}, 5},      // a record without a number is skipped
      {{0}, 1},
  };
  for (const Case& c : cases) {
    SmallFile f{c.numbers};
    EXPECT_EQ(NextFreeNumber(f.count(), f.numberOf()), c.next);
  }
}

}  // namespace
}  // namespace kp::payroll
