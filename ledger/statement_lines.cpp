/*
 * Converts statement lines and their grouping between fixed-length records, structures in memory
 * and an editable text form. On the binary side the readers take their record count from
 * ShortRecordCount, which stops at the marker that WithEndMarker puts behind the encoded records.
 * GroupingFile mirrors the stored records slot by slot, while Grouping::From reduces it to the
 * groups in use, the form CheckLayout works on. LoadLayoutFile picks the client's bytes or the
 * default's and leaves decoding to the caller. The text parsers collect errors and carry on with
 * the next line, so their result is complete only when no error was added.
 */
#include "ledger/statement_lines.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

#include "core/file_layer.h"
#include "core/mbf.h"
#include "core/paths.h"
#include "core/record_file.h"
#include "core/text.h"

namespace kp {

std::string StatementLineFileName(std::string_view client) {
  return "C" + std::string(client) + "LN.GL3";
}
std::string GroupingFileName(std::string_view client) {
  return "C" + std::string(client) + "RG.GL3";
}

// The division drops a partial record at the end. The search for the marker covers only the tail
// of the file: with 100-byte records and 42 of them it looks at records 41 and 42, and a marker in
// 42 gives 41. Bytes that follow the marker are ignored with it.
long ShortRecordCount(std::span<const std::uint8_t> bytes, int recordLength) {
  long count = static_cast<long>(bytes.size() / static_cast<std::size_t>(recordLength));
  if (recordLength >= 128 || count == 0) return count;
  const long first = std::max(1L, count - 128 / recordLength);
  // The first marker found decides, so the scan runs forward; going backward could stop at a later
  // record that happens to begin with the same bytes.
  for (long n = first; n <= count; ++n) {
    const std::uint8_t* r =
        bytes.data() + static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(recordLength);
    if (r[0] == kEndMarkerByte && r[1] == kEndMarkerByte) return n - 1;
  }
  return count;
}

// The length of `records` must be a whole multiple of recordLength, since the check and the
// marker's position both step by whole records.
std::vector<std::uint8_t> WithEndMarker(std::vector<std::uint8_t> records, int recordLength) {
  const std::size_t len = static_cast<std::size_t>(recordLength);
  if (records.empty()) return records;
  // A data record that looks like the marker could make ShortRecordCount end the file early on the
  // next read, so it is refused before anything is appended.
  for (std::size_t at = 0; at < records.size(); at += len) {
    if (records[at] == kEndMarkerByte && records[at + 1] == kEndMarkerByte) {
      throw LedgerFormatError("record " + std::to_string(at / len + 1) +
                              " begins with the end-marker bytes FD FD");
    }
  }
  const std::size_t last = records.size() - len;
  records.insert(records.end(), records.begin() + static_cast<std::ptrdiff_t>(last), records.end());
  records[last + len] = kEndMarkerByte;
  records[last + len + 1] = kEndMarkerByte;
  return records;
}

// --- statement lines ------------------------------------------------------------

StatementLines StatementLines::FromRecords(std::vector<StatementLine> records) {
  StatementLines s;
  s.records = std::move(records);
  for (std::size_t i = 0; i < s.records.size(); ++i) {
    const int n = s.records[i].number;
    if (n >= 1 && n < kLineSlots)
      s.recordOf[static_cast<std::size_t>(n)] = static_cast<long>(i) + 1;
  }
  return s;
}

// The pointer refers into `records`, so it lasts only until that vector is changed or the object
// is destroyed.
const StatementLine* StatementLines::Find(int line) const {
  if (!Exists(line)) return nullptr;
  return &records[static_cast<std::size_t>(recordOf[static_cast<std::size_t>(line)] - 1)];
}

StatementLines ReadStatementLines(std::span<const std::uint8_t> bytes) {
  const long count = ShortRecordCount(bytes, kStatementLineRecordLength);
  std::vector<StatementLine> records;
  records.reserve(static_cast<std::size_t>(count));
  for (long n = 1; n <= count; ++n) {
    const std::uint8_t* r =
        bytes.data() + static_cast<std::size_t>(n - 1) * kStatementLineRecordLength;
    records.push_back({GetInt16(r), FixedText<30>::FromBytes(r + 2)});
  }
  return StatementLines::FromRecords(std::move(records));
}

// Numbers are not limited to 1 to 99 here; they only have to fit the field. The number fills the
// first two bytes, so -515, which is FD FD in 16 bits, is refused by WithEndMarker. No lines give
// no bytes, not a lone marker.
std::vector<std::uint8_t> EncodeStatementLines(std::span<const StatementLine> lines) {
  std::vector<std::uint8_t> bytes(lines.size() * kStatementLineRecordLength, ' ');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::uint8_t* r = bytes.data() + i * kStatementLineRecordLength;
    PutInt16(r, lines[i].number);
    lines[i].description.Store(r + 2);
  }
  return WithEndMarker(std::move(bytes), kStatementLineRecordLength);
}

