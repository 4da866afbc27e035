/*
 * Checks how a client's statement layout is stored, parsed, validated and used. Text layouts from
 * the defaults directory are parsed into records, encoded to the fixed-length file form with its
 * end marker, read back, and turned into the lookup forms StatementLines and Grouping that
 * CheckLayout compares with each other. Further tests feed in damaged or contradictory input, and
 * choose between a client's own file and the default. The last test posts the demo journal and
 * sums its months through the default grouping, so an edit to the default text files can break it
 * as well as a change in code.
 */
#include "ledger/statement_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/mbf.h"
#include "core/record_file.h"
#include "ledger/chart.h"
#include "ledger/journal.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The path starts at the source tree, so the tests find the defaults whatever directory they run
// from.
const std::filesystem::path kDefaults = std::filesystem::path(KP_SOURCE_DIR) / "data" / "defaults";

// Goes through FixedText, which pads or cuts at 30 characters; a longer text given here is
// shortened without an error, unlike in the text parser.
StatementLine Line(int number, std::string_view text) {
  return {number, FixedText<30>::From(text)};
}

std::vector<StatementLine> DefaultLines() {
  std::vector<TextError> errors;
  std::vector<StatementLine> lines =
      ParseStatementLinesText(test::ReadText(kDefaults / "statement-lines.txt"), errors);
  // The streamed operands are evaluated only when the expectation fails, so errors[0] is not
  // touched while the list is empty.
  EXPECT_TRUE(errors.empty()) << errors[0].line << ": " << errors[0].message;
  return lines;
}

GroupingFile DefaultGrouping() {
  std::vector<TextError> errors;
  GroupingFile file = ParseGroupingText(test::ReadText(kDefaults / "grouping.txt"), errors);
  EXPECT_TRUE(errors.empty()) << errors[0].line << ": " << errors[0].message;
  return file;
}

// The input mixes usable numbers with 0, 100 and a repeated 3, to separate two things: the file
// keeps each record as given and in order, while lookup by number honours only some of them.
TEST(StatementLines, RoundTripWithEndMarker) {
  const std::vector<StatementLine> lines = {Line(3, "Accounts receivable"),
                                            Line(1, "Cash"),
                                            Line(0, "ignored zero"),
                                            Line(100, "ignored hundred"),
                                            Line(27, "Accumulated depreciation"),
                                            Line(3, "Receivables, second record")};
  const Bytes bytes = EncodeStatementLines(lines);
  // Six records of 32 bytes and one more for the marker make 224 bytes, with the marker at byte
  // 192.
  ASSERT_EQ(bytes.size(), 7u * kStatementLineRecordLength);
  const std::uint8_t* marker = bytes.data() + 6 * kStatementLineRecordLength;
  EXPECT_EQ(marker[0], 0xFD);
  EXPECT_EQ(marker[1], 0xFD);
  // Only the first two bytes of the marker record are the marker. The other 30 repeat the
  // description of the last real record, here bytes 162 to 191.
  EXPECT_TRUE(
      std::equal(marker + 2, marker + 32, bytes.data() + 5 * kStatementLineRecordLength + 2));

  const StatementLines read = ReadStatementLines(bytes);
  // Records 0 and 100 are still in the list; they are left out of the lookup, not of the file.
  ASSERT_EQ(read.records.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(read.records[i].number, lines[i].number);
    EXPECT_EQ(read.records[i].description, lines[i].description);
  }
  EXPECT_TRUE(read.Exists(1));
  EXPECT_TRUE(read.Exists(27));
  EXPECT_FALSE(read.Exists(0));
  EXPECT_FALSE(read.Exists(100));
  EXPECT_FALSE(read.Exists(2));
  // recordOf counts records from 1: number 3 stands at indexes 0 and 5, and the later one gives 6.
  EXPECT_EQ(read.recordOf[3], 6);  // the later record of a number wins
  EXPECT_EQ(read.Find(3)->description.view().substr(0, 11), "Receivables");
  EXPECT_EQ(read.Find(2), nullptr);
  // No records means no bytes at all, not a file with a lone marker.
  EXPECT_TRUE(EncodeStatementLines({}).empty());
}

