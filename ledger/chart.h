// The chart of accounts ("C" + client + period code + ".GL1"): 128-byte
// records, record 1 the header, records 2 on the accounts in ascending
// account-number order up to the first record whose status byte is 0.
//
// Account record (bytes counted from 1): 1 status, 2-11 account number,
// 12-41 name, 42-43 statement line as digits, 44 side ("D" = detail),
// 45-52 a double, 53-60 period change, 61-68 current balance, 69-92 three
// doubles, 93-128 unused. Header: 2-11 cash account, 12-41 company name
// ended by "*", 44 fiscal year-end month as a byte 1..12, 45-52 a double,
// 93 layout variant digit, 94 second-date digit, 105-106 the first
// income-statement line as two digits.
//
// Plain code over bytes and files: programs, glpost, tests and benchmarks
// share it. Every byte of a record survives a read and a write; of the
// amounts, the period change and the balance keep their bytes until they are
// changed, the others are rounded from MBF's 55 mantissa bits to a double's 52.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_layer.h"
#include "core/mbf.h"
#include "ledger/transactions.h"

namespace kp {

inline constexpr int kChartRecordLength = 128;

// "C" + client + period code + ".GL1".
std::string ChartFileName(std::string_view client, std::string_view periodCode);

struct ChartHeader {
  std::uint8_t status = 1;    // byte 1, read by nobody
  AccountNumber cashAccount;  // the bank account checks are written against
  FixedText<30> nameField;    // company name, ended by "*"
  FixedText<2> lineField;     // bytes 42-43, unused in the header
  std::uint8_t yearEndMonthCode = 12;
  double value45 = 0;                      // bytes 45-52
  std::array<std::uint8_t, 40> bytes53{};  // 53-92, unused in the header
  char layoutDigit = '0';                  // byte 93
  char secondDateDigit = '0';              // byte 94
  FixedText<10> bytes95;                   // 95-104
  FixedText<2> firstIncomeLineField;       // 105-106
  FixedText<22> bytes107;                  // 107-128

  // The text before the first "*", the whole field when there is none.
  std::string CompanyName() const;
  // Byte 44 as a month; any code outside 1..12 counts as 12.
  int YearEndMonth() const;
  // The digit of byte 93 (0 for anything else); the statement program
  // prints with variant LayoutVariant() + 1.
  int LayoutVariant() const;
  bool SecondDate() const { return secondDateDigit == '1'; }
  // Bytes 105-106 read as a number (blanks read as 0).
  int FirstIncomeLine() const;

  // A header as glpost writes it: the name followed by "*".
  static ChartHeader Make(std::string_view companyName, int yearEndMonth);
};

struct ChartAccount {
  std::uint8_t status = 1;  // 0 ends the chart
  AccountNumber number;
  FixedText<30> name;
  FixedText<2> lineField;            // statement line as two characters
  char sideCode = ' ';               // "D" = detail account
  double value45 = 0;                // bytes 45-52
  double periodChange = 0;           // movement of the period
  double balance = 0;                // current balance, year to date
  std::array<double, 3> values69{};  // bytes 69-92
  FixedText<36> bytes93;             // 93-128
  // Stored forms of the period change and the balance, written in place of
  // the doubles while they still read back as them: a posting keeps the MBF
  // number nearest its decimal amount here.
  std::optional<std::array<std::uint8_t, 8>> periodChangeMbf = std::nullopt;
  std::optional<std::array<std::uint8_t, 8>> balanceMbf = std::nullopt;

  // Integer part of the numeric value of the line field (BASIC VAL).
  int Line() const;
  // 2 for a detail account ("D"), else 1 (summary).
  int Side() const { return sideCode == 'D' ? 2 : 1; }
  bool IsDetail() const { return sideCode == 'D'; }
  // Whether the line field is digits and blanks only (blank reads as 0).
  bool LineFieldIsNumber() const;

  // Two digits, zero-padded: 5 -> "05". Throws std::out_of_range outside 0..99.
  static FixedText<2> LineText(int line);
};

// Record codecs: `record` points at 128 bytes.
ChartHeader DecodeChartHeader(const std::uint8_t* record);
ChartAccount DecodeChartAccount(const std::uint8_t* record);
// An account record's current balance as stored (bytes 61-68), for a
// program that carries it into another file unchanged.
MbfDouble StoredChartBalance(const std::uint8_t* record);
// Its period change (bytes 53-60) as stored.
MbfDouble StoredPeriodChange(const std::uint8_t* record);
// Throws std::range_error for an amount MBF cannot hold.
void EncodeChartHeader(const ChartHeader& header, std::uint8_t* record);
void EncodeChartAccount(const ChartAccount& account, std::uint8_t* record);

struct Chart {
  ChartHeader header;
  std::vector<ChartAccount> accounts;  // accounts[i] is record i + 2

