/*
 * Turns custom report files, fielding files and charts between raw bytes and forms a program can
 * search, and checks a report for lines that would not print as meant. A report is cut into fixed
 * records, and BuildTables then derives the page bounds and line count that the checks rely on, so
 * it has to run again once records change. Parameter texts are parsed on demand into account
 * ranges or pointers. Bytes behind the last whole record are kept and written back, so reading and
 * encoding alone change nothing in a file.
 */
#include "ledger/custom_report.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/basic_forms.h"
#include "core/mbf.h"
#include "core/record_file.h"
#include "core/text.h"
#include "ledger/statement_lines.h"

namespace kp {

namespace {

// Offsets counted from 0 into a custom record. The fields are adjacent: two 8-byte MBF doubles
// (126 + 8 = 134, 134 + 8 = 142), then two 4-byte MBF singles (142 + 4 = 146). CopyAmounts relies
// on the amounts ending exactly where the percentages start.
constexpr std::size_t kCurrentAt = 126;
constexpr std::size_t kYtdAt = 134;
constexpr std::size_t kCurrentPercentAt = 142;
constexpr std::size_t kYtdPercentAt = 146;

std::string_view BeforeStar(std::string_view text) { return text.substr(0, text.find('*')); }

// Subscript of a BASIC array: the value rounded to the nearest whole number.
long Subscript(double value) {
  // Written as a negated "less than" so that NaN, which fails every comparison, lands here
  // together with infinities and huge values; casting those to long would be undefined. As a page
  // number, -1 is then rejected by LineOnPage.
  if (!(std::fabs(value) < 1e9)) return -1;
  // Under the default rounding mode a tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4.
  return static_cast<long>(std::nearbyint(value));
}

// Cuts or pads to the ten characters of an account number, so that texts of different length
// compare position by position: "100" becomes "100" and seven spaces.
std::string Field10(std::string_view text) {
  std::string s(text.substr(0, std::min<std::size_t>(10, text.size())));
  s.resize(10, ' ');
  return s;
}

}  // namespace

std::string CustomReportFileName(std::string_view client) {
  return "C" + std::string(client) + ".GL5";
}

// --- records --------------------------------------------------------------------

std::string_view CustomRecord::PrintedDescription() const { return BeforeStar(description()); }

double CustomRecord::currentAmount() const { return FromMbfDouble(bytes.data() + kCurrentAt); }
double CustomRecord::ytdAmount() const { return FromMbfDouble(bytes.data() + kYtdAt); }
float CustomRecord::currentPercent() const {
  return FromMbfSingle(bytes.data() + kCurrentPercentAt);
}
float CustomRecord::ytdPercent() const { return FromMbfSingle(bytes.data() + kYtdPercentAt); }

// Both amounts are converted before a byte is written, so a conversion that throws leaves the
// record as it was.
void CustomRecord::SetAmounts(double current, double ytd) {
  const auto a = ToMbfDouble(current);
  const auto b = ToMbfDouble(ytd);
  std::copy(a.begin(), a.end(), bytes.begin() + kCurrentAt);
  std::copy(b.begin(), b.end(), bytes.begin() + kYtdAt);
}

void CustomRecord::SetPercents(float current, float ytd) {
  const auto a = ToMbfSingle(current);
  const auto b = ToMbfSingle(ytd);
  std::copy(a.begin(), a.end(), bytes.begin() + kCurrentPercentAt);
  std::copy(b.begin(), b.end(), bytes.begin() + kYtdPercentAt);
}

// Copies the 16 stored bytes of both amounts instead of going through SetAmounts, because a double
// holds fewer mantissa bits than MBF and a round trip could change the last ones. The percentages
// stay untouched.
void CustomRecord::CopyAmounts(const CustomRecord& from) {
  std::copy(from.bytes.begin() + kCurrentAt, from.bytes.begin() + kCurrentPercentAt,
            bytes.begin() + kCurrentAt);
}

// Blanks the whole field first, so a shorter text leaves nothing of the old one behind; a longer
// text is cut at `width`. The caller must keep at + width within the record, as nothing here
// checks it.
void CustomRecord::SetText(std::size_t at, std::size_t width, std::string_view text) {
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
            bytes.begin() + static_cast<std::ptrdiff_t>(at + width),
            static_cast<std::uint8_t>(' '));
  std::memcpy(bytes.data() + at, text.data(), std::min(width, text.size()));
}

