// The statement-line file ("C" + client + "LN.GL3", 32-byte records) and the
// grouping file ("C" + client + "RG.GL3", 100-byte records) that turn a chart
// into statements; a client without its own file uses the suite's default of
// the same kind on the program drive ("CLN.GL3", "CRG.GL3").
//
// Statement-line record: bytes 0-1 the line number (16-bit, 1..99 used),
// 2-31 the description. Grouping records 1-20 are the balance-sheet groups,
// 21-40 the income-statement groups, in printing order; record 41 holds ten
// (low, high) line ranges as 16-bit integers. Both files have records below
// 128 bytes, so the record behind the last one begins with FD FD.
//
// Also the text form the suite's default layout is kept in (data/defaults),
// read by kpdefaults, with errors reported by line.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/transactions.h"

namespace kp {

inline constexpr int kStatementLineRecordLength = 32;
inline constexpr int kGroupingRecordLength = 100;
inline constexpr int kGroupRecords = 20;  // per statement
inline constexpr int kRangeRecord = 41;
inline constexpr int kLineSlots = 100;  // lines 1..99 usable

std::string StatementLineFileName(std::string_view client);  // "C" + client + "LN.GL3"
std::string GroupingFileName(std::string_view client);       // "C" + client + "RG.GL3"

// Records of a file of short records: the whole-record count, cut at the
// first record beginning with FD FD among the last 128 / length ones.
long ShortRecordCount(std::span<const std::uint8_t> bytes, int recordLength);
// The records followed by the end marker (a copy of the last record with FD
// FD in its first two bytes); no bytes at all for no records. Throws
// LedgerFormatError for a record that itself begins with FD FD.
std::vector<std::uint8_t> WithEndMarker(std::vector<std::uint8_t> records, int recordLength);

// --- statement lines ------------------------------------------------------------

struct StatementLine {
  int number = 0;  // 16-bit; lines 1..99 are used
  FixedText<30> description;
};

struct StatementLines {
  std::vector<StatementLine> records;       // file order; record n is records[n - 1]
  std::array<long, kLineSlots> recordOf{};  // record number of line n (1..99), 0 when none

  // The later record wins when two hold the same number.
  static StatementLines FromRecords(std::vector<StatementLine> records);
  bool Exists(int line) const {
    return line >= 1 && line < kLineSlots && recordOf[static_cast<std::size_t>(line)] != 0;
  }
  // The line's record, nullptr when the line does not exist.
  const StatementLine* Find(int line) const;
};

StatementLines ReadStatementLines(std::span<const std::uint8_t> bytes);
// Throws std::range_error for a number outside 16 bits, LedgerFormatError for
// a record beginning with FD FD.
std::vector<std::uint8_t> EncodeStatementLines(std::span<const StatementLine> lines);

// --- grouping -------------------------------------------------------------------

struct StatementGroup {
  char typeDigit = ' ';   // balance sheet: "1", "2" = first group of liabilities
                          // and equity; income statement: "3" = percentage base
  int endLine = 0;        // 16-bit: last line of the group
  FixedText<30> heading;  // blank = none
  FixedText<30> totalCaption;
  char sign = ' ';  // "-" = amounts printed with the opposite sign
  FixedText<30> subtotalCaption;
  char subtotalSign = ' ';
  char levelDigit = '0';  // accumulator level 0..9
  char clearFlag = ' ';   // "Y" = clear the level after its subtotal
  FixedText<3> unused;    // bytes 98-100

