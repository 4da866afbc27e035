#include "programs/ledexp/ledexp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "ledger/chart.h"
#include "programs/ledexp/export_file.h"
#include "tests/support/faulty_files.h"
#include "tests/support/scripted_service.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

using test::ReadText;
using test::ScriptedService;
using test::TempDir;
using test::WriteText;

// --- the file forms ----------------------------------------------------------

TEST(ExportLabel, LotusPadsOneEmptyCellPerNineCharactersFromTen) {
  struct Case {
    std::size_t length;
    int cells;
  };
  for (const Case c :
       {Case{1, 0}, Case{9, 0}, Case{10, 1}, Case{17, 1}, Case{18, 2}, Case{30, 3}, Case{38, 4}}) {
    const std::string text(c.length, 'a');
    std::string expected = "\"" + text + "\"";
    for (int i = 0; i < c.cells; ++i) expected += ",\"\"";
    expected += ",";
    EXPECT_EQ(ExportLabel(text, true), expected) << c.length;
    EXPECT_EQ(ExportLabel(text, false), text) << c.length;
  }
}

TEST(ExportNumber, RoundsToCentsInThePlainNumberForm) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case c :
       {Case{1234.50, " 1234.5"}, Case{100, " 100"}, Case{-0.25, "-.25"}, Case{0, " 0"},
        Case{-0.5, "-.5"}, Case{0.125, " .13"}, Case{-0.001, " 0"}, Case{2.675, " 2.68"},
        Case{1.004900000000001, " 1.01"}, Case{-99999999.995, "-100000000"}}) {
    EXPECT_EQ(ExportNumber(c.value), c.text) << c.value;
  }
}

TEST(ExportRecords, EndMarkThenSpacesToTheEndOfItsRecord) {
  struct Case {
    std::size_t textLength;
    std::size_t fileLength;
  };
  for (const Case c :
       {Case{0, 128}, Case{126, 128}, Case{127, 128}, Case{128, 256}, Case{200, 256}}) {
    const std::string bytes = ExportRecords(std::string(c.textLength, 'x'));
    ASSERT_EQ(bytes.size(), c.fileLength) << c.textLength;
    EXPECT_EQ(bytes[c.textLength], kExportEndMark) << c.textLength;
    EXPECT_EQ(bytes.find_first_not_of(' ', c.textLength + 1), std::string::npos) << c.textLength;
  }
}

TEST(CheckExportName, DosNamesOnlyAndNeverAPath) {
  struct Case {
    const char* typed;
    ExportName::Kind kind;
    const char* name;
  };
  for (const Case c :
       {Case{"report", ExportName::kName, "REPORT"},
        Case{"REPORT.PRN", ExportName::kName, "REPORT.PRN"},
        Case{"A_1-$", ExportName::kName, "A_1-$"},
        Case{"ABCDEFGH.TXT", ExportName::kName, "ABCDEFGH.TXT"},
        Case{"ABCDEFGHI", ExportName::kTooLong, ""}, Case{"ABC.DEFG", ExportName::kTooLong, ""},
        Case{"../X", ExportName::kInvalid, ""}, Case{"..", ExportName::kInvalid, ""},
        Case{"A/B", ExportName::kInvalid, ""}, Case{"A\\B", ExportName::kInvalid, ""},
        Case{".PRN", ExportName::kInvalid, ""}, Case{"A.B.C", ExportName::kInvalid, ""},
        Case{"A.", ExportName::kInvalid, ""}, Case{"A B", ExportName::kInvalid, ""},
        Case{"A^B", ExportName::kInvalid, ""}, Case{"~/X", ExportName::kInvalid, ""},
        // The kinds of the suite's own files: never written over by an export.
        Case{"CAB0388.GL1", ExportName::kDataFile, ""},
        Case{"cab0388.gl2", ExportName::kDataFile, ""},
        Case{"FIELDING.GL5", ExportName::kDataFile, ""}, Case{"CAB.AA1", ExportName::kDataFile, ""},
        Case{"CAB88.PR1", ExportName::kDataFile, ""}, Case{"CABGL.LCK", ExportName::kDataFile, ""},
        Case{"CLN.GL3", ExportName::kDataFile, ""}, Case{"CAB.PR0", ExportName::kDataFile, ""}}) {
    const ExportName n = CheckExportName(c.typed);
    EXPECT_EQ(n.kind, c.kind) << c.typed;
    if (c.kind == ExportName::kName) {
      EXPECT_EQ(n.name, c.name) << c.typed;
    }
  }
}

