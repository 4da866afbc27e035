#include <gtest/gtest.h>

#include "core/frame.h"
#include "tests/programs/fincus/fincus_fixture.h"
#include "tests/support/golden.h"

namespace kp::test {
namespace {

// The pages as one text, each page after a "--- page N ---" line.
std::string PagesText(const PagingService& kv) {
  std::string out;
  int n = 0;
  for (const std::vector<std::string>& page : kv.Pages()) {
    out += "--- page " + std::to_string(++n) + " ---\n";
    for (const std::string& line : page) out += line + "\n";
  }
  return out;
}

class PrintTest : public FincusTest {
 protected:
  PrintTest() {
    WriteChart({{"1010", 1, 500, 12000, "Cash in bank"},
                {"4010", 50, -3000, -36000, "Sales"},
                {"4020", 51, -1000, -9000, "Service revenue"},
                {"5010", 55, 1800, 20000, "Cost of goods sold"},
                {"6100", 64, 600, 7200, "Rent"}});
    // 1: description at 2, current amount at 32, its percentage at 48,
    // year to date at 56 and its percentage at 72. 2: year to date first.
    // 3: a percentage mask that is no mask.
    WriteFielding({Format(2, 32, "$$#####,###.##", 48, "###.#", 56, "$$#####,###.##", 72, "###.#"),
                   Format(0, 60, "#####,###.##", 0, "", 40, "#####,###.##", 0, ""),
                   Format(2, 32, "#####,###.##", 48, "xx", 0, "", 0, "")});
  }

  // Compute, then print all pages to the screen.
  void ComputeAndPrint(const std::string& allPages = "Y", const std::string& page = "") {
    ComputeReplies();
    kv.Reply("3").Reply(allPages);
    if (!page.empty()) kv.Reply(page);
    kv.Reply("1");  // the screen
    EndReplies();
    Run();
  }

