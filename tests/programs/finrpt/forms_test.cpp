/*
 * Checks the statement helpers and the layout file checks directly, without a client or a scripted
 * run. The helpers go through tables of inputs and expected results, and a failure prints the
 * input of its case. The damage checks spoil copies of the default grouping and compare the text
 * returned, which is empty for a usable file.
 */
#include "programs/finrpt/statement_forms.h"

#include <gtest/gtest.h>

#include "ledger/statement_lines.h"
#include "tests/programs/finrpt/finrpt_fixture.h"

namespace kp {
namespace {

// The day given does not matter: 01/15/00 and 01/31/88 both go back to a December 31. Year 00
// steps back to 99 and counts as a leap year, hence 02/29/00.
TEST(PriorMonthEnd, StepsBackAMonthWithLeapFebruaries) {
  struct Case {
    const char* date;
    const char* prior;
  };
  for (const Case c :
       {Case{"01/31/88", "12/31/87"}, Case{"03/31/88", "02/29/88"}, Case{"03/31/87", "02/28/87"},
        Case{"01/15/00", "12/31/99"}, Case{"03/01/00", "02/29/00"}, Case{"12/31/88", "11/30/88"},
        Case{"05/31/91", "04/30/91"}}) {
    EXPECT_EQ(PriorMonthEnd(c.date), c.prior) << c.date;
  }
}

// A blank in the mask accepts any character. "1 3" keeps 1032 and 1932 but refuses 1042 at its
// third position and 2030 at its first. Letters are case-sensitive.
TEST(DepartmentMask, DigitsAndLettersMustMatchTheirPosition) {
  struct Case {
    const char* mask;
    const char* account;
    bool keeps;
  };
  for (const Case c : {Case{"1 3", "1032      ", true}, Case{"1 3", "1932      ", true},
                       Case{"1 3", "1042      ", false}, Case{"1 3", "2030      ", false},
                       Case{"", "9999      ", true}, Case{"{~3", "AB3       ", true},
                       Case{"?", "A         ", false}, Case{"!", "A         ", true},
                       Case{"A", "a100      ", false}, Case{"   1", "1001      ", true},
                       Case{"          5", "1234567890", false}}) {
    EXPECT_EQ(MaskMatches(c.mask, c.account), c.keeps) << '"' << c.mask << "\" on " << c.account;
  }
}

TEST(PercentageColumns, BracketsNegativesAndShiftsAfterANegativeCurrentAmount) {
  struct Case {
    double current;
    double ytd;
    bool currentNegative;
    const char* text;
  };
  // Brackets replace the minus sign within the same six characters. 12345 does not fit, so % marks
  // it and the text grows.
  for (const Case c :
       {Case{100, 100, false, " 100.0 100.0"}, Case{-57.142857, -55, false, "<57.1><55.0>"},
        Case{0, 0, false, "   0.0   0.0"}, Case{12.5, -3, true, "  12.5< 3.0>"},
        Case{12345, 5.04, false, "%12345.0   5.0"}}) {
    EXPECT_EQ(PercentageColumns(c.current, c.ytd, c.currentNegative), c.text)
        << c.current << " " << c.ytd;
  }
  // A base of less than half a cent counts as zero and gives 0 instead of 1250000.
  EXPECT_EQ(Percentage(50, 0.004), 0);
  EXPECT_DOUBLE_EQ(Percentage(-300, -1200), 25);
}

TEST(GroupingFileDamage, NamesWhatMakesTheFileUnusable) {
  const std::vector<std::uint8_t> good = EncodeGrouping(test::DefaultGrouping());
  EXPECT_EQ(GroupingFileDamage(good), "");
  EXPECT_EQ(GroupingFileDamage({}), "");

  std::vector<std::uint8_t> cut(good.begin(), good.begin() + 4150);
  EXPECT_EQ(GroupingFileDamage(cut), "its length is not a whole number of 100-byte records");
  std::vector<std::uint8_t> short40(good.begin(), good.begin() + 4000);
  EXPECT_EQ(GroupingFileDamage(short40), "it holds 40 records where 41 are needed");
  std::vector<std::uint8_t> garbage = good;
  // Records are 100 bytes long and counted from 1, so byte 200 opens record 3.
  garbage[200] = 'x';
  EXPECT_EQ(GroupingFileDamage(garbage), "record 3 is not a group record");

  GroupingFile disordered = test::DefaultGrouping();
  disordered.groups[1].endLine = 10;
  EXPECT_EQ(GroupingFileDamage(EncodeGrouping(disordered)),
            "its groups' end lines are not in ascending order");
  GroupingFile noBalanceSheet = test::DefaultGrouping();
  for (int i = 0; i < kGroupRecords; ++i)
    noBalanceSheet.groups[static_cast<std::size_t>(i)].typeDigit = ' ';
  EXPECT_EQ(GroupingFileDamage(EncodeGrouping(noBalanceSheet)), "it holds no balance-sheet groups");

  // For the refused length the test asks for some message and leaves its wording open.
  EXPECT_EQ(StatementLineFileDamage(std::vector<std::uint8_t>(64, ' ')), "");
  EXPECT_NE(StatementLineFileDamage(std::vector<std::uint8_t>(70, ' ')), "");
}

}  // namespace
}  // namespace kp