// --- the program ---------------------------------------------------------------

ChartAccount Account(const char* number, const char* name, const char* line, double change,
                     double balance) {
  ChartAccount a;
  a.number = AccountNumber::From(number);
  a.name = FixedText<30>::From(name);
  a.lineField = FixedText<2>::From(line);
  a.periodChange = change;
  a.balance = balance;
  return a;
}

class LedexpTest : public testing::Test {
 protected:
  void SetUp() override {
    Chart chart;
    chart.header = ChartHeader::Make("Test Company", 12);
    chart.header.firstIncomeLineField = FixedText<2>::From("40");
    chart.accounts = {Account("1010", "Cash in Bank", "10", 100, 1234.50),
                      Account("3900", "Retained Earnings", "39", 0, -1000),
                      Account("4000", "Sales", "40", -0.5, -234.5),
                      Account("5000", "Misc", "  ", 0, 0)};
    SaveChart(dir / "CAB0388.GL1", chart);
  }

  // Runs the export with these answers to the questions and the file form
  // (the last question; empty keeps the .PRN), then leaves.
  int Export(const std::vector<std::string>& answers, const std::string& form = "") {
    service.Reply("2").Reply("AB");
    for (const std::string& a : answers) service.Reply(a);
    service.Reply(form);
    service.Reply("");  // the final message
    service.Reply("3");
    Ledexp program(service);
    return program.Run();
  }

  // The questions asked, in order, as printed on the screen.
  std::vector<std::string> Questions() const {
    const std::string& screen = service.screen;
    std::vector<std::string> out;
    for (std::size_t from = 0, end; (end = screen.find(" ?", from)) != std::string::npos;
         from = end + 2) {
      std::size_t start = std::string::npos;
      for (const char* opening : {"Do you", "What is", "Is this"}) {
        const std::size_t at = screen.rfind(opening, end);
        if (at != std::string::npos && at >= from && (start == std::string::npos || at > start))
          start = at;
      }
      if (start != std::string::npos) out.push_back(screen.substr(start, end + 2 - start));
    }
    return out;
  }

  TempDir dir;
  ScriptedService service{dir.path()};
};

TEST_F(LedexpTest, AllDefaultsWriteTheLotusFileWithHeadingAndIncomeAccounts) {
  EXPECT_EQ(Export({"Y", "Y", "Y", "Y", "Y", "Y", "Y"}), 0);
  // 28, 38 and 31 characters: three, four and three empty cells.
  const std::string lines =
      "\"                Test Company\",\"\",\"\",\"\",\r\n"
      "\"                Trial Balance Accounts\",\"\",\"\",\"\",\"\",\r\n"
      "\"                 As of 03/31/88\",\"\",\"\",\"\",\r\n"
      "\r\n"
      "\"4000      \",\"\",,\"Sales                         \",\"\",\"\",\"\",-234.5\r\n";
  const std::string text = ReadText(dir / "C0388AB.PRN");
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(text.substr(0, lines.size()), lines);
  EXPECT_EQ(text[lines.size()], '\x1a');
  EXPECT_EQ(text.find_first_not_of(' ', lines.size() + 1), std::string::npos);
  EXPECT_NE(service.Shown().find("... file data saved under the name|" +
                                 (dir / "C0388AB.PRN").string() +
                                 "|Now ready to return to the Menu."),
            std::string::npos);
}

TEST_F(LedexpTest, LotusLineOfAllAccountsWithoutHeading) {
  Export({"N", "Y", "Y", "Y", "Y", "Y", "N"});
  const std::string text = ReadText(dir / "C0388AB.PRN");
  EXPECT_EQ(text.substr(0, text.find("\r\n") + 2),
            "\"1010      \",\"\",,\"Cash in Bank                  \",\"\",\"\",\"\", 1234.5\r\n");
  // Line 39 and blank line digits are sent too, no heading before the first.
  EXPECT_NE(text.find("\"3900      \""), std::string::npos);
  EXPECT_NE(
      text.find("\"5000      \",\"\",,\"Misc                          \",\"\",\"\",\"\", 0\r\n"),
      std::string::npos);
}

