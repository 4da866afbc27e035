/*
 * Builds small binary images of report definitions, column formats and charts, and checks what the
 * ledger code reads from them, derives from them and writes back. Helpers near the tests make the
 * input: Rec and Report assemble report records, FieldingBytes a column format file, ChartBytes a
 * chart. Record numbers count from 1, whereas the vectors behind them count from 0. The tests
 * share no state, and the random ones use fixed seeds, so a failure repeats with the same bytes.
 */
#include "ledger/custom_report.h"

#include <gtest/gtest.h>

#include <random>

#include "core/mbf.h"

namespace kp {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives each numeric field a value on purpose: a blank byte read as a number is 32, not zero, and
// such leftovers could raise problems a test did not plan.
CustomRecord Rec(int page, int line, int type, std::string_view description = "",
                 std::string_view parameter = "") {
  CustomRecord r;
  r.bytes.fill(' ');
  r.SetPage(page);
  r.SetLine(line);
  r.SetType(type);
  r.SetDescription(description);
  r.SetParameter(parameter);
  r.SetFormat(0);
  r.SetPercentBase(0);
  r.SetAmounts(0, 0);
  r.SetPercents(0, 0);
  return r;
}

// BuildTables has to run after the records are in place, because lineCount, lastPage and the page
// ends are derived from them. Changing records afterwards would leave those tables stale.
CustomReport Report(std::vector<CustomRecord> records) {
  CustomReport report;
  report.records = std::move(records);
  report.BuildTables();
  return report;
}

TEST(CustomReportFile, RecordsAndTailComeBackByteForByte) {
  std::mt19937 random(7);
  // Three whole records plus 17 bytes, too few for a fourth, so the remainder has to land in the
  // tail.
  Bytes bytes(3 * kCustomRecordLength + 17);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  const CustomReport report = ReadCustomReport(bytes);
  EXPECT_EQ(report.RecordCount(), 3);
  EXPECT_EQ(report.tail.size(), 17u);
  EXPECT_EQ(EncodeCustomReport(report), bytes);
}

TEST(CustomReportFile, SettersTouchOnlyTheirField) {
  std::mt19937 random(11);
  CustomRecord r;
  for (auto& b : r.bytes) b = static_cast<std::uint8_t>(random());
  const CustomRecord before = r;
  r.SetAmounts(1234.5, -20);
  r.SetPercents(12.5f, 100.0f);
  for (std::size_t i = 0; i < r.bytes.size(); ++i) {
    // The skipped bytes 126 to 149 are the 24 that the two setters may write: two amounts of 8
    // bytes and two percents of 4.
    if (i >= 126 && i < 150) continue;
    EXPECT_EQ(r.bytes[i], before.bytes[i]) << "byte " << i + 1;
  }
  // Exact comparison works because 1234.5, -20, 12.5 and 100 have finite binary fractions and lose
  // nothing in conversion.
  EXPECT_EQ(r.currentAmount(), 1234.5);
  EXPECT_EQ(r.ytdAmount(), -20);
  EXPECT_EQ(r.currentPercent(), 12.5f);
  EXPECT_EQ(r.ytdPercent(), 100.0f);
  EXPECT_THROW(r.SetAmounts(1e300, 0), std::range_error);

  CustomRecord d = before;
  d.SetDescription("Sales*");
  // The field is 40 characters wide: 6 of text and 34 blanks. The star is stored but ends the
  // printed text.
  EXPECT_EQ(d.description(), "Sales*" + std::string(34, ' '));
  EXPECT_EQ(d.PrintedDescription(), "Sales");
  // Compares from index 43 to the end, so a description running past its 40 characters would show
  // up here.
  EXPECT_TRUE(std::equal(d.bytes.begin() + 43, d.bytes.end(), before.bytes.begin() + 43));
}

TEST(CustomReportFile, LineCountSkipsEmptySlotsAtTheEnd) {
  std::vector<CustomRecord> records;
  for (int i = 1; i <= 8; ++i) records.push_back(Rec(1, i, kLineStored));
  for (int i = 9; i <= 12; ++i) records.push_back(Rec(1, 0, kLineEmpty));
  const CustomReport report = Report(records);
  EXPECT_EQ(report.lineCount, 8);
  // The page's end is cut back to the last record in use.
  EXPECT_EQ(report.Last(1), 8);
  // A report holding nothing but an empty slot still counts one line, not zero.
  EXPECT_EQ(Report({Rec(1, 0, kLineEmpty)}).lineCount, 1);
}

TEST(CustomReportFile, PageEndsLastPageAndPagesOutsideTheRange) {
  // Pages 1 and 3 used, page 2 empty; a record of page 0 and one of page 26
  // belong to no page.
  const CustomReport report =
      Report({Rec(1, 0, kLineHeading), Rec(1, 1, kLineStored), Rec(0, 1, kLineStored),
              Rec(3, 0, kLineHeading), Rec(3, 1, kLineStored), Rec(26, 1, kLineStored)});
  EXPECT_EQ(report.lastPage, 3);
  EXPECT_EQ(report.pageEnd[1], 2);
  EXPECT_EQ(report.pageEnd[2], 2);  // E(2) = E(1): page 2 holds no record
  // An empty page shows as First above Last, here 3 and 2, so a loop from First to Last runs zero
  // times. First is one past the previous page's end, which is why an empty page still needs an
  // end of its own.
  EXPECT_GT(report.First(2), report.Last(2));
  EXPECT_EQ(report.First(3), 3);  // the page-0 record falls to page 3, as the rule has it
  EXPECT_EQ(report.Last(3), 5);
  // The second argument is the number of column formats that records may name. These records use
  // format 0, which raises no problem.
  const std::vector<CustomProblem> problems = CheckCustomReport(report, 1);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].record, 3);
  EXPECT_EQ(problems[1].record, 6);
}