// The record count must come from the marker or, without one, from the file length. Writing guards
// the same rule: as a signed 16-bit number -515 is stored as the bytes FD FD, so such a record
// would read back as the end of the file and is refused.
TEST(StatementLines, EndMarkerRules) {
  // Ten 32-byte records, the marker, two stale records behind it.
  std::vector<StatementLine> lines;
  for (int i = 1; i <= 12; ++i) lines.push_back(Line(i, "Line " + std::to_string(i)));
  Bytes bytes = EncodeStatementLines(lines);  // 12 records + marker
  // Record 11 starts at byte 320. With the marker there the count stops at 10, although record 12
  // and the marker written by the encoder still follow.
  bytes[10 * 32] = 0xFD;
  bytes[10 * 32 + 1] = 0xFD;
  bytes.resize(13 * 32);
  EXPECT_EQ(ShortRecordCount(bytes, kStatementLineRecordLength), 10);
  EXPECT_EQ(ReadStatementLines(bytes).records.size(), 10u);
  // No marker at all: every whole record counts; a partial one does not.
  Bytes plain(10 * 32 + 5, ' ');
  // 325 bytes hold ten records of 32 and five bytes over; the five are dropped.
  EXPECT_EQ(ShortRecordCount(plain, kStatementLineRecordLength), 10);
  // Records of 128 bytes or more are never scanned.
  Bytes wide(2 * 128, 0xFD);
  // Each of the two records starts with FD FD, yet both count, since at this record length the
  // count is the file length divided by 128.
  EXPECT_EQ(ShortRecordCount(wide, 128), 2);
  // A record that itself begins with the marker bytes cannot be written.
  EXPECT_THROW(EncodeStatementLines(std::vector<StatementLine>{Line(-515, "FD FD")}),
               LedgerFormatError);
}

TEST(Grouping, RoundTripOfTheDefaultLayout) {
  const GroupingFile file = DefaultGrouping();
  const Bytes bytes = EncodeGrouping(file);
  // 41 records and the marker, 100 bytes each, so the marker begins at byte 4100.
  ASSERT_EQ(bytes.size(), 42u * kGroupingRecordLength);
  EXPECT_EQ(bytes[41 * 100], 0xFD);
  EXPECT_EQ(ShortRecordCount(bytes, kGroupingRecordLength), 41);
  const GroupingFile read = ReadGroupingFile(bytes);
  for (std::size_t i = 0; i < file.groups.size(); ++i) {
    const StatementGroup& a = file.groups[i];
    const StatementGroup& b = read.groups[i];
    EXPECT_EQ(a.typeDigit, b.typeDigit) << i;
    EXPECT_EQ(a.endLine, b.endLine) << i;
    EXPECT_EQ(a.heading, b.heading) << i;
    EXPECT_EQ(a.totalCaption, b.totalCaption) << i;
    EXPECT_EQ(a.sign, b.sign) << i;
    EXPECT_EQ(a.subtotalCaption, b.subtotalCaption) << i;
    EXPECT_EQ(a.subtotalSign, b.subtotalSign) << i;
    EXPECT_EQ(a.levelDigit, b.levelDigit) << i;
    EXPECT_EQ(a.clearFlag, b.clearFlag) << i;
  }
  EXPECT_EQ(read.ranges, file.ranges);
  // Encoding what was read must give the same bytes again, which also covers stored content that
  // the field comparisons above do not name.
  EXPECT_EQ(EncodeGrouping(read), bytes);

  const Grouping g = Grouping::From(read);
  ASSERT_EQ(g.balanceSheet.size(), 6u);
  ASSERT_EQ(g.incomeStatement.size(), 5u);
  // The end line of the last balance-sheet group. Lines up to it belong to the balance sheet; the
  // income statement starts at the next one, 50.
  EXPECT_EQ(g.lastBalanceSheetLine, 49);
  EXPECT_EQ(g.balanceSheet[3].Type(), 2);  // liabilities and equity start here
  EXPECT_EQ(g.IncomeGroupOf(50)->Type(), 3);
  EXPECT_EQ(g.IncomeGroupOf(60)->totalCaption.view().substr(0, 24), "Total Operating Expenses");
  EXPECT_EQ(g.IncomeGroupOf(95), nullptr);
  EXPECT_EQ(g.Range(kRangeDepreciationLine).low, 27);
  EXPECT_EQ(g.Range(kRangeSources2).high, 29);
}