TEST_F(LedexpTest, AllNoWritesAmountsOnlyWithCarriageReturns) {
  Export({"N", "N", "Y", "N", "N", "N"});
  // No Lotus: the default name gets no extension; period changes.
  EXPECT_FALSE(std::filesystem::exists(dir / "C0388AB.PRN"));
  const std::string text = ReadText(dir / "C0388AB");
  EXPECT_EQ(text.substr(0, text.find('\x1a')), " 100\r 0\r-.5\r 0\r");
  EXPECT_EQ(text.size(), 128u);
  // Without numbers and names the heading question is not asked (the
  // seventh is the file's form).
  EXPECT_EQ(Questions().size(), 7u);
}

TEST_F(LedexpTest, PlainLinesKeepTheFieldsAsTheyStand) {
  Export({"Y", "Y", "Y", "N", "Y", "Y", "N"});
  const std::string text = ReadText(dir / "C0388AB");
  EXPECT_EQ(text.substr(0, text.find('\x1a')),
            "4000      ,Sales                         -234.5\r\n");
}

TEST_F(LedexpTest, AtGoesBackAndDropsATypedNameWhenGoingBackPastTheNameQuestion) {
  Export({"@",            // row 10 asks itself again
          "Y", "Y", "N",  // rows 10, 11, 12
          "@",            // row 13 back to 12
          "N", "REPORT",  // rows 12, 13
          "@",            // row 14 back to 12, which shows the typed name
          "@",            // row 12 back to 11
          "Y",            // row 11: the default name again
          "Y", "Y", "Y", "Y", "Y"});
  const std::vector<std::string> q = Questions();
  const std::vector<std::string> names = [&] {
    std::vector<std::string> n;
    for (const std::string& s : q) {
      if (s.find("default file name") != std::string::npos) n.push_back(s);
    }
    return n;
  }();
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "Do you want to use the default file name (C0388AB.PRN) ?");
  EXPECT_EQ(names[2], "Do you want to use the default file name (REPORT.PRN) ?");
  EXPECT_EQ(names[3], "Do you want to use the default file name (C0388AB.PRN) ?");
  EXPECT_EQ(q[0], q[1]);  // the first question asked again
  EXPECT_TRUE(std::filesystem::exists(dir / "C0388AB.PRN"));
  EXPECT_FALSE(std::filesystem::exists(dir / "REPORT.PRN"));
}

TEST_F(LedexpTest, TypedNamesForLotus) {
  struct Case {
    std::vector<std::string> nameAnswers;  // from the row 12 answer on
    const char* file;
    int invalid;
  };
  const Case cases[] = {
      {{"N", "report", "Y"}, "REPORT.PRN", 0},
      {{"N", "REPORT.PRN", "Y"}, "REPORT.PRN", 0},
      // Refused for Lotus: asked again from the default-name question.
      {{"N", "REPORT.TXT", "Y", "N", "OK", "Y"}, "OK.PRN", 1},
      // Never a path: refused, the name question again.
      {{"N", "../X", "GOOD", "Y"}, "GOOD.PRN", 1},
      // Longer than 8: refused with a message (answered by ENTER), never
      // the default name in its place; the name question again.
      {{"N", "ABCDEFGHI", "", "SHORT", "Y"}, "SHORT.PRN", 0},
      // A function key is a command, not a name.
      {{"N", "{", "NAME", "Y"}, "NAME.PRN", 1},
      {{"N", "", "Y"}, "C0388AB.PRN", 0},
  };
  for (const Case& c : cases) {
    TempDir d;
    SaveChart(d / "CAB0388.GL1", [&] {
      Chart chart;
      chart.header = ChartHeader::Make("Co", 12);
      chart.accounts = {Account("1010", "Cash", "10", 0, 0)};
      return chart;
    }());
    ScriptedService s(d.path());
    s.Reply("2").Reply("AB").Reply("Y").Reply("Y");
    for (const std::string& a : c.nameAnswers) s.Reply(a);
    s.Reply("Y").Reply("Y").Reply("N").Reply("").Reply("").Reply("3");
    Ledexp program(s);
    program.Run();
    EXPECT_TRUE(std::filesystem::exists(d / c.file)) << c.file;
    EXPECT_EQ(static_cast<int>(s.CallsOf(kSignalInvalidEntry).size()), c.invalid) << c.file;
    if (std::string(c.file) == "SHORT.PRN") {
      EXPECT_NE(s.Shown().find("The file name ABCDEFGHI is too long"), std::string::npos)
          << s.Shown();
    }
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(d.path()))
      files += e.path().extension() != ".GL1";
    EXPECT_EQ(files, 1) << c.file;
    EXPECT_FALSE(std::filesystem::exists(d.path().parent_path() / "X.PRN"));
  }
}