// Builds a description of at most 40 characters, normally ended by " *", the mark
// PrintedDescription stops at. A text already ending in "*" gets no second one, and a blank text
// becomes "*" alone, which prints as nothing.
std::string MakeDescription(std::string_view text) {
  std::string padded(text.substr(0, std::min<std::size_t>(40, text.size())));
  padded.resize(40, ' ');
  const std::string_view kept = text::TrimRight(padded);
  if (kept.empty()) return "*";
  if (kept.back() == '*') return std::string(kept);
  std::string out = std::string(kept) + " *";
  // A text of 38 characters just fits with its " *". One of 39 or 40 loses the star in this cut,
  // and PrintedDescription then takes the field whole unless the text holds a star of its own.
  if (out.size() > 40) out.resize(40);
  return out;
}

// --- the report file --------------------------------------------------------------

void CustomReport::BuildTables() {
  // Clears earlier results, so the tables can be rebuilt on the same report.
  pageEnd.fill(0);
  lastPage = 0;
  const long count = RecordCount();
  for (long r = 1; r <= count; ++r) {
    const int page = Record(r).page();
    // Records with a page outside the table are left out here; CheckCustomReport reports them.
    if (page >= 1 && page <= kCustomPages) {
      // Later records overwrite earlier ones, so the entry ends as the last record that names this
      // page.
      pageEnd[static_cast<std::size_t>(page)] = r;
      lastPage = std::max(lastPage, page);
    }
  }
  // Stays 1 when no record from 2 on is in use, even for a file without records. Loops up to
  // lineCount therefore need RecordCount() as a second bound.
  lineCount = 1;
  for (long r = count; r >= 2; --r) {
    if (Record(r).type() != kLineEmpty) {
      lineCount = r;
      break;
    }
  }
  // Must run upward, since a page without records takes over the end of the page before, which has
  // to be final by then. With page 1 ending at record 5, page 2 absent and page 3 ending at 9,
  // page 2 also gets 5. Ends lying in the empty records at the back are pulled in to lineCount.
  for (int p = 1; p <= lastPage; ++p) {
    long& e = pageEnd[static_cast<std::size_t>(p)];
    if (e == 0) e = pageEnd[static_cast<std::size_t>(p - 1)];
    if (e > lineCount) e = lineCount;
  }
}

CustomReport ReadCustomReport(std::span<const std::uint8_t> bytes) {
  CustomReport report;
  const std::size_t whole = bytes.size() / kCustomRecordLength;
  report.records.resize(whole);
  for (std::size_t i = 0; i < whole; ++i) {
    std::memcpy(report.records[i].bytes.data(), bytes.data() + i * kCustomRecordLength,
                kCustomRecordLength);
  }
  // The incomplete record at the end, if there is one, is kept byte for byte for
  // EncodeCustomReport to append again.
  report.tail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(whole * kCustomRecordLength),
                     bytes.end());
  report.BuildTables();
  return report;
}

std::vector<std::uint8_t> EncodeCustomReport(const CustomReport& report) {
  std::vector<std::uint8_t> out;
  out.reserve(report.records.size() * kCustomRecordLength + report.tail.size());
  for (const CustomRecord& r : report.records)
    out.insert(out.end(), r.bytes.begin(), r.bytes.end());
  out.insert(out.end(), report.tail.begin(), report.tail.end());
  return out;
}

// --- ranges and pointers ------------------------------------------------------------