TEST(Grouping, GroupsNotInUseAreSkipped) {
  GroupingFile file;
  const std::pair<char, int> groups[] = {{'1', 10},
                                         {'0', 20} /* type 0: not used */,
                                         {' ', 25} /* blank */,
                                         {'2', 100} /* end line out of range */,
                                         {'2', 30}};
  for (std::size_t i = 0; i < std::size(groups); ++i) {
    file.groups[i].typeDigit = groups[i].first;
    file.groups[i].endLine = groups[i].second;
  }
  // Slots 5 to 19 keep their default content. They add no group and do not end the reading either,
  // so this one is still found.
  file.groups[20].typeDigit = '3';
  file.groups[20].endLine = 60;
  const Grouping g = Grouping::From(ReadGroupingFile(EncodeGrouping(file)));
  ASSERT_EQ(g.balanceSheet.size(), 2u);
  EXPECT_EQ(g.lastBalanceSheetLine, 30);
  ASSERT_EQ(g.incomeStatement.size(), 1u);
  // A file that lacks records reads them as not in use.
  const Grouping shortFile = Grouping::From(ReadGroupingFile(Bytes(100, '1')));
  // The single record has a usable type digit; what rules it out is its end line, where two '1'
  // characters read as the number 12593.
  EXPECT_EQ(shortFile.balanceSheet.size(), 0u);  // end line 0x3131 is no line
  EXPECT_TRUE(shortFile.incomeStatement.empty());
}

TEST(Layout, DefaultLayoutIsSound) {
  const StatementLines lines = StatementLines::FromRecords(DefaultLines());
  const Grouping grouping = Grouping::From(DefaultGrouping());
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // problems that were found.
  EXPECT_EQ(CheckLayout(lines, grouping), std::vector<std::string>());
  ASSERT_TRUE(lines.Exists(27));
  EXPECT_EQ(lines.Find(27)->description.view().substr(0, 29), "Less accumulated depreciation");
  // Line 27 lies in the property group, whose total nets the depreciation.
  const StatementGroup* property = nullptr;
  for (const StatementGroup& g : grouping.balanceSheet) {
    if (g.endLine >= 27) {
      property = &g;
      break;
    }
  }
  // An assertion and not an expectation, because the next check dereferences the pointer.
  ASSERT_NE(property, nullptr);
  EXPECT_EQ(property->heading.view().substr(0, 22), "PROPERTY AND EQUIPMENT");
  // Level 1 closes both sides of the balance sheet and the income statement.
  EXPECT_EQ(grouping.balanceSheet.back().Level(), 1);
  EXPECT_EQ(grouping.incomeStatement.back().Level(), 1);
}

TEST(Layout, CheckFindsGaps) {
  GroupingFile file = DefaultGrouping();
  file.ranges[kRangeComponents1 - 1] = {1, 5};  // current assets 6..19 left out
  file.groups[3].typeDigit = '1';               // no liabilities-and-equity start
  std::vector<StatementLine> lines = DefaultLines();
  // The line has a description, but no group reaches up to it.
  lines.push_back(Line(97, "Beyond the last group"));
  const std::vector<std::string> problems =
      CheckLayout(StatementLines::FromRecords(lines), Grouping::From(file));
  // The messages are joined so that the checks depend neither on their order nor on their number,
  // and a failure shows them all.
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  EXPECT_NE(all.find("type 2"), std::string::npos) << all;
  EXPECT_NE(all.find("line 7 is in none of ranges 5, 6, 8, 9 and 10"), std::string::npos) << all;
  EXPECT_NE(all.find("line 97 lies above the last group"), std::string::npos) << all;
  EXPECT_EQ(all.find("line 1 is"), std::string::npos) << all;
}