TEST(CustomReportFile, RecordsOutOfPageOrderAreNamed) {
  const CustomReport report = Report({Rec(1, 0, kLineHeading), Rec(2, 0, kLineHeading),
                                      Rec(2, 1, kLineStored), Rec(1, 5, kLineStored)});
  // Page 1 ends at record 4, so page 2 (records 5 to 3) holds nothing.
  EXPECT_EQ(report.Last(1), 4);
  EXPECT_GT(report.First(2), report.Last(2));
  const std::vector<CustomProblem> problems = CheckCustomReport(report, 0);
  ASSERT_EQ(problems.size(), 1u);
  // Only record 4 is named, the one whose page drops below that of the record before it; records 2
  // and 3 are not reported although page 2 comes out empty.
  EXPECT_EQ(problems[0].record, 4);
  EXPECT_NE(problems[0].message.find("record 4 (page 1, line 5)"), std::string::npos);
}

TEST(CustomReportFile, ChecksNameBadPointersBasesRangesAndFormats) {
  CustomRecord pointer = Rec(1, 3, kLinePointer, "", "1,9");
  CustomRecord base = Rec(1, 4, kLineStored);
  base.SetPercentBase(9);
  CustomRecord reversed = Rec(1, 5, kLineAccountRange, "", "2000-1000");
  CustomRecord format = Rec(1, 6, kLineStored);
  format.SetFormat(3);
  std::string many;
  for (int i = 1; i <= 16; ++i) many += std::to_string(i) + ",";
  // Dropping the last comma leaves exactly sixteen entries, with no empty one behind them.
  many.pop_back();
  CustomRecord tooMany = Rec(1, 7, kLineStatementRange, "", many);
  const CustomReport report =
      Report({Rec(1, 0, kLineHeading), pointer, base, reversed, format, tooMany});
  const std::vector<CustomProblem> problems = CheckCustomReport(report, 2);
  std::vector<long> records;
  records.reserve(problems.size());
  for (const CustomProblem& p : problems) records.push_back(p.record);
  // Comparing the whole list also proves that a record is reported once and that problems come in
  // record order.
  EXPECT_EQ(records, (std::vector<long>{2, 3, 4, 5, 6}));
}

struct RangeCase {
  std::string parameter;
  std::vector<std::pair<std::string, std::string>> ranges;
};