// A typed name that is one of the client's ledger files (without Lotus any
// extension is taken) is refused with a message: the chart is not replaced
// by the export.
TEST_F(LedexpTest, TheNameOfALedgerFileIsRefused) {
  const std::vector<std::uint8_t> chart = test::ReadBytes(dir / "CAB0388.GL1");
  service.Reply("2").Reply("AB").Reply("Y").Reply("Y").Reply("N");
  service.Reply("cab0388.gl1").Reply("");  // refused; the message waits for ENTER
  service.Reply("SAFE.TXT").Reply("N").Reply("Y").Reply("Y").Reply("N");
  service.Reply("").Reply("").Reply("3");
  Ledexp program(service);
  program.Run();
  EXPECT_EQ(test::ReadBytes(dir / "CAB0388.GL1"), chart);
  EXPECT_NE(service.Shown().find("The name CAB0388.GL1 is a file of the suite"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "SAFE.TXT"));
}

TEST_F(LedexpTest, EscAtAQuestionWritesNothing) {
  service.Reply("2").Reply("AB").Reply("Y").Reply("Y").Escape().Reply("3");
  Ledexp program(service);
  program.Run();
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename(), "CAB0388.GL1");
  }
}

TEST_F(LedexpTest, ALongerEarlierExportLeavesNothingBehindTheNewRecords) {
  WriteText(dir / "C0388AB.PRN", std::string(1024, 'x'));
  Export({"Y", "Y", "Y", "Y", "Y", "Y", "N"});
  const std::string text = ReadText(dir / "C0388AB.PRN");
  EXPECT_EQ(text.size(), 128u);
  EXPECT_EQ(text.find('x'), std::string::npos);
}

// The spreadsheet sees the number and name in the first and fourth cells
// (the empty cells cover the label's spill) and the amount as a number in
// the eighth.
TEST_F(LedexpTest, LibreOfficeCalcReadsTheCells) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice is not installed";
  Export({"N", "Y", "Y", "Y", "Y", "Y", "Y"});
  std::filesystem::copy_file(dir / "C0388AB.PRN", dir / "in.csv");
  const std::string command =
      "cd '" + dir.path().string() + "' && timeout 120 soffice -env:UserInstallation=file://" +
      (dir / "profile").string() +
      " --headless --convert-to csv --infilter=CSV:44,34,76,1 --outdir out in.csv"
      " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<std::string> rows;
  std::istringstream in(ReadText(dir / "out" / "in.csv"));
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  ASSERT_GE(rows.size(), 8u);
  EXPECT_EQ(rows[0], "\"                Test Company\",,,,,,,");
  EXPECT_EQ(rows[2], "\"                 As of 03/31/88\",,,,,,,");
  EXPECT_EQ(rows[4], "1010,,,\"Cash in Bank                  \",,,,1234.5");
  EXPECT_EQ(rows[5], "3900,,,\"Retained Earnings             \",,,,-1000");
  EXPECT_EQ(rows[6], "4000,,,\"Sales                         \",,,,-234.5");
  EXPECT_EQ(rows[7], "5000,,,\"Misc                          \",,,,0");
}

// --- faults and hostile paths -------------------------------------------------------

TEST_F(LedexpTest, RetryAfterAFullDiskWritesTheFileWithoutAskingAgain) {
  WriteText(dir / "C0388AB.PRN", "earlier export");
  test::FaultyFiles faults;
  faults.CountOnly({"write"});
  faults.FailAt(1, ENOSPC);
  service.Reply("2").Reply("AB");
  for (const char* a : {"Y", "Y", "Y", "Y", "Y", "Y", "Y"}) service.Reply(a);
  service.Reply("");     // the form: the default
  service.Reply("", 2);  // Retry at the error
  service.Reply("");     // the final message
  service.Reply("3");
  {
    const UseFileSystem use(faults);
    Ledexp program(service);
    program.Run();
  }
  const auto errors = service.CallsOf(kShowRunError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].n, kErrDiskFull);
  EXPECT_EQ(errors[0].text, "C0388AB.PRN");
  EXPECT_EQ(Questions().size(), 8u) << "every question asked once";
  EXPECT_EQ(ReadText(dir / "C0388AB.PRN").size(), 256u);
  EXPECT_NE(service.Shown().find("... file data saved under the name"), std::string::npos);
  EXPECT_EQ(service.RepliesLeft(), 0u);
}