// --- grouping -------------------------------------------------------------------

GroupingFile ReadGroupingFile(std::span<const std::uint8_t> bytes) {
  const long count = ShortRecordCount(bytes, kGroupingRecordLength);
  GroupingFile file;
  std::array<std::uint8_t, kGroupingRecordLength> zero{};
  // Stands in a zero record for one the file lacks, so a short or empty file needs no special case
  // below: a type byte of 0 makes Type() 0 and the group counts as not in use.
  const auto record = [&](long n) {
    return n <= count ? bytes.data() + static_cast<std::size_t>(n - 1) * kGroupingRecordLength
                      : zero.data();
  };
  // These offsets must stay the same as in EncodeGrouping; the fields fill the 100 bytes without a
  // gap, the last three being kept so that a file read and written again loses nothing.
  for (long n = 1; n <= 2 * kGroupRecords; ++n) {
    const std::uint8_t* r = record(n);
    StatementGroup& g = file.groups[static_cast<std::size_t>(n - 1)];
    g.typeDigit = static_cast<char>(r[0]);
    g.endLine = GetInt16(r + 1);
    g.heading = FixedText<30>::FromBytes(r + 3);
    g.totalCaption = FixedText<30>::FromBytes(r + 33);
    g.sign = static_cast<char>(r[63]);
    g.subtotalCaption = FixedText<30>::FromBytes(r + 64);
    g.subtotalSign = static_cast<char>(r[94]);
    g.levelDigit = static_cast<char>(r[95]);
    g.clearFlag = static_cast<char>(r[96]);
    g.unused = FixedText<3>::FromBytes(r + 97);
  }
  const std::uint8_t* r = record(kRangeRecord);
  // Each range takes four bytes, low before high: range 6 has index 5 and lies at bytes 20 to 23.
  for (std::size_t i = 0; i < file.ranges.size(); ++i) {
    file.ranges[i] = {GetInt16(r + 4 * i), GetInt16(r + 4 * i + 2)};
  }
  return file;
}

// Writes all 41 records even when most groups are unused, because the ranges are found by their
// fixed position in record 41. With the marker that makes 4200 bytes. The blank fill covers the
// rest of the range record behind its 40 bytes.
std::vector<std::uint8_t> EncodeGrouping(const GroupingFile& file) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kRangeRecord) * kGroupingRecordLength,
                                  ' ');
  for (std::size_t i = 0; i < file.groups.size(); ++i) {
    const StatementGroup& g = file.groups[i];
    std::uint8_t* r = bytes.data() + i * kGroupingRecordLength;
    r[0] = static_cast<std::uint8_t>(g.typeDigit);
    PutInt16(r + 1, g.endLine);
    g.heading.Store(r + 3);
    g.totalCaption.Store(r + 33);
    r[63] = static_cast<std::uint8_t>(g.sign);
    g.subtotalCaption.Store(r + 64);
    r[94] = static_cast<std::uint8_t>(g.subtotalSign);
    r[95] = static_cast<std::uint8_t>(g.levelDigit);
    r[96] = static_cast<std::uint8_t>(g.clearFlag);
    g.unused.Store(r + 97);
  }
  std::uint8_t* r =
      bytes.data() + static_cast<std::size_t>(kRangeRecord - 1) * kGroupingRecordLength;
  for (std::size_t i = 0; i < file.ranges.size(); ++i) {
    PutInt16(r + 4 * i, file.ranges[i].low);
    PutInt16(r + 4 * i + 2, file.ranges[i].high);
  }
  return WithEndMarker(std::move(bytes), kGroupingRecordLength);
}