TEST(Layout, TextErrorsNameTheirLine) {
  struct Case {
    const char* text;
    int line;
    // A fragment to be found in the message, not the whole wording.
    const char* message;
  };
  // The first case has seven bars and so eight fields: an empty last field still needs its bar.
  // The end-line cases show that equal is not enough, since 19 after 19 is refused, and that
  // income groups must go on above the balance sheet, so 40 after 49 is refused too.
  const Case cases[] = {
      {"[balance-sheet]\n1 | 19 | A | B |  | C |  | 0\n", 2, "9 fields"},
      {"[balance-sheet]\n1 | 19 | A | B | x | C |  | 0 |\n", 2, "sign"},
      {"[balance-sheet]\n1 | 19 | A | B |  |  |  | 0 |\n1 | 19 | A | B |  |  |  | 0 |\n", 3,
       "above the end line"},
      {"[balance-sheet]\n1 | 49 | A | B |  |  |  | 0 |\n[income-statement]\n3 | 40 | R |  |  |  |  | 0 |\n",
       4, "above the last balance-sheet line"},
      {"# comment\n\n[balance-sheet]\n0 | 19 | A | B |  |  |  | 0 |\n", 4, "type"},
      {"[balance-sheet]\n1 | 19 | A heading far longer than thirty chars | B |  |  |  | 0 |\n", 2,
       "30 characters"},
      {"[balance-sheet]\n1 | 19 | A | B |  |  |  | 12 |\n", 2, "level"},
      {"[balance-sheet]\n1 | 19 | A | B |  |  |  | 1 | N\n", 2, "clear"},
      {"[assets]\n", 1, "unknown section"},
      {"1 | 19 | A | B |  |  |  | 0 |\n", 1, "before the first section"},
      {"[ranges]\n11 1 2\n", 2, "1 to 10"},
      {"[ranges]\n1 50 40\n", 2, "low one first"},
      {"[ranges]\n1 50 60\n1 50 60\n", 3, "twice"},
  };
  for (const Case& c : cases) {
    std::vector<TextError> errors;
    ParseGroupingText(c.text, errors);
    ASSERT_EQ(errors.size(), 1u) << c.text;
    EXPECT_EQ(errors[0].line, c.line) << c.text;
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
  }
  std::vector<TextError> errors;
  ParseStatementLinesText(
      "1 Cash\n\n100 Too far\nx Letters\n1 Cash again\n2 " + std::string(31, 'x') + "\n", errors);
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0].line, 3);
  EXPECT_EQ(errors[1].line, 4);
  EXPECT_EQ(errors[2].line, 5);
  EXPECT_NE(errors[2].message.find("already described on line 1"), std::string::npos);
  EXPECT_EQ(errors[3].line, 6);
}

// The client code goes after the leading C of the default's name, so AB has CABLN.GL3 in the data
// directory where CLN.GL3 is the default in the program directory. The steps build on each other:
// files written to data earlier stay there for the later checks.
TEST(Layout, ClientFileOrDefault) {
  test::TempDir data;
  test::TempDir program;
  const Bytes standard = EncodeStatementLines(std::vector<StatementLine>{Line(1, "Default cash")});
  test::WriteBytes(program / "CLN.GL3", standard);
  test::WriteBytes(program / "CRG.GL3", EncodeGrouping(DefaultGrouping()));

  // No client file: the default.
  LayoutFile f = LoadLayoutFile(LayoutKind::kStatementLines, "AB", data.path(), program.path());
  EXPECT_TRUE(f.isDefault);
  EXPECT_EQ(f.bytes, standard);
  // A client file without records (a marker alone) still means the default.
  test::WriteBytes(data / "CABLN.GL3", Bytes{0xFD, 0xFD});
  EXPECT_TRUE(
      LoadLayoutFile(LayoutKind::kStatementLines, "AB", data.path(), program.path()).isDefault);
  // The client's own file.
  const Bytes own =
      EncodeStatementLines(std::vector<StatementLine>{Line(1, "Client cash"), Line(2, "Savings")});
  // Replaces the file that held only a marker; with two records in it the client's file now wins.
  test::WriteBytes(data / "CABLN.GL3", own);
  f = LoadLayoutFile(LayoutKind::kStatementLines, "AB", data.path(), program.path());
  EXPECT_FALSE(f.isDefault);
  EXPECT_EQ(ReadStatementLines(f.bytes).records.size(), 2u);
  // Grouping: a client without its own grouping prints with the default groups.
  f = LoadLayoutFile(LayoutKind::kGrouping, "AB", data.path(), program.path());
  // The choice is made for each kind on its own: AB has statement lines by now, yet its grouping
  // still comes from the program directory.
  EXPECT_TRUE(f.isDefault);
  EXPECT_EQ(Grouping::From(ReadGroupingFile(f.bytes)).balanceSheet.size(), 6u);
  // An empty client code never falls back.
  EXPECT_FALSE(LoadLayoutFile(LayoutKind::kGrouping, "", data.path(), program.path()).isDefault);
  // Files copied from DOS media in lower case are found.
  test::WriteBytes(data / "cabrg.gl3", EncodeGrouping(GroupingFile{}));
  // The encoded file has records although none of its groups is in use. Records are what count, so
  // it stands as the client's own.
  EXPECT_FALSE(LoadLayoutFile(LayoutKind::kGrouping, "AB", data.path(), program.path()).isDefault);
}