TEST(CustomReportFile, RangeLists) {
  // Range ends come back blank-filled to ten characters, so the expected values are padded the
  // same way.
  const auto f = [](std::string s) {
    s.resize(10, ' ');
    return s;
  };
  // A single number becomes a range from itself to itself, and a star ends the list. Empty text
  // yields one blank range rather than none, and the gap between two commas keeps its place as a
  // blank range.
  const std::vector<RangeCase> cases = {
      {"10-19,15", {{f("10"), f("19")}, {f("15"), f("15")}}},
      {"1000-1999*comment", {{f("1000"), f("1999")}}},
      {"1000      -1999", {{f("1000"), f("1999")}}},
      {"4010", {{f("4010"), f("4010")}}},
      {"", {{f(""), f("")}}},
      {"50-59,,60", {{f("50"), f("59")}, {f(""), f("")}, {f("60"), f("60")}}},
  };
  for (const RangeCase& c : cases) {
    const std::vector<CustomRange> got = MakeRangeList(c.parameter);
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(got.size(), c.ranges.size()) << c.parameter;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].from, c.ranges[i].first) << c.parameter << " range " << i + 1;
      EXPECT_EQ(got[i].to, c.ranges[i].second) << c.parameter << " range " << i + 1;
    }
  }
  // After 15 comma-ended ranges the rest of the text is ignored.
  std::string many;
  for (int i = 1; i <= 17; ++i) many += std::to_string(i) + ",";
  const std::vector<CustomRange> got = MakeRangeList(many);
  ASSERT_EQ(got.size(), 15u);
  EXPECT_EQ(got.back().from, f("15"));
}

TEST(CustomReportFile, PointersAndDescriptions) {
  EXPECT_EQ(ParsePointer("2,5").page, 2);
  EXPECT_EQ(ParsePointer("2,5").line, 5);
  EXPECT_EQ(ParsePointer("3").line, 3);               // no comma: the text from its start
  EXPECT_EQ(ParsePointer("2, 12345678").line, 1234);  // five characters after the comma

  // A star is added after a blank, unless the text already has one or fills all 40 characters.
  // Applying the function twice therefore changes nothing more, as the "Total" case shows.
  EXPECT_EQ(MakeDescription("Cash in bank"), "Cash in bank *");
  EXPECT_EQ(MakeDescription("   "), "*");
  EXPECT_EQ(MakeDescription("Total Sales*"), "Total Sales*");
  EXPECT_EQ(MakeDescription(MakeDescription("Total")), "Total *");
  EXPECT_EQ(MakeDescription(std::string(40, 'x')), std::string(40, 'x'));
}

// Numbers each format through its description column, so a test can tell which record it got. With
// marker set, records must be at least 1, because the marker is made from the last record.
Bytes FieldingBytes(int records, bool marker, int stale) {
  Bytes bytes;
  for (int r = 1; r <= records; ++r) {
    ColumnFormat f;
    f.bytes.fill(' ');
    f.SetDescriptionColumn(r);
    bytes.insert(bytes.end(), f.bytes.begin(), f.bytes.end());
  }
  if (marker) {
    // Copied into a separate vector first: inserting a vector's own range into itself is not
    // allowed. Apart from its two 0xFD bytes the marker repeats the last format, which the
    // comparison with StandardTrailer relies on.
    Bytes m(bytes.end() - kFieldingRecordLength, bytes.end());
    m[0] = m[1] = 0xFD;
    bytes.insert(bytes.end(), m.begin(), m.end());
  }
  for (int s = 0; s < stale; ++s) bytes.insert(bytes.end(), kFieldingRecordLength, 'z');
  return bytes;
}

TEST(FieldingFile, CountEndsAtTheMarkerAndTheTrailerIsKept) {
  const Bytes bytes = FieldingBytes(4, true, 1);
  const FieldingFile file = ReadFieldingFile(bytes);
  EXPECT_EQ(file.Count(), 4);
  EXPECT_EQ(file.formats[3].descriptionColumn(), 4);
  EXPECT_EQ(EncodeFieldingFile(file), bytes);
  // The marker record as the record files write it, then the stale record.
  const Bytes standard = FieldingFile::StandardTrailer(file.formats);
  ASSERT_EQ(file.trailer.size(), 2u * kFieldingRecordLength);
  EXPECT_TRUE(std::equal(standard.begin(), standard.end(), file.trailer.begin()));
  // Without a marker the count comes from the length of the file, and nothing is left for the
  // trailer.
  EXPECT_EQ(ReadFieldingFile(FieldingBytes(3, false, 0)).Count(), 3);
  EXPECT_TRUE(ReadFieldingFile(FieldingBytes(3, false, 0)).trailer.empty());

  FieldingFile bad = file;
  // A format starting with two 0xFD bytes would be taken for the end marker on the next read,
  // cutting the count from 4 to 1, so encoding has to refuse it.
  bad.formats[1].bytes[0] = bad.formats[1].bytes[1] = 0xFD;
  EXPECT_THROW(EncodeFieldingFile(bad), LedgerFormatError);
}

