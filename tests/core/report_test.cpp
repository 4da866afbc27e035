// The report printer's print positions and the text it lets through.
#include "core/report.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_service.h"

namespace kp {
namespace {

// "At column N" has N characters before it; a passed column goes on at the
// same column of the next line; a carriage return starts the count again.
TEST(ReportPrinterTest, ColumnsCountTheCharactersBeforeThem) {
  test::ScriptedService kv;
  ReportPrinter p(kv);
  p.Tab(0).Text("ab").Tab(4).Text("c").EndLine();
  p.Text("12345").Tab(3).Text("x").EndLine();
  p.Text("long\r").Tab(2).Text("y");
  EXPECT_EQ(kv.printed, "ab  c\r\n12345\r\n   x\r\nlong\r  y");
  EXPECT_EQ(PrintPosition(0), 1);
  EXPECT_EQ(PrintPosition(42), 43);
}

TEST(ReportTextTest, ControlBytesAndDelPrintAsBlanks) {
  using namespace std::string_literals;
  EXPECT_EQ(ReportText("Sale\0"s), "Sale ");
  EXPECT_EQ(ReportText("a\x1b[2Jb\r\n\t\x7f"s), "a [2Jb    ");
  EXPECT_EQ(ReportText("caf\x82 \xe1\xff"s), "caf\x82 \xe1\xff") << "CP437 letters and signs stay";
}

}  // namespace
}  // namespace kp