std::vector<CustomRange> MakeRangeList(std::string_view parameter) {
  std::vector<std::string> texts;
  std::size_t start = 0;  // the comma that ended the range before
  bool first = true;
  // Stops after kCustomRanges ranges; whatever text follows the last comma taken is ignored.
  for (int k = 1; k <= kCustomRanges; ++k) {
    // The first range starts at 0, the others just behind the comma that ended the one before.
    const std::size_t from = first ? 0 : start + 1;
    first = false;
    const std::size_t comma =
        from <= parameter.size() ? parameter.find(',', from) : std::string_view::npos;
    if (comma != std::string_view::npos) {
      std::string range(parameter.substr(from, comma - from));
      range.resize(21, ' ');
      range.resize(21);
      texts.push_back(range);
      start = comma;
      continue;
    }
    // No comma follows, so this is the last range: at most 21 characters, cut at a "*". An empty
    // parameter still yields one range, with both ends blank.
    std::string range(from <= parameter.size() ? parameter.substr(from, 21) : std::string_view{});
    range.resize(21, ' ');
    const std::size_t star = range.find('*');
    if (star != std::string::npos) range.resize(star);
    texts.push_back(range);
    break;
  }
  std::vector<CustomRange> ranges;
  for (std::string& text : texts) {
    // Brings the three ways of writing a range to one layout with the dash at offset 10. "1000"
    // becomes a range from 1000 to 1000; "100-200" has its first part padded to ten characters; a
    // dash already at offset 10 needs no change.
    const std::size_t dash = text.find('-');
    std::string normal;
    if (dash == std::string::npos) {
      const std::string part = Field10(text);
      normal = part + "-" + part;
    } else if (dash == 10) {
      normal = text;
    } else {
      normal = Field10(text.substr(0, dash)) + text.substr(dash);
    }
    // Guarantees that both substr calls below find ten characters, however short the second number
    // is.
    normal.resize(21, ' ');  // a 21-character text: from-part, "-", to-part
    CustomRange range;
    range.from = normal.substr(0, 10);
    range.to = normal.substr(11, 10);
    ranges.push_back(std::move(range));
  }
  return ranges;
}

PointerTarget ParsePointer(std::string_view parameter) {
  PointerTarget t;
  t.page = Val(parameter);
  const std::size_t comma = parameter.find(',');
  t.line = comma == std::string_view::npos ? Val(parameter.substr(0, 5))
                                           : Val(parameter.substr(comma + 1, 5));
  return t;
}

// --- checks -------------------------------------------------------------------------

namespace {

std::string Where(const CustomRecord& r) {
  return "page " + std::to_string(r.page()) + ", line " + std::to_string(r.line());
}

// `maxType` is exclusive. Pointers pass kLineUnderline, so that a line of that type or above does
// not count as a target; percentage bases pass 256, which lies above the known types 1 to 15.
bool LineOnPage(const CustomReport& report, long page, int line, int maxType) {
  if (page < 1 || page > kCustomPages) return false;
  for (long i = report.First(static_cast<int>(page)); i <= report.Last(static_cast<int>(page));
       ++i) {
    const CustomRecord& r = report.Record(i);
    if (r.line() == line && r.type() < maxType) return true;
  }
  return false;
}

}  // namespace

// Collects problems in record order and changes nothing in the report. It needs current tables
// from BuildTables, and `fieldingCount` is the number of column formats available. One record can
// produce several entries.
std::vector<CustomProblem> CheckCustomReport(const CustomReport& report, long fieldingCount) {
  std::vector<CustomProblem> out;
  const auto add = [&](long r, std::string text) {
    out.push_back({r, "record " + std::to_string(r) + " (" + Where(report.Record(r)) +
                          "): " + std::move(text)});
  };
  int highest = 0;
  for (long r = 1; r <= report.lineCount && r <= report.RecordCount(); ++r) {
    const CustomRecord& rec = report.Record(r);
    const int type = rec.type();
    if (type == kLineEmpty) continue;
    const int page = rec.page();
    if (page < 1 || page > kCustomPages) {
      add(r, "the page is not 1 to 25, so the line is never printed");
    } else if (page < highest) {
      add(r, "comes after a record of page " + std::to_string(highest) +
                 "; a page's records must follow each other, so this one is not on its page");
    }
    highest = std::max(highest, page);
    if (type > kLineSpacing2)
      add(r, "line type " + std::to_string(type) + " is not 1 to 15; the line is ignored");

    if (type == kLineStatementRange || type == kLineAccountRange) {
      // Count the comma-separated ranges the text holds before any "*".
      const std::string_view text = BeforeStar(rec.parameter());
      // Fifteen commas before the star mean sixteen ranges, the first count that is reported.
      const long commas = std::count(text.begin(), text.end(), ',');
      if (commas + 1 > kCustomRanges) {
        add(r, "holds " + std::to_string(commas + 1) + " ranges; only the first 15 count");
      }
      for (const CustomRange& range : MakeRangeList(rec.parameter())) {
        // Statement lines compare as numbers, accounts as ten-character text, and the two can
        // disagree: 90-100 is in order as statement lines but reversed as accounts, because "9"
        // sorts after "1".
        const bool reversed =
            type == kLineStatementRange ? Val(range.from) > Val(range.to) : range.from > range.to;
        if (reversed) {
          add(r, "the range \"" + std::string(text::TrimRight(range.from)) + "-" +
                     std::string(text::TrimRight(range.to)) + "\" runs backwards and adds nothing");
        }
      }
    }
    if (type == kLinePointer) {
      const PointerTarget t = ParsePointer(rec.parameter());
      const long page = Subscript(t.page);
      const long line = Subscript(t.line);
      // A pointer with page or line exactly 0 is not checked.
      if (t.page != 0 && t.line != 0 &&
          !LineOnPage(report, page, static_cast<int>(line), kLineUnderline)) {
        add(r, "points to page " + std::to_string(page) + ", line " + std::to_string(line) +
                   ", which holds no amount line; it gets 0");
      }
    }
    const int base = rec.percentBase();
    // Bases 0 and 100 are not looked up as line numbers. Any other base must be a line on the
    // record's own page.
    if (base != 0 && base != 100 && type >= 1 && type <= 10 &&
        !LineOnPage(report, page, base, 256)) {
      add(r, "its percentage base is line " + std::to_string(base) + ", which page " +
                 std::to_string(page) + " does not hold; no percentages are computed for it");
    }
    const bool usesFormat = (type >= 1 && type <= 10) || type == kLineUnderline;
    if (usesFormat && rec.format() > fieldingCount) {
      add(r, "names column format " + std::to_string(rec.format()) +
                 ", but the fielding file holds " + std::to_string(fieldingCount));
    }
  }
  return out;
}