  int Type() const { return typeDigit >= '0' && typeDigit <= '9' ? typeDigit - '0' : 0; }
  bool InUse() const { return Type() > 0 && endLine >= 1 && endLine <= 99; }
  bool Negated() const { return sign == '-'; }
  bool SubtotalNegated() const { return subtotalSign == '-'; }
  int Level() const { return levelDigit >= '0' && levelDigit <= '9' ? levelDigit - '0' : 0; }
  bool ClearsLevel() const { return clearFlag == 'Y'; }
};

struct LineRange {
  int low = 0;
  int high = 0;
  bool Holds(int line) const { return line >= low && line <= high; }
  friend bool operator==(const LineRange&, const LineRange&) = default;
};

// Range pairs of record 41, by number 1..10 (index 0..9).
enum RangeNumber : int {
  kRangeOperating = 1,
  kRangeExtraordinary = 2,
  kRangeIncomeTax = 3,
  kRangeDepreciation = 4,
  kRangeSources1 = 5,
  kRangeSources2 = 6,          // the high line of 6 is the last asset line
  kRangeDepreciationLine = 7,  // low line = the line reduced by depreciation
  kRangeSources3 = 8,
  kRangeComponents1 = 9,
  kRangeComponents2 = 10,
};

// The file as stored: all 40 group records and the ranges.
struct GroupingFile {
  std::array<StatementGroup, 2 * kGroupRecords> groups{};  // record n is groups[n - 1]
  std::array<LineRange, 10> ranges{};
  const LineRange& Range(int number) const { return ranges[static_cast<std::size_t>(number - 1)]; }
};

// Records the file lacks read as zero bytes (groups not in use, ranges 0).
GroupingFile ReadGroupingFile(std::span<const std::uint8_t> bytes);
// 41 records and the end marker. Throws std::range_error for a number
// outside 16 bits.
std::vector<std::uint8_t> EncodeGrouping(const GroupingFile& file);

// The groups as the statement program walks them.
struct Grouping {
  std::vector<StatementGroup> balanceSheet;  // in use only, in record order
  std::vector<StatementGroup> incomeStatement;
  int lastBalanceSheetLine = 0;  // end line of the last balance-sheet group read
  std::array<LineRange, 10> ranges{};

  static Grouping From(const GroupingFile& file);
  const LineRange& Range(int number) const { return ranges[static_cast<std::size_t>(number - 1)]; }
  // The first income-statement group whose end line is not below `line`,
  // nullptr when none.
  const StatementGroup* IncomeGroupOf(int line) const;
};

// What keeps a layout from printing whole statements: lines that no group
// covers, ranges that leave lines of the statement of changes out, a balance
// sheet without its liabilities-and-equity group or an income statement
// without its percentage base. Empty for a sound layout.
std::vector<std::string> CheckLayout(const StatementLines& lines, const Grouping& grouping);

// --- client file or default -----------------------------------------------------

enum class LayoutKind { kStatementLines, kGrouping };

struct LayoutFile {
  std::filesystem::path path;  // the file the bytes came from (empty when neither exists)
  std::vector<std::uint8_t> bytes;
  bool isDefault = false;
};

// The client's file on the data directory when it has records; otherwise,
// when the client code is not empty, the default on the program directory.
// A missing file counts as one without records. RunError on I/O failure.
LayoutFile LoadLayoutFile(LayoutKind kind, std::string_view client,
                          const std::filesystem::path& dataDir,
                          const std::filesystem::path& programDir);

// --- text form ------------------------------------------------------------------

struct TextError {
  int line = 0;  // 1-based line of the text
  std::string message;
};

// One line per statement line: the number (1..99), blanks, the description
// (at most 30 characters). "#" starts a comment line; blank lines are skipped.
std::vector<StatementLine> ParseStatementLinesText(std::string_view text,
                                                   std::vector<TextError>& errors);

// Sections "[balance-sheet]" and "[income-statement]" hold up to 20 group
// lines each, in printing order:
//   type | end line | heading | total caption | sign | subtotal caption | sign | level | clear
// (sign "-" or blank, level 0..9, clear "Y" or blank); section "[ranges]"
// holds lines "N LOW HIGH" for N = 1..10. Texts are ASCII, at most 30
// characters; "#" starts a comment line.
GroupingFile ParseGroupingText(std::string_view text, std::vector<TextError>& errors);

}  // namespace kp