// Unused slots are skipped wherever they stand, so gaps between groups do no harm. The order is
// kept as stored and nothing is sorted.
Grouping Grouping::From(const GroupingFile& file) {
  Grouping g;
  for (std::size_t i = 0; i < file.groups.size(); ++i) {
    const StatementGroup& group = file.groups[i];
    if (!group.InUse()) continue;
    // The slot alone tells the statements apart: indexes 0 to 19 are the balance sheet, 20 to 39
    // the income statement.
    if (i < kGroupRecords) {
      g.balanceSheet.push_back(group);
      g.lastBalanceSheetLine = group.endLine;
    } else {
      g.incomeStatement.push_back(group);
    }
  }
  g.ranges = file.ranges;
  return g;
}

const StatementGroup* Grouping::IncomeGroupOf(int line) const {
  for (const StatementGroup& group : incomeStatement) {
    if (group.endLine >= line) return &group;
  }
  return nullptr;
}

// Gathers every problem instead of stopping at the first. The groups tested are those
// Grouping::From kept, so a type digit on a group without a valid end line does not count.
std::vector<std::string> CheckLayout(const StatementLines& lines, const Grouping& grouping) {
  std::vector<std::string> problems;
  const auto hasType = [](const std::vector<StatementGroup>& groups, int type) {
    return std::any_of(groups.begin(), groups.end(),
                       [type](const StatementGroup& g) { return g.Type() == type; });
  };
  if (!hasType(grouping.balanceSheet, 2))
    problems.emplace_back("no balance-sheet group of type 2 starts liabilities and equity");
  if (!hasType(grouping.incomeStatement, 3))
    problems.emplace_back("no income-statement group of type 3 gives the percentage base");
  // Without income groups the balance sheet's last line is the last one printed, and any existing
  // line above it is reported.
  const int lastLine = grouping.incomeStatement.empty() ? grouping.lastBalanceSheetLine
                                                        : grouping.incomeStatement.back().endLine;
  const LineRange& depreciation = grouping.Range(kRangeDepreciation);
  for (int line = 1; line < kLineSlots; ++line) {
    if (!lines.Exists(line)) continue;
    const std::string name = "line " + std::to_string(line);
    // A line above all groups gets this one message; the range test is skipped for it.
    if (line > lastLine) {
      problems.push_back(name + " lies above the last group and is never printed");
      continue;
    }
    // The last balance-sheet line decides which set of ranges must hold the line. Range 7 is not
    // accepted as cover, since it marks a line that the others should already include.
    if (line <= grouping.lastBalanceSheetLine) {
      bool held = false;
      for (int r :
           {kRangeSources1, kRangeSources2, kRangeSources3, kRangeComponents1, kRangeComponents2}) {
        held = held || grouping.Range(r).Holds(line);
      }
      if (!held)
        problems.push_back(name + " is in none of ranges 5, 6, 8, 9 and 10 (statement of changes)");
    } else {
      bool held = false;
      for (int r : {kRangeOperating, kRangeExtraordinary, kRangeIncomeTax})
        held = held || grouping.Range(r).Holds(line);
      if (!held)
        problems.push_back(name + " is in none of ranges 1, 2 and 3 (statement of changes)");
    }
  }
  // A low line of 0 means that no depreciation range is set. Only the low end is compared with
  // range 1.
  if (depreciation.low != 0 && !grouping.Range(kRangeOperating).Holds(depreciation.low)) {
    problems.emplace_back("the depreciation range 4 lies outside the operating range 1");
  }
  // The high line of range 6 is the last asset line, so a start above it is not an asset. A range
  // 7 left at 0 passes both tests.
  const int lowDepreciationLine = grouping.Range(kRangeDepreciationLine).low;
  if (lowDepreciationLine > grouping.lastBalanceSheetLine ||
      lowDepreciationLine > grouping.Range(kRangeSources2).high) {
    problems.emplace_back("range 7 does not start at an asset line (the accumulated depreciation)");
  }
  return problems;
}

// --- client file or default -----------------------------------------------------