  static long RecordOf(std::size_t index) { return static_cast<long>(index) + 2; }
  // The last account's record number (1 when there is none).
  long LastAccountRecord() const { return static_cast<long>(accounts.size()) + 1; }
  // Binary search by account number (records in ascending order, as the
  // programs search them); nullptr when absent. A shorter number is padded
  // with spaces.
  const ChartAccount* Find(std::string_view number) const;
  // Sum of the current balances, in record order.
  double BalanceTotal() const;
};

// The chart's accounts found by number, as every program searches them: the
// binary search over records 2 to the last (SearchAccounts), whose final
// lower bound starts the near-match list; and, for a chart whose numbers
// ascend strictly, where that search finds every account it holds, a hash
// table that finds the same records without the probes, for a program that
// looks up every line of a period. A chart out of order is searched as it
// is, so both miss what the search misses.
class AccountIndex {
 public:
  AccountIndex() = default;
  explicit AccountIndex(std::span<const ChartAccount> accounts);

  // The record holding the account (2 on); 0 when the search finds none.
  long Find(const AccountNumber& number) const;
  // The binary search itself, with its final lower bound.
  AccountSearch Search(const AccountNumber& number) const;
  long LastRecord() const { return static_cast<long>(numbers_.size()) + 1; }
  bool ascending() const { return !table_.empty(); }

 private:
  static std::size_t Hash(const AccountNumber& number);

  std::vector<AccountNumber> numbers_;  // of records 2 on
  // Record numbers by hash, open addressing, 0 free; empty for a chart out
  // of order.
  std::vector<std::uint32_t> table_;
  std::size_t mask_ = 0;
};

// What is wrong with a chart as read. Reading goes on wherever it can by the
// file rules; each problem says what that rule did with the damage.
enum class ChartProblemKind {
  kPartialRecord,     // the length is no multiple of 128: the tail is not read
  kAccountsAfterEnd,  // an empty slot with accounts behind it: those are not read
  kBadLineNumber,     // line field not digits: read by VAL (letters give 0)
  kOutOfOrder,        // number not above the one before: searches may miss accounts
};

struct ChartProblem {
  ChartProblemKind kind;
  long record = 0;      // record number the problem was found at
  std::string message;  // one sentence for the user
  // Balances the file holds are missing from what was read, so the total
  // and the statements cannot be trusted.
  bool lostData = false;
};

struct ChartRead {
  Chart chart;
  long recordCount = 0;  // whole 128-byte records in the file
  std::vector<ChartProblem> problems;

  // No records at all: the file the programs delete and ask again for. A
  // damaged file (a partial first record) is not empty.
  bool empty() const { return recordCount == 0 && problems.empty(); }
  bool lostData() const;
  // The record that ended the chart (first status 0), 0 when the accounts
  // ran to the end of the file.
  long endRecord = 0;
};

// The charts and transaction files that the posting writes for a client
// are replaced together as this set: "C" + client code + "GL" in `dir`.
FileSet LedgerFileSet(const std::filesystem::path& dir, std::string_view client);

// Reads a whole file's bytes by the chart rules; never throws. A program
// that reads through the record files passes its records back to back (and
// learns of a partial last record from the file length).
ChartRead ReadChart(std::span<const std::uint8_t> bytes);
// Reads a file; a missing or unreadable file raises RunError with the
// errno's error number and the path.
ChartRead LoadChart(const std::filesystem::path& path);

// Header and accounts, 128 bytes each, no empty slot behind them. Throws
// LedgerFormatError for an account whose status is 0 (it would end the chart
// early), std::range_error for an amount MBF cannot hold.
std::vector<std::uint8_t> EncodeChart(const Chart& chart);
// Replaces the chart whole (the file layer's ReplaceFile): a reader sees the
// old chart or the new one. False when the user continued past a failure.
bool SaveChart(const std::filesystem::path& path, const Chart& chart);

// ---------------------------------------------------------------------------
// Balance check made when a program loads a client

// The warning itself is the client load's (programs/common/ledger_client).
inline constexpr std::string_view kBalanceLongMask = "$$#####,###.##-   ";
inline constexpr std::string_view kBalanceShortMask = "$$###.##- ";

struct BalanceCheck {
  double total = 0;
  // Shown when |total| is not below 0.005.
  bool warn() const;
  // The long mask when |total| is above 4000, else the short one.
  std::string_view mask() const;
  std::string FormattedTotal() const;  // the total printed with mask()
};
BalanceCheck CheckBalance(double total);
inline BalanceCheck CheckBalance(const Chart& chart) { return CheckBalance(chart.BalanceTotal()); }


// ---------------------------------------------------------------------------
// Fiscal year

// "MM/01/YY": month (yearEndMonth mod 12) + 1, the statement's year, or the
// year before (00 becoming 99) when that month lies after the statement's
// month. The statement date is "MM/DD/YY".
std::string FiscalYearStartDate(int yearEndMonth, std::string_view statementDate);

struct YearMonth {
  int year = 0;   // full year, e.g. 2026
  int month = 0;  // 1..12
  friend auto operator<=>(const YearMonth&, const YearMonth&) = default;
};
// "MMYY".
std::string PeriodCode(YearMonth ym);
// The months of the fiscal year that ends in month yearEndMonth (12 for any
// code outside 1..12), from its first month through `period`: 1 to 12 months.
std::vector<YearMonth> FiscalMonthsThrough(int yearEndMonth, YearMonth period);

}  // namespace kp
