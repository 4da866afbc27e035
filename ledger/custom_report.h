// The custom statement files: a client's report file ("C" + client +
// ".GL5", 154-byte records, no header, one record per report line) and the
// column formats shared by all clients ("FIELDING.GL5", 50-byte records,
// end marker); the report tables (line count, page ends, last page) and the
// chart's account tables (account numbers, last account record, the nine
// search marks) that the custom statement program works from.
//
// Report record (bytes counted from 1): 1 page, 2 line number, 3 line type
// (character codes), 4-43 description (printed up to the first "*"), 44-123
// parameter text, 124 format number (amount lines: fielding record; text
// lines: print column; page headings: report width), 125 style code, 126
// percentage base, 127-134 current-period amount and 135-142 year-to-date
// amount (MBF doubles), 143-146 and 147-150 their percentages (MBF singles),
// 151-154 unused.
//
// Fielding record: 1 description column, then for each of the four columns
// (current amount, current percentage, year-to-date amount, year-to-date
// percentage) its print column and its edit mask (15, 6, 15, 6 bytes,
// blank-padded, stored without the sign position); 48-50 unused.
//
// Records are kept as their bytes: a field nobody sets is written back as it
// was read. Plain code over bytes; the program, the definition tool and the
// tests share it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/chart.h"

namespace kp {

inline constexpr int kCustomRecordLength = 154;
inline constexpr int kFieldingRecordLength = 50;
inline constexpr int kCustomPages = 25;
inline constexpr int kCustomRanges = 15;
inline constexpr std::string_view kFieldingFileName = "FIELDING.GL5";

// "C" + client + ".GL5".
std::string CustomReportFileName(std::string_view client);

enum CustomLineType : int {
  kLineEmpty = 0,
  kLineStored = 1,
  kLineInput = 2,
  kLineAccount = 3,
  kLineStatementRange = 4,
  kLineAccountRange = 5,
  kLineTotal1 = 6,
  kLineTotal2 = 7,
  kLineTotal3 = 8,
  kLineTotal4 = 9,
  kLinePointer = 10,
  kLineUnderline = 11,
  kLineText = 12,
  kLineHeading = 13,
  kLineSpacing = 14,
  kLineSpacing2 = 15,
};

// One report line, as its 154 bytes.
struct CustomRecord {
  std::array<std::uint8_t, kCustomRecordLength> bytes{};

  int page() const { return bytes[0]; }
  int line() const { return bytes[1]; }
  int type() const { return bytes[2]; }
  std::string_view description() const { return Text(3, 40); }
  // The description up to its first "*" (all of it when there is none).
  std::string_view PrintedDescription() const;
  std::string_view parameter() const { return Text(43, 80); }
  int format() const { return bytes[123]; }
  char style() const { return static_cast<char>(bytes[124]); }
  int percentBase() const { return bytes[125]; }
  double currentAmount() const;
  double ytdAmount() const;
  float currentPercent() const;
  float ytdPercent() const;
  std::span<const std::uint8_t, 4> unused() const {
    return std::span<const std::uint8_t, 4>(bytes.data() + 150, 4);
  }

  void SetPage(int page) { bytes[0] = static_cast<std::uint8_t>(page); }
  void SetLine(int line) { bytes[1] = static_cast<std::uint8_t>(line); }
  void SetType(int type) { bytes[2] = static_cast<std::uint8_t>(type); }
  // Cut or blank-padded to the field.
  void SetDescription(std::string_view text) { SetText(3, 40, text); }
  void SetParameter(std::string_view text) { SetText(43, 80, text); }
  void SetFormat(int format) { bytes[123] = static_cast<std::uint8_t>(format); }
  void SetStyle(char style) { bytes[124] = static_cast<std::uint8_t>(style); }
  void SetPercentBase(int base) { bytes[125] = static_cast<std::uint8_t>(base); }
  // Throws std::range_error for a value MBF cannot hold.
  void SetAmounts(double current, double ytd);
  void SetPercents(float current, float ytd);
  // The eight-byte amounts of another record, as they stand.
  void CopyAmounts(const CustomRecord& from);

 private:
  std::string_view Text(std::size_t at, std::size_t width) const {
    return {reinterpret_cast<const char*>(bytes.data() + at), width};
  }
  void SetText(std::size_t at, std::size_t width, std::string_view text);
};

// The description made from a text: the text up to its last non-blank
// character, one blank and "*", cut to 40 characters; "*" for a blank text.
// A text that already ends in "*" is kept, so making it again changes nothing.
std::string MakeDescription(std::string_view text);

// A report file and its tables.
struct CustomReport {
  std::vector<CustomRecord> records;  // record r is records[r - 1]
  std::vector<std::uint8_t> tail;     // bytes behind the last whole record, kept

  // Report tables, made by BuildTables (ReadCustomReport calls it).
  long lineCount = 0;                            // N: the last record in use
  std::array<long, kCustomPages + 1> pageEnd{};  // E(0) .. E(25)
  int lastPage = 0;