TEST_F(LedexpTest, ContinueAfterAFailureKeepsTheEarlierFileAndSaysNothingWasSaved) {
  WriteText(dir / "C0388AB.PRN", "earlier export");
  test::FaultyFiles faults;
  faults.CountOnly({"write"});
  faults.FailAt(1, ENOSPC, true);
  service.Reply("2").Reply("AB");
  for (const char* a : {"Y", "Y", "Y", "Y", "Y", "Y", "Y"}) service.Reply(a);
  service.Reply("");     // the form: the default
  service.Reply("", 1);  // Continue at the error
  service.Reply("");
  service.Reply("3");
  {
    const UseFileSystem use(faults);
    Ledexp program(service);
    program.Run();
  }
  EXPECT_EQ(ReadText(dir / "C0388AB.PRN"), "earlier export");
  EXPECT_NE(service.Shown().find("the file was NOT saved"), std::string::npos);
  EXPECT_EQ(service.Shown().find("file data saved under the name"), std::string::npos);
}

TEST_F(LedexpTest, LinksPlantedAtTheExportOrItsTemporaryNamesAreNeverWrittenThrough) {
  const std::filesystem::path outside =
      dir / ".." / (dir.path().filename().string() + "-outside.txt");
  WriteText(outside, "outside");
  for (const char* name : {"C0388AB.PRN", "C0388AB.PRN.tmp", "C0388AB.PRN.~AAAAAA"}) {
    std::filesystem::create_symlink(outside, dir / name);
  }
  Export({"Y", "Y", "Y", "Y", "Y", "Y", "Y"});
  EXPECT_EQ(ReadText(outside), "outside");
  EXPECT_EQ(std::filesystem::symlink_status(dir / "C0388AB.PRN").type(),
            std::filesystem::file_type::regular);
  EXPECT_EQ(ReadText(dir / "C0388AB.PRN").size(), 256u);
  std::filesystem::remove(outside);
}

// An export with a failure (answered with the menu) or a kill at every file
// call it makes: the earlier export or the new one, nothing else beside it.
TEST_F(LedexpTest, AFailureOrAKillAtAnyCallLeavesTheEarlierExportOrTheNew) {
  const auto run = [&](ScriptedService& s) {
    s.Reply("2").Reply("AB");
    for (const char* a : {"Y", "Y", "Y", "Y", "Y", "Y", "Y"}) s.Reply(a);
    s.Reply("").Reply("").Reply("3");  // the form, the final message, leave
    Ledexp program(s);
    program.Run();
  };
  test::FaultyFiles counter;
  {
    const UseFileSystem use(counter);
    run(service);
  }
  const std::string fresh = ReadText(dir / "C0388AB.PRN");
  ASSERT_EQ(fresh.size(), 256u);
  const auto expectOneExport = [&](long n) {
    const std::string now = ReadText(dir / "C0388AB.PRN");
    EXPECT_TRUE(now == "earlier" || now == fresh) << "call " << n;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"C0388AB.PRN", "CAB0388.GL1"})) << "call " << n;
  };
  for (long n = 1; n <= counter.calls(); ++n) {
    WriteText(dir / "C0388AB.PRN", "earlier");
    test::FaultyFiles faults;
    faults.FailAt(n, ENOSPC);
    ScriptedService s(dir.path());
    s.errorChoice = 3;
    {
      const UseFileSystem use(faults);
      run(s);
    }
    expectOneExport(n);

    WriteText(dir / "C0388AB.PRN", "earlier");
    const int status = test::RunInChild([&] {
      test::FaultyFiles killer;
      killer.KillAt(n);
      const UseFileSystem use(killer);
      ScriptedService k(dir.path());
      run(k);
    });
    EXPECT_EQ(status, test::FaultyFiles::kKilled) << n;
    // The next export's write removes what the killed one left.
    RemoveStaleTemporaries(dir.path(), "C0388AB.PRN");
    expectOneExport(n);
  }
}

