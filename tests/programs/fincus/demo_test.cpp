// FINCUS on the demo client as ./kp setup leaves it: the ledger posted from
// its journal, the custom report written from its definition; and glcustom,
// the definition tool, as a user runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "ledger/custom_text.h"
#include "ledger/journal.h"
#include "tests/programs/fincus/fincus_fixture.h"
#include "tests/support/golden.h"

namespace kp::test {
namespace {

// Builds the demo client's files in a temporary folder from the journal and the report definition,
// then checks FINCUS and glcustom against them. The FINCUS test answers the prompts by script,
// reads the report file back and compares its amounts with sums taken straight from the chart, so
// both sides rest on the same posted ledger. The glcustom test runs the built program as a child
// process and judges it by its exit status, its output and the files it leaves.
const std::filesystem::path kDemoDir = std::filesystem::path(KP_SOURCE_DIR) / "data" / "demo";
const std::filesystem::path kGlcustom = std::filesystem::path(KP_PROGRAM_DIR) / "glcustom";

class DemoTest : public FincusTest {
 protected:
  void SetUp() override {
    const JournalParse parse = ParseJournalFile(kDemoDir / "demo.journal");
    ASSERT_TRUE(parse.ok());
    WriteLedgerFiles(PostJournal(parse.journal, {2026, 6}), "DM", data);
    std::vector<TextError> errors, warnings;
    const CustomDefinition def =
        ParseCustomText(ReadText(kDemoDir / "custom-report.txt"), errors, warnings);
    // A fatal assertion returns from SetUp, so the dereferences of def.report and def.fielding
    // below are not reached when the text failed to parse.
    ASSERT_TRUE(errors.empty() && warnings.empty());
    WriteBytes(data / "CDM.GL5", EncodeCustomReport(*def.report));
    WriteBytes(data / "FIELDING.GL5", EncodeFieldingFile(*def.fielding));
    // Date and period must name the month posted above, {2026, 6}; the chart read back below is
    // CDM0626.GL1 for the same reason.
    kv.SetValue(kValStatementDate, "06/30/26");
    kv.SetValue(kValPeriodSettings, "0626");
    chart = ReadChart(ReadBytes(data / "CDM0626.GL1")).chart;
  }

  // Year-to-date balance of the chart's accounts on statement lines low..high.
  double Lines(int low, int high) const {
    double s = 0;
    for (const ChartAccount& a : chart.accounts) {
      if (a.Line() >= low && a.Line() <= high) s += a.balance;
    }
    return s;
  }

  Chart chart;
};

TEST_F(DemoTest, ComputesAndPrintsBothPages) {
  // Replies are taken in the order of the prompts: compute, client, no bypass, no input amounts;
  // then print, all pages, to the screen.
  kv.Reply("2").Reply("DM").Reply("").Reply("N");
  kv.Reply("3").Reply("Y").Reply("1");
  EndReplies();
  Run();
  const CustomReport report = ReadCustomReport(ReadBytes(data / "CDM.GL5"));
  // Searches one page's records, both ends included. A missing line is recorded as a failure and
  // gives 0, so the remaining checks still run.
  const auto ytdOf = [&](int page, int line) {
    for (long i = report.First(page); i <= report.Last(page); ++i) {
      if (report.Record(i).line() == line) return report.Record(i).ytdAmount();
    }
    ADD_FAILURE() << "no line " << line << " on page " << page;
    return 0.0;
  };
  // Sums keep the chart's own sign, because the report file is expected to store amounts
  // unflipped.
  const double netSales = Lines(50, 54);
  const double netIncome = Lines(50, 99);
  EXPECT_NEAR(ytdOf(1, 6), netSales, 0.005);
  EXPECT_NEAR(ytdOf(1, 10), netSales + Lines(55, 59), 0.005);
  EXPECT_NEAR(ytdOf(1, 25), netIncome, 0.005);
  EXPECT_NEAR(ytdOf(2, 19), Lines(1, 9) + Lines(30, 37), 0.005);  // working capital
  // Compared exactly, unlike the sums above, which may differ by rounding of less than half a
  // cent.
  EXPECT_EQ(ytdOf(2, 21), ytdOf(1, 25));                          // the pointer to net income
  ASSERT_EQ(kv.Pages().size(), 2u);
  std::string text;
  for (const auto& page : kv.Pages()) {
    text += "--- page ---\n";
    for (const std::string& line : page) text += line + "\n";
  }
  ExpectGolden("tests/programs/fincus/golden/demo.txt", text);
}

std::string Shell(const std::string& command, int& status) {
  const std::string out = command + " 2>&1";
  std::string text;
  FILE* pipe = ::popen(out.c_str(), "r");
  if (pipe == nullptr) return text;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
  // This is the wait status from pclose, not the exit code; a caller that wants the code must use
  // WEXITSTATUS.
  status = ::pclose(pipe);
  return text;
}

TEST(Glcustom, WritesReadsBackAndRefusesADefinitionWithErrors) {
  TempDir dir;
  int status = 0;
  const std::string def = (kDemoDir / "custom-report.txt").string();
  Shell(kGlcustom.string() + " write " + def + " --to " + dir.path().string(), status);
  ASSERT_EQ(status, 0);
  const std::string text =
      Shell(kGlcustom.string() + " read --from " + dir.path().string() + " --client DM", status);
  EXPECT_EQ(status, 0);
  // The round trip must match byte for byte, so the demo definition has to stay in exactly the
  // form glcustom prints.
  EXPECT_EQ(text, ReadText(def));

  // One error: FILE:LINE: message, exit status 1, nothing written.
  TempDir empty;
  std::string bad = ReadText(def);
  bad.replace(bad.find("base 100"), 8, "base 300");
  const std::filesystem::path badPath = empty.path() / "bad.txt";
  WriteText(badPath, bad);
  const std::string errors = Shell(
      kGlcustom.string() + " write " + badPath.string() + " --to " + empty.path().string(), status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(errors.find(badPath.string() +
                        ":16: the percentage base must be a whole number from 0 to 255"),
            std::string::npos)
      << errors;
  // The folder already holds bad.txt, so the two output files are looked for by name.
  EXPECT_FALSE(std::filesystem::exists(empty.path() / "CDM.GL5"));
  EXPECT_FALSE(std::filesystem::exists(empty.path() / "FIELDING.GL5"));
}

}  // namespace
}  // namespace kp::test