LayoutFile LoadLayoutFile(LayoutKind kind, std::string_view client,
                          const std::filesystem::path& dataDir,
                          const std::filesystem::path& programDir) {
  const int length =
      kind == LayoutKind::kStatementLines ? kStatementLineRecordLength : kGroupingRecordLength;
  const auto fileName = [kind](std::string_view code) {
    return kind == LayoutKind::kStatementLines ? StatementLineFileName(code)
                                               : GroupingFileName(code);
  };
  // A path that does not resolve and a read that yields nothing both come back as none, which lets
  // the caller treat them alike.
  const auto load = [&](const std::filesystem::path& dir,
                        std::string_view code) -> std::optional<LayoutFile> {
    std::optional<std::filesystem::path> path = ResolveInDirectory(dir, fileName(code));
    if (!path) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(*path);
    if (!bytes) return std::nullopt;
    return LayoutFile{*path, std::move(*bytes), false};
  };
  std::optional<LayoutFile> own = load(dataDir, client);
  // The file's size is not enough to choose it: one that holds no records before its marker gives
  // way to the default as well.
  if (own && ShortRecordCount(own->bytes, length) > 0) return std::move(*own);
  // An empty code already names the default file, so there is nothing further to fall back to; the
  // file is returned even without records, or an empty result if there is none.
  if (client.empty()) return own ? std::move(*own) : LayoutFile{};
  std::optional<LayoutFile> standard = load(programDir, "");
  // isDefault is set here too although no file was found, and the empty path tells the two cases
  // apart.
  if (!standard) return LayoutFile{{}, {}, true};
  standard->isDefault = true;
  return std::move(*standard);
}

// --- text form ------------------------------------------------------------------

namespace {

std::string_view Trim(std::string_view s) { return text::Trim(s, " \t\r"); }

// The whole text must be the number: "12x", an empty text and a value too large for int all give
// none. A minus sign is accepted, so callers check the range themselves; a leading plus is not.
std::optional<int> Integer(std::string_view s) {
  s = Trim(s);
  int value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Splits text into lines, calling f(lineNumber, line) for lines that are not
// blank and not comments.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
  // Skipped lines are counted too, so the numbers in errors match the text as an editor shows it.
  int number = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++number;
    // Trimming also removes the "\r" of a CRLF line end. Since only the first character is tested
    // for "#", one further along belongs to the description.
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == '#') continue;
    f(number, t);
  }
}

// A field text: ASCII, at most 30 characters.
bool CheckText(std::string_view text, int line, std::string_view what,
               std::vector<TextError>& errors) {
  // Bytes of UTF-8 characters lie above 126 when taken as unsigned and are refused here, as is a
  // tab inside the text. Past this loop one byte is one character, so size() is the length that
  // FixedText<30> has to hold.
  for (unsigned char c : text) {
    if (c < 32 || c > 126) {
      errors.push_back({line, std::string(what) + " holds a character that is not plain ASCII"});
      return false;
    }
  }
  if (text.size() > 30) {
    errors.push_back({line, std::string(what) + " is longer than 30 characters"});
    return false;
  }
  return true;
}

}  // namespace

std::vector<StatementLine> ParseStatementLinesText(std::string_view text,
                                                   std::vector<TextError>& errors) {
  std::vector<StatementLine> lines;
  // Holds the text line where each number was first given; 0 can mean "not yet" because
  // ForEachLine counts from 1.
  std::array<int, kLineSlots> seenAt{};
  ForEachLine(text, [&](int number, std::string_view t) {
    const std::size_t gap = t.find_first_of(" \t");
    const std::optional<int> n = Integer(t.substr(0, gap));
    if (!n || *n < 1 || *n > 99) {
      errors.push_back({number, "a statement line starts with its number, 1 to 99"});
      return;
    }
    // A number alone on its line is valid and gets a blank description.
    const std::string_view description =
        gap == std::string_view::npos ? std::string_view() : Trim(t.substr(gap));
    if (!CheckText(description, number, "the description", errors)) return;
    int& seen = seenAt[static_cast<std::size_t>(*n)];
    if (seen != 0) {
      errors.push_back({number, "line " + std::to_string(*n) + " is already described on line " +
                                    std::to_string(seen)});
      return;
    }
    // Marked only after all checks, so a refused line does not claim its number and a later
    // correct one is accepted. Of two valid lines the first is kept, unlike in
    // StatementLines::FromRecords.
    seen = number;
    lines.push_back({*n, FixedText<30>::From(description)});
  });
  return lines;
}