TEST(FieldingFile, MasksAndColumnOrder) {
  ColumnFormat f;
  f.bytes.fill(' ');
  f.SetMask(1, "$$#####,###.##");
  f.SetMask(2, "###.#");
  f.SetMask(3, "#####");
  // Mask adds a minus sign behind the stored text, so a mask left blank still returns "-".
  EXPECT_EQ(f.Mask(1), "$$#####,###.##-");
  EXPECT_EQ(f.Mask(2), "###.#-");
  EXPECT_EQ(f.Mask(4), "-");
  f.bytes[40] = 'x';  // bytes past the first blank are not part of the mask
  EXPECT_EQ(f.Mask(3), "#####-");

  struct OrderCase {
    std::array<int, 4> columns;
    std::array<int, 4> order;
  };
  // The order lists column numbers from 1, sorted by ascending position. For 60, 0, 40, 0 the
  // zeros lead as columns 2 and 4, then 40 as column 3 and 60 as column 1.
  const std::vector<OrderCase> cases = {
      {{60, 0, 40, 0}, {2, 4, 3, 1}},
      {{30, 45, 55, 70}, {1, 2, 3, 4}},
      {{50, 50, 10, 50}, {3, 1, 2, 4}},  // equal columns keep their order
  };
  for (const OrderCase& c : cases) {
    for (int k = 1; k <= 4; ++k) f.SetColumn(k, c.columns[static_cast<std::size_t>(k - 1)]);
    EXPECT_EQ(f.ColumnOrder(), c.order);
  }
}

Bytes ChartBytes(const std::vector<std::string>& numbers, int emptyAfter = 0) {
  Chart chart;
  chart.header = ChartHeader::Make("Test", 12);
  for (const std::string& n : numbers) {
    ChartAccount a;
    a.number = AccountNumber::From(n);
    a.name = FixedText<30>::From("Account " + n);
    a.lineField = ChartAccount::LineText(1);
    chart.accounts.push_back(a);
  }
  Bytes bytes = EncodeChart(chart);
  // Zero-filled records are appended after encoding, so they lengthen the file without being
  // accounts of the chart.
  for (int i = 0; i < emptyAfter; ++i) bytes.insert(bytes.end(), kChartRecordLength, 0);
  return bytes;
}

TEST(AccountTables, LastAccountRecordAndMarks) {
  std::vector<std::string> numbers;
  numbers.reserve(22);
  for (int i = 0; i < 20; ++i) numbers.push_back(std::to_string(1000 + 10 * i));
  numbers.emplace_back(10, ' ');  // a blank number is no account
  std::string high(10, ' ');
  high[0] = static_cast<char>(255);
  numbers.push_back(high);
  const AccountTables t = AccountTables::FromChart(ChartBytes(numbers, 2));
  // One header record, 22 accounts and 2 empty records make 25. The header is record 1, so the
  // first account sits in record 2.
  EXPECT_EQ(t.recordCount, 25);
  EXPECT_EQ(t.chartEnd, 24);
  EXPECT_EQ(t.lastAccountRecord, 21);  // records 2..21 hold 1000..1190
  // 21 / 9 = 2.33: step 2.
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(t.marks[static_cast<std::size_t>(k)], 2 * k);
  EXPECT_EQ(t.NumberOf(1), std::string(10, '\0'));
  EXPECT_TRUE(t.NumberOf(24).empty());

  // Find returns a record number; 0 can mean "not found" because records start at 1.
  EXPECT_EQ(t.Find("1050"), 7);
  EXPECT_EQ(t.Find("1051"), 0);
  EXPECT_EQ(t.Find("1000"), 2);
  EXPECT_EQ(t.Find("1190"), 21);
  // Mark 3 is record 6 (1040); mark 2 record 4 (1020) is below 1035.
  EXPECT_EQ(t.StartRecord(std::string("1035      ")), 4);
  EXPECT_EQ(t.StartRecord(std::string("0500      ")), 1);
  // A start record is the last mark whose number is not above the one sought, or record 1 if even
  // the first mark is above it. For 9999 that is mark 9, record 18, which holds 1160.
  EXPECT_EQ(t.StartRecord(std::string("9999      ")), 18);
}

}  // namespace
}  // namespace kp