// The statement of changes in financial position, as its working-capital
// form sums it, balances for every month of the demo client under the
// default ranges: sources less uses equals the change in working capital.
TEST(Layout, StatementOfChangesBalancesForTheDemo) {
  const JournalParse parsed =
      ParseJournalFile(std::filesystem::path(KP_SOURCE_DIR) / "data" / "demo" / "demo.journal");
  ASSERT_TRUE(parsed.ok()) << FormatJournalError(parsed.errors[0]);
  const Posting posting = PostJournal(parsed.journal, {2026, 6});
  const Grouping g = Grouping::From(DefaultGrouping());
  const StatementLines lines = StatementLines::FromRecords(DefaultLines());

  for (const PostedMonth& month : posting.months) {
    // Keyed by statement line. Lines without an account are read later through operator[], which
    // gives 0.
    std::map<int, double> increases;
    std::map<int, double> decreases;
    // Slots 1 to 3 sum the accounts in ranges 1 to 3, slot 4 the depreciation; slot 0 stays unused
    // so that the index equals the range number.
    double category[5] = {0, 0, 0, 0, 0};
    for (const ChartAccount& a : month.chart.accounts) {
      const int j = a.Line();
      ASSERT_TRUE(lines.Exists(j)) << a.number.view();
      // Rises and falls are kept apart as positive amounts and not netted: changes of +500 and
      // -200 on one line give increases 500 and decreases 200.
      if (j <= g.lastBalanceSheetLine) {
        (a.periodChange > 0 ? increases[j] : decreases[j]) += std::fabs(a.periodChange);
        continue;
      }
      // Stands after the balance-sheet branch, so it skips detail accounts on income lines only.
      if (a.IsDetail()) continue;  // the grouping sums summary accounts only
      // Tested apart from the three categories, because a depreciation expense must count in its
      // own category and again here, where it is added back.
      if (g.Range(kRangeDepreciation).Holds(j)) category[4] += a.periodChange;
      for (int c = 1; c <= 3; ++c) {
        if (g.Range(c).Holds(j)) {
          category[c] += a.periodChange;
          // Only the first matching range takes the account, so overlapping ranges cannot count it
          // twice.
          break;
        }
      }
    }
    decreases[g.Range(kRangeDepreciationLine).low] -= category[4];
    // Gives 1 for a line that is a source or use of funds, 2 for a component of working capital, 0
    // for neither. The source ranges are tried first and win if ranges overlap.
    const auto classOf = [&](int j) {
      for (int r :
           {kRangeSources1, kRangeSources2, kRangeSources3, kRangeComponents1, kRangeComponents2}) {
        if (g.Range(r).Holds(j)) return r == kRangeComponents1 || r == kRangeComponents2 ? 2 : 1;
      }
      return 0;
    };
    // Income is negative and expense positive in the accounts, hence the minus signs. Income of
    // -1000 and expenses of 600, 100 of them depreciation, give 1000 - 600 + 100 = 500.
    double sources = -category[1] - category[2] - category[3] + category[4];
    double uses = 0;
    double componentIncreases = 0;
    double componentDecreases = 0;
    for (int j = 1; j <= g.lastBalanceSheetLine; ++j) {
      const int cls = classOf(j);
      if (cls == 1) {
        // A fall on such a line frees funds and a rise ties them up, for assets and, through the
        // sign of the change, for liabilities alike.
        sources += decreases[j];
        uses += increases[j];
      } else if (cls == 2) {
        componentIncreases += increases[j];
        componentDecreases += decreases[j];
      } else {
        // A line outside the ranges is tolerated only without movement; any amount on it would be
        // missing from one side of the balance.
        EXPECT_EQ(increases[j] + decreases[j], 0.0) << "line " << j << " belongs to no range";
      }
    }
    // The two sides agree because the changes of a balanced ledger sum to zero. Half a cent of
    // tolerance absorbs the rounding of sums in binary doubles.
    EXPECT_NEAR(sources - uses, componentIncreases - componentDecreases, 0.005)
        << PeriodCode(month.month);
  }
}

}  // namespace
}  // namespace kp