  std::vector<CustomRecord> Statement() {
    CustomRecord heading = Line(1, 0, kLineHeading, "SUMMARY INCOME STATEMENT*", "", 80, 0, 'Y');
    heading.SetParameter(Field("For the period ended ^", 40) + Field("no title here", 40));
    return {heading,
            Line(1, 1, kLineText, "", "Revenue*", 0),
            Line(1, 2, kLineStatementRange, "Sales and service*", "50-54", 1, 100, '-'),
            Line(1, 3, kLineAccountRange, "Cost of sales*", "5000-5999", 1, 2),
            Line(1, 4, kLineUnderline, "", "", 1),
            Line(1, 5, kLineTotal1, "Gross profit", "", 1, 2, '-'),
            Line(1, 6, kLineAccount, "", "6100", 1, 2),
            Line(1, 7, kLineUnderline, "", "", 1, 0, 'G'),
            Line(1, 8, kLineTotal2, "Net income", "", 1, 2, '-'),
            Line(1, 10, kLineText, "", "Text at column 10*ignored", 10),
            Line(1, 12, kLineSpacing),
            Line(1, 13, kLinePointer, "Cash (year first)*", "2,1", 2),
            Line(1, 14, kLineStored, "Not a mask*", "", 3, 2),
            Line(2, 0, kLineHeading, "*", "CASH^", 60),
            Line(2, 1, kLineAccount, "", "1010", 1),
            Line(2, 3, kLineText, "", "End of page two*", 4),
            Line(3, 0, kLineHeading, "Too short*", "", 80),
            Line(3, 1, kLineText, "", "never printed*", 0)};
  }
};

TEST_F(PrintTest, GoldenPages) {
  WriteReport(Statement());
  ComputeAndPrint();
  ExpectGolden("tests/programs/fincus/golden/statement.txt", PagesText(kv));
  // One report holds the pages; the program ends each of them.
  EXPECT_EQ(kv.CallsOf(kChooseOutput).size(), 1u);
  EXPECT_EQ(kv.CallsOf(kChooseOutput)[0].n, 1);
  EXPECT_EQ(kv.CallsOf(kEndPrinting).size(), 2u);
  EXPECT_EQ(kv.CallsOf(kRestoreAfterReport).size(), 1u);
}

TEST_F(PrintTest, OnePageAndTheRedecisionAfterAnInvalidPage) {
  WriteReport(Statement());
  ComputeReplies();
  kv.Reply("3").Reply("N").Reply("2").Reply("1");
  // An invalid page is signalled; the reply text then decides again: one
  // that begins with "N" asks for the page again, any other prints all.
  kv.Reply("3").Reply("N").Reply("N7").Reply("1").Reply("1");
  kv.Reply("3").Reply("N").Reply("9").Reply("1");
  EndReplies();
  Run();
  EXPECT_EQ(kv.CallsOf(kSignalInvalidEntry).size(), 2u);
  const std::vector<std::vector<std::string>> pages = kv.Pages();
  ASSERT_EQ(pages.size(), 4u);
  const auto has = [&](std::size_t page, const std::string& text) {
    for (const std::string& line : pages[page]) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(0, "CASH03/31/88"));
  EXPECT_TRUE(has(1, "SUMMARY INCOME STATEMENT"));
  EXPECT_TRUE(has(2, "SUMMARY INCOME STATEMENT"));
  EXPECT_TRUE(has(3, "CASH03/31/88"));
}

TEST_F(PrintTest, F3HaltsAtOnce) {
  WriteReport(Statement());
  kv.stopReportAtLine = 6;
  ComputeAndPrint();
  EXPECT_EQ(kv.CallsOf(kLinePrinted).size(), 6u);
  EXPECT_EQ(kv.CallsOf(kEndPrinting).size(), 0u);  // the page in progress is not ended
  EXPECT_EQ(kv.CallsOf(kRestoreAfterReport).size(), 0u);
}

TEST_F(PrintTest, RowsAndTypesBeyondValue21AreNotPlaced) {
  kv.SetValue(kValCustomLineLimit, "12", 12);
  WriteReport({Line(1, 0, kLineHeading, "Head*", "", 80), Line(1, 2, kLineText, "", "two*"),
               Line(1, 4, kLineStored, "amount*", "", 1), Line(1, 9, kLineText, "", "nine*", 0),
               Line(1, 13, kLineStored, "not printed*", "", 1),
               Line(1, 14, kLineText, "", "fourteen*", 0),
               Line(1, 3, 16, "type 16 is skipped*", "", 1)});
  ComputeAndPrint();
  const std::vector<std::string> page = kv.Pages().at(0);
  // One title line and two blank lines; line N is preceded by N lines of
  // the body. Line 14 is beyond value 21: no row, and no amounts for 13.
  ASSERT_EQ(page.size(), 14u);
  EXPECT_EQ(page[0], std::string(38, ' ') + "Head");
  EXPECT_EQ(page[5], "two");
  EXPECT_EQ(page[7].substr(0, 8), "  amount");
  EXPECT_EQ(page[12], "nine");
  EXPECT_EQ(page[13], "fourteen");
}

TEST_F(PrintTest, AFormatTheFieldingFileLacksStopsBeforeAnythingPrints) {
  std::vector<CustomRecord> records = Statement();
  records[2].SetFormat(9);
  WriteReport(records);
  ComputeReplies();
  kv.Reply("3").Reply("Y").Reply("");
  EndReplies();
  Run();
  EXPECT_TRUE(kv.printed.empty());
  EXPECT_NE(kv.Shown().find("record 3 (page 1, line 2), names column format 9;"),
            std::string::npos);
}

TEST_F(PrintTest, WithoutAFieldingFileNothingPrintsAndNoEmptyFileIsLeft) {
  WriteReport(Statement());
  std::filesystem::remove(data / "FIELDING.GL5");
  ComputeReplies();
  kv.Reply("");  // the missing fielding file's message, at the client load
  kv.Reply("3").Reply("Y").Reply("");
  EndReplies();
  Run();
  EXPECT_TRUE(kv.printed.empty());
  EXPECT_NE(kv.Shown().find("FIELDING.GL5 holds 0. Nothing was printed."), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(data / "FIELDING.GL5"));
}

}  // namespace
}  // namespace kp::test