// --- column formats -------------------------------------------------------------------

std::size_t ColumnFormat::ColumnAt(int k) {
  // Offset of the byte holding each column's position; its mask begins one byte later. Entry 0
  // only fills the subscript, as k is clamped to 1..4.
  static constexpr std::size_t at[5] = {0, 1, 17, 24, 40};
  return at[std::clamp(k, 1, 4)];
}

std::string_view ColumnFormat::maskField(int k) const {
  return {reinterpret_cast<const char*>(bytes.data() + ColumnAt(k) + 1), MaskWidth(k)};
}

// Takes the mask up to its first space and appends "-": a field of "###.##" and blanks gives
// "###.##-". A field without a space is used whole, a blank one gives "-" alone.
std::string ColumnFormat::Mask(int k) const {
  const std::string_view field = maskField(k);
  return std::string(field.substr(0, field.find(' '))) + "-";
}

// Returns the column numbers from left to right by print position: positions 50, 10, 70, 30 give
// 2, 4, 1, 3. The strict comparison leaves equal positions in number order and lets the loop end,
// since equal neighbours are never swapped.
std::array<int, 4> ColumnFormat::ColumnOrder() const {
  std::array<int, 4> order = {1, 2, 3, 4};
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
      if (column(order[i + 1]) < column(order[i])) {
        std::swap(order[i], order[i + 1]);
        swapped = true;
      }
    }
  }
  return order;
}

void ColumnFormat::SetMask(int k, std::string_view mask) {
  const std::size_t at = ColumnAt(k) + 1;
  const std::size_t width = MaskWidth(k);
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
            bytes.begin() + static_cast<std::ptrdiff_t>(at + width),
            static_cast<std::uint8_t>(' '));
  std::memcpy(bytes.data() + at, mask.data(), std::min(width, mask.size()));
}

// The end marker is a copy of the last format with its first two bytes replaced by kEndMarkerByte.
// Without formats there is nothing to copy and the trailer is empty.
std::vector<std::uint8_t> FieldingFile::StandardTrailer(const std::vector<ColumnFormat>& formats) {
  if (formats.empty()) return {};
  std::vector<std::uint8_t> marker(formats.back().bytes.begin(), formats.back().bytes.end());
  marker[0] = kEndMarkerByte;
  marker[1] = kEndMarkerByte;
  return marker;
}

FieldingFile ReadFieldingFile(std::span<const std::uint8_t> bytes) {
  FieldingFile file;
  const long count = ShortRecordCount(bytes, kFieldingRecordLength);
  file.formats.resize(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) {
    std::memcpy(file.formats[static_cast<std::size_t>(i)].bytes.data(),
                bytes.data() + static_cast<std::size_t>(i) * kFieldingRecordLength,
                kFieldingRecordLength);
  }
  // Everything behind the counted formats, an end marker included, is kept so that
  // EncodeFieldingFile can write it back.
  file.trailer.assign(bytes.begin() + count * kFieldingRecordLength, bytes.end());
  return file;
}