namespace {

constexpr const char* kRangeForm = "a range line is: range number, low line, high line";

// "range low high": three whole numbers, each range 1 to 10 once.
bool ParseRangeLine(std::string_view t, int number, std::array<bool, 10>& seen, GroupingFile& file,
                    std::vector<TextError>& errors) {
  int values[3] = {0, 0, 0};
  std::string_view rest = t;
  // Takes one word per turn. When words run out, as in "6 10", Integer gets an empty text and the
  // form error follows.
  for (int& v : values) {
    rest = Trim(rest);
    const std::size_t gap = rest.find_first_of(" \t");
    const std::optional<int> n = Integer(rest.substr(0, gap));
    if (!n) {
      errors.push_back({number, kRangeForm});
      return false;
    }
    v = *n;
    rest = gap == std::string_view::npos ? std::string_view() : rest.substr(gap);
  }
  // Anything behind the third number is refused, so "4 20 25 30" does not pass as 20 to 25.
  if (!Trim(rest).empty()) {
    errors.push_back({number, kRangeForm});
    return false;
  }
  if (values[0] < 1 || values[0] > 10) {
    errors.push_back({number, "the range number is 1 to 10"});
    return false;
  }
  // 0 is allowed so that a range can be written as unset, "4 0 0". Equal ends give a range of one
  // line.
  if (values[1] < 0 || values[1] > 99 || values[2] < 0 || values[2] > 99 || values[1] > values[2]) {
    errors.push_back({number, "a range is two lines 0 to 99, the low one first"});
    return false;
  }
  const auto at = static_cast<std::size_t>(values[0] - 1);
  if (seen[at]) {
    errors.push_back({number, "range " + std::to_string(values[0]) + " is given twice"});
    return false;
  }
  // Set only for a line that passed every check. "6 10 29" stores {10, 29} at index 5.
  seen[at] = true;
  file.ranges[at] = {values[1], values[2]};
  return true;
}

// A sign field: "-", "+" or blank (stored as a blank).
bool ParseSign(std::string_view f, char& out, int number, std::vector<TextError>& errors) {
  if (f.empty() || f == "+") {
    out = ' ';
  } else if (f == "-") {
    out = '-';
  } else {
    errors.push_back({number, R"(a sign field is "-", "+" or blank)"});
    return false;
  }
  return true;
}

// The "|"-separated fields of a group line, trimmed.
std::vector<std::string_view> GroupFields(std::string_view t) {
  std::vector<std::string_view> fields;
  for (std::string_view rest = t;;) {
    const std::size_t bar = rest.find('|');
    fields.push_back(Trim(rest.substr(0, bar)));
    if (bar == std::string_view::npos) return fields;
    rest = rest.substr(bar + 1);
  }
}

// A group from the nine fields of its line; `previousEnd` is the end line
// its end must lie above (`firstIncome` for the income statement's first
// group, whose message says why).
std::optional<StatementGroup> ParseGroup(const std::vector<std::string_view>& fields, int number,
                                         int previousEnd, bool firstIncome,
                                         std::vector<TextError>& errors) {
  // Indexes the fields without a size check; the caller has made sure that there are nine.
  const std::optional<int> type = Integer(fields[0]);
  if (!type || *type < 1 || *type > 9) {
    errors.push_back({number, "the group type is a digit 1 to 9"});
    return std::nullopt;
  }
  const std::optional<int> end = Integer(fields[1]);
  if (!end || *end < 1 || *end > 99) {
    errors.push_back({number, "the end line is 1 to 99"});
    return std::nullopt;
  }
  // Strictly rising end lines are what Grouping::IncomeGroupOf depends on; a group that ended with
  // its predecessor would hold no line.
  if (*end <= previousEnd) {
    errors.push_back(
        {number, firstIncome ? "the income statement's lines lie above the last balance-sheet line"
                             : "the end line must be above the end line of the group before"});
    return std::nullopt;
  }
  StatementGroup g;
  // The chain stops at the first failure, so a line reports one error even when several fields are
  // wrong.
  if (!CheckText(fields[2], number, "the heading", errors) ||
      !CheckText(fields[3], number, "the total caption", errors) ||
      !CheckText(fields[5], number, "the subtotal caption", errors) ||
      !ParseSign(fields[4], g.sign, number, errors) ||
      !ParseSign(fields[6], g.subtotalSign, number, errors)) {
    return std::nullopt;
  }
  const std::optional<int> level = fields[7].empty() ? std::optional<int>(0) : Integer(fields[7]);
  if (!level || *level < 0 || *level > 9) {
    errors.push_back({number, "the level is a digit 0 to 9"});
    return std::nullopt;
  }
  if (!fields[8].empty() && fields[8] != "Y") {
    errors.push_back({number, "the clear field is \"Y\" or blank"});
    return std::nullopt;
  }
  // The range checks above guarantee single digits, so adding to '0' gives the character the
  // record stores: type 3 becomes '3'.
  g.typeDigit = static_cast<char>('0' + *type);
  g.endLine = *end;
  g.heading = FixedText<30>::From(fields[2]);
  g.totalCaption = FixedText<30>::From(fields[3]);
  g.subtotalCaption = FixedText<30>::From(fields[5]);
  g.levelDigit = static_cast<char>('0' + *level);
  g.clearFlag = fields[8].empty() ? ' ' : 'Y';
  return g;
}

}  // namespace