// --- the spreadsheet forms ------------------------------------------------------

// A chart whose texts a spreadsheet could mistake: a number that reads as a
// date, a quote and a CP437 letter in a name.
class LedexpFormsTest : public LedexpTest {
 protected:
  void SetUp() override {
    Chart chart;
    chart.header = ChartHeader::Make("Caf\x82 & Co", 12);
    chart.header.firstIncomeLineField = FixedText<2>::From("40");
    chart.accounts = {Account("1010-07", "Cash \"main\" account", "10", 100, 1234.50),
                      Account("4000", "Ventes \x82t\x82", "40", -0.25, -1234.5)};
    SaveChart(dir / "CAB0388.GL1", chart);
  }
};

TEST_F(LedexpFormsTest, CsvHasAHeaderRowQuotedTextsAndNumbers) {
  Export({"N", "Y", "Y", "Y", "Y", "Y", "Y"}, "C");
  EXPECT_FALSE(std::filesystem::exists(dir / "C0388AB.PRN"));
  EXPECT_EQ(ReadText(dir / "C0388AB.CSV"),
            "\"Account\",\"Name\",\"Balance\"\r\n"
            "\"1010-07\",\"Cash \"\"main\"\" account\",1234.5\r\n"
            "\"4000\",\"Ventes \u00e9t\u00e9\",-1234.5\r\n");
  EXPECT_NE(service.Shown().find("saved under the name|" + (dir / "C0388AB.CSV").string()),
            std::string::npos);
  // Income accounts only, period changes, amounts alone; a typed name.
  Export({"Y", "Y", "N", "REPORT", "N", "N", "N"}, "C");
  EXPECT_EQ(ReadText(dir / "REPORT.CSV"), "\"Period Change\"\r\n-0.25\r\n");
}

TEST_F(LedexpFormsTest, AtAtTheFormQuestionGoesBack) {
  // Without numbers and names, "@" at the form goes back to the amounts question.
  Export({"Y", "Y", "Y", "Y", "N", "Y", "@", "N"}, "C");
  EXPECT_EQ(ReadText(dir / "C0388AB.CSV"), "\"Period Change\"\r\n-0.25\r\n");
}

// LibreOffice Calc opens both forms with the expected cells: the account
// number as text, the amounts as numbers (read back through a flat ODS).
TEST_F(LedexpFormsTest, LibreOfficeCalcReadsCsvAndXlsx) {
  Export({"N", "Y", "Y", "Y", "Y", "Y", "Y"}, "C");
  Export({"N", "Y", "Y", "Y", "Y", "Y", "Y"}, "X");
  const std::string book = ReadText(dir / "C0388AB.XLSX");
  ASSERT_GT(book.size(), 1000u);
  EXPECT_EQ(book.substr(0, 2), "PK");  // a zip container
  if (std::system("command -v soffice >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice is not installed";
  for (const char* file : {"C0388AB.CSV", "C0388AB.XLSX"}) {
    const std::string csvFilter =
        std::string(file).ends_with(".CSV") ? " --infilter=CSV:44,34,76,1,,0,true" : "";
    const std::string command = "cd '" + dir.path().string() +
                                "' && timeout 120 soffice -env:UserInstallation=file://" +
                                (dir / "profile").string() + " --headless --convert-to fods" +
                                csvFilter + " --outdir out " + file + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << file;
    const std::string fods = ReadText(dir / "out" / (std::string(file).substr(0, 7) + ".fods"));
    SCOPED_TRACE(file);
    EXPECT_NE(fods.find("office:value-type=\"string\""), std::string::npos);
    EXPECT_NE(fods.find("<text:p>1010-07</text:p>"), std::string::npos);
    EXPECT_EQ(fods.find("office:date-value"), std::string::npos);  // nothing read as a date
    EXPECT_NE(fods.find("<text:p>Cash &quot;main&quot; account</text:p>"), std::string::npos);
    EXPECT_NE(fods.find("<text:p>Ventes \u00e9t\u00e9</text:p>"), std::string::npos);
    EXPECT_NE(fods.find("office:value-type=\"float\" office:value=\"1234.5\""), std::string::npos);
    EXPECT_NE(fods.find("office:value-type=\"float\" office:value=\"-1234.5\""), std::string::npos);
    std::filesystem::remove_all(dir / "out");
  }
}

}  // namespace
}  // namespace kp