std::vector<std::uint8_t> EncodeFieldingFile(const FieldingFile& file) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < file.formats.size(); ++i) {
    const ColumnFormat& f = file.formats[i];
    // A format starting with both marker bytes could not be told from the end marker when read
    // back, so it is refused instead of written.
    if (f.bytes[0] == kEndMarkerByte && f.bytes[1] == kEndMarkerByte) {
      throw LedgerFormatError("fielding record " + std::to_string(i + 1) +
                              " begins with the end-marker bytes FD FD");
    }
    out.insert(out.end(), f.bytes.begin(), f.bytes.end());
  }
  out.insert(out.end(), file.trailer.begin(), file.trailer.end());
  return out;
}

// --- account tables --------------------------------------------------------------------

namespace {

const std::string kNulNumber(10, '\0');

// A number of ten NULs, ten spaces or a leading byte 255 does not count as an account. `n` must
// not be empty, as its first byte is read.
bool UsableNumber(std::string_view n) {
  return n != kNulNumber && n != std::string(10, ' ') && !(static_cast<unsigned char>(n[0]) == 255);
}

}  // namespace

// Decodes every whole record, the header and those behind the chart's end included, so that record
// numbers match positions in the file. recordCount, records and chartEnd must be set before
// NumberOf is called, because its bounds depend on them.
AccountTables AccountTables::FromChart(std::span<const std::uint8_t> chartBytes) {
  AccountTables t;
  t.recordCount = static_cast<long>(chartBytes.size() / kChartRecordLength);
  t.records.reserve(static_cast<std::size_t>(t.recordCount));
  for (long r = 1; r <= t.recordCount; ++r) {
    const std::uint8_t* p =
        chartBytes.data() + static_cast<std::size_t>(r - 1) * kChartRecordLength;
    t.records.push_back(DecodeChartAccount(p));
    t.lineOf.push_back(std::nearbyint(Val(t.records.back().lineField.view())));
    // Only the first status 0 from record 2 on ends the chart; the header's status is not looked
    // at.
    if (r >= 2 && t.chartEnd == 0 && p[0] == 0) t.chartEnd = r;
  }
  const long inUse = t.chartEnd == 0 ? t.recordCount : t.chartEnd - 1;
  // Steps back over unusable numbers at the end of the accounts in use. If none is usable,
  // lastAccountRecord keeps its initial value.
  for (long r = inUse; r >= 2; --r) {
    if (UsableNumber(t.NumberOf(r))) {
      t.lastAccountRecord = r;
      break;
    }
  }
  // Nine evenly spaced records serve StartRecord as a coarse index. With 100 as last record the
  // step is 11 and the marks are 11, 22 up to 99; with 4 it rounds to 0, and NumberOf gives an
  // empty text for every mark.
  const long step = std::lround(static_cast<double>(t.lastAccountRecord) / 9.0);
  for (int k = 1; k <= 9; ++k) t.marks[static_cast<std::size_t>(k)] = step * k;
  return t;
}

// The header counts as ten NULs, which sort below any other number of that length. A record
// outside the chart gives an empty view, which callers must test before comparing.
std::string_view AccountTables::NumberOf(long r) const {
  if (r == 1) return kNulNumber;
  if (r < 2 || r > recordCount || (chartEnd != 0 && r >= chartEnd)) return {};
  return Record(r).number.view();
}

long AccountTables::Find(std::string_view key) const {
  // Stored numbers are ten characters wide, so a shorter key must be padded to compare equal.
  const std::string wanted = Field10(key);
  // Over the accounts in use: empty slots behind the chart are in no order
  // and would hide the accounts before them.
  const long last = chartEnd == 0 ? recordCount : chartEnd - 1;
  const AccountSearch s =
      SearchAccounts(2, last, wanted, [&](long r) { return Record(r).number.view(); });
  return s.found;
}

// Finds the first mark whose number is not below `from` and goes back one mark, since accounts
// from `from` on may lie between the two. With marks 11, 22 and 33 and `from` held by record 25,
// mark 33 stops the search and 22 is returned. A stop at the first mark gives record 1.
long AccountTables::StartRecord(std::string_view from) const {
  for (int k = 1; k <= 9; ++k) {
    const std::string_view number = NumberOf(marks[static_cast<std::size_t>(k)]);
    if (!number.empty() && !(number < from)) {
      return k == 1 ? 1 : std::max(1L, marks[static_cast<std::size_t>(k - 1)]);
    }
  }
  return std::max(1L, marks[9]);
}

}  // namespace kp