GroupingFile ParseGroupingText(std::string_view text, std::vector<TextError>& errors) {
  GroupingFile file;
  enum class Section { kNone, kBalance, kIncome, kRanges } section = Section::kNone;
  int balanceCount = 0;
  int incomeCount = 0;
  std::array<bool, 10> rangeSeen{};
  // previousEnd is the bound for the next group, and lastBalanceEnd carries it over to the income
  // statement. That value comes from groups already read, so the balance-sheet section has to come
  // first for the bound to apply.
  int previousEnd = 0;
  int lastBalanceEnd = 0;
  ForEachLine(text, [&](int number, std::string_view t) {
    if (t.front() == '[') {
      if (t == "[balance-sheet]") {
        section = Section::kBalance;
      } else if (t == "[income-statement]") {
        section = Section::kIncome;
      } else if (t == "[ranges]") {
        section = Section::kRanges;
      } else {
        errors.push_back(
            {number, "unknown section " + std::string(t) +
                         " (sections: [balance-sheet], [income-statement], [ranges])"});
        // Lines under an unknown heading belong nowhere, so each is refused until a known section
        // begins.
        section = Section::kNone;
        return;
      }
      // The income statement takes the lines above the balance sheet's.
      previousEnd = section == Section::kIncome ? lastBalanceEnd : 0;
      return;
    }
    if (section == Section::kNone) {
      errors.push_back({number, "a group or range line before the first section"});
      return;
    }
    if (section == Section::kRanges) {
      ParseRangeLine(t, number, rangeSeen, file, errors);
      return;
    }
    const std::vector<std::string_view> fields = GroupFields(t);
    if (fields.size() != 9) {
      errors.push_back({number,
                        "a group line has 9 fields separated by \"|\": type | end line | heading | "
                        "total caption | sign | subtotal caption | sign | level | clear"});
      return;
    }
    // A reference, so that the increment below reaches the counter of the current statement.
    int& count = section == Section::kBalance ? balanceCount : incomeCount;
    if (count == kGroupRecords) {
      errors.push_back({number, "a statement has at most 20 groups"});
      return;
    }
    const std::optional<StatementGroup> g =
        ParseGroup(fields, number, previousEnd, section == Section::kIncome && count == 0, errors);
    if (!g) return;
    // Income groups start at index 20, which is record 21, however few balance-sheet groups there
    // are.
    file.groups[static_cast<std::size_t>(count +
                                         (section == Section::kBalance ? 0 : kGroupRecords))] = *g;
    // Count and bounds move only for an accepted group. A refused one leaves no gap: the next good
    // line takes its slot and is compared with the last accepted end line.
    ++count;
    previousEnd = g->endLine;
    if (section == Section::kBalance) lastBalanceEnd = g->endLine;
  });
  return file;
}

}  // namespace kp