  long RecordCount() const { return static_cast<long>(records.size()); }
  CustomRecord& Record(long r) { return records[static_cast<std::size_t>(r - 1)]; }
  const CustomRecord& Record(long r) const { return records[static_cast<std::size_t>(r - 1)]; }
  // Page p holds records First(p) .. Last(p); none when First > Last.
  long First(int page) const { return pageEnd[static_cast<std::size_t>(page - 1)] + 1; }
  long Last(int page) const { return pageEnd[static_cast<std::size_t>(page)]; }

  // N = the highest record from the count down to 2 whose type is not 0, 1
  // when there is none; E(p) = the last record of page p (pages 1 to 25),
  // then a page without records ends where the one before ends and no end
  // lies beyond N; last page = the highest page found.
  void BuildTables();
};

// Never throws: any length reads; a partial last record is kept as the tail.
CustomReport ReadCustomReport(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> EncodeCustomReport(const CustomReport& report);

// What FINCUS would compute or print differently from what the definition
// seems to ask: records outside page order, pointers and percentage bases
// that find no line, ranges that are reversed or too many, format numbers
// beyond the fielding file. Each names its record.
struct CustomProblem {
  long record = 0;
  std::string message;
};
std::vector<CustomProblem> CheckCustomReport(const CustomReport& report, long fieldingCount);

// --- range lists of statement-line and account range lines ---------------------

struct CustomRange {
  std::string from;  // 10 characters
  std::string to;    // 10 characters
};
// Up to 15 ranges from a parameter text, each normalised to a from-part and
// a to-part of 10 characters (a single value is its own range).
std::vector<CustomRange> MakeRangeList(std::string_view parameter);

// The page and line of a pointer line's parameter text ("2,5").
struct PointerTarget {
  double page = 0;
  double line = 0;
};
PointerTarget ParsePointer(std::string_view parameter);

// --- column formats -------------------------------------------------------------

struct ColumnFormat {
  std::array<std::uint8_t, kFieldingRecordLength> bytes{};

  int descriptionColumn() const { return bytes[0]; }
  // Print column of column k (1 to 4); 0 = not printed.
  int column(int k) const { return bytes[ColumnAt(k)]; }
  // The stored mask field of column k (15 or 6 bytes).
  std::string_view maskField(int k) const;
  // The mask in use: the field up to its first blank, then "-".
  std::string Mask(int k) const;
  // The column numbers 1 to 4 ordered by print column (neighbours swapped
  // until no later one is smaller; equal columns keep their order).
  std::array<int, 4> ColumnOrder() const;

  void SetDescriptionColumn(int c) { bytes[0] = static_cast<std::uint8_t>(c); }
  void SetColumn(int k, int c) { bytes[ColumnAt(k)] = static_cast<std::uint8_t>(c); }
  void SetMask(int k, std::string_view mask);

  static std::size_t ColumnAt(int k);  // byte offset of column k's print column
  static std::size_t MaskWidth(int k) { return (k == 1 || k == 3) ? 15 : 6; }
};

struct FieldingFile {
  std::vector<ColumnFormat> formats;  // fielding record r is formats[r - 1]
  // The end-marker record and whatever follows it, as read; empty for a
  // file without one.
  std::vector<std::uint8_t> trailer;

  long Count() const { return static_cast<long>(formats.size()); }
  // The end marker as the record files write it: the last record again with
  // FD FD in its first two bytes (none for no records).
  static std::vector<std::uint8_t> StandardTrailer(const std::vector<ColumnFormat>& formats);
};

// Never throws. The count ends at the end marker (Part of the record-file
// rules: looked for among the last records only).
FieldingFile ReadFieldingFile(std::span<const std::uint8_t> bytes);
// Throws LedgerFormatError for a record beginning with FD FD.
std::vector<std::uint8_t> EncodeFieldingFile(const FieldingFile& file);

// --- the chart as the custom statements search it ----------------------------------

struct AccountTables {
  // Record r of the chart is records[r - 1], every record of the file.
  std::vector<ChartAccount> records;
  long recordCount = 0;
  // The record that ended the chart (first status 0); records from it on
  // hold no account number in the tables.
  long chartEnd = 0;
  long lastAccountRecord = 0;
  std::array<long, 10> marks{};  // marks[1..9]
  // Statement line of record r (lineOf[r - 1]): the numeric value of its
  // line field rounded to a whole number.
  std::vector<double> lineOf;

  // The account number the tables hold for record r: ten bytes of code 0
  // for record 1, the number for a record in use, empty for the others.
  std::string_view NumberOf(long r) const;
  const ChartAccount& Record(long r) const { return records[static_cast<std::size_t>(r - 1)]; }

  // Binary search over the accounts in use by the ten-character key; 0 when
  // the account is not there.
  long Find(std::string_view key) const;
  // The record an account range's search starts at.
  long StartRecord(std::string_view from) const;

  static AccountTables FromChart(std::span<const std::uint8_t> chartBytes);
};

}  // namespace kp
