// The year-to-date account analysis of one client: the index file ("AA1",
// one 64-byte record per chart account in account order, then the catch-all
// record) and the line file ("AA2", one 64-byte record per transaction line of
// the fiscal year). Each account's lines form a singly linked chain: the index
// record's first line, then each line record's next, 0 at the end. Both files
// end with the end marker of short-record files (the record after the last
// begins with FD FD and otherwise repeats the last record).
//
// Record numbers are stored in the 16-bit fields, read as unsigned, with the
// high 16 bits in bytes the old layout keeps zero (index record 60-61 for the
// first line and 62-63 for the last line; line record 41-42 for next). Files
// of up to 65535 records are byte for byte the old layout, and a line file
// can grow far beyond it. Line record numbers whose low half is FD FD hold
// filler records outside every chain, so no record ever begins with the
// end-marker bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/transactions.h"

namespace kp {

inline constexpr int kYtdRecordSize = 64;
// The largest line record number the split fields hold.
inline constexpr long kMaxYtdLines = 0x7FFFFFFF;
// Low half of the record numbers that hold fillers.
inline constexpr long kSkippedLowHalf = 0xFDFD;

inline constexpr std::string_view kCatchAllAccount = "ZZZZZZZZZZ";
inline constexpr std::string_view kCatchAllName = "ACCOUNTS NOT FOUND";

// Index record. Offsets: 0 account, 10 name (30), 40 beginning-of-year
// balance, 48 current balance, 56 first line, 58 last line, 60-63 zero.
struct YtdAccountRecord {
  AccountNumber account;
  FixedText<30> name;
  double beginBalance = 0;   // beginning of the fiscal year
  double currentBalance = 0;  // from the current period's chart
  std::uint32_t firstLine = 0;  // line record number, 0 for none
  std::uint32_t lastLine = 0;

  bool IsCatchAll() const { return account.view() == kCatchAllAccount; }
};

// The last index record: ten "Z", "ACCOUNTS NOT FOUND", zero balances; it
// collects the lines whose accounts are not in the index.
YtdAccountRecord CatchAllRecord();

// Line record. Offsets: 0 next, 2 date, 8 amount, 16 reference, 20
// description, 40 code, 41-42 high half of next (zero below 65536), 43-63
// zero.
struct YtdLineRecord {
  std::uint32_t next = 0;  // next line of the same account, 0 at the end
  FixedText<6> date;
  double amount = 0;
  Reference reference{};
  FixedText<20> description;
  std::uint8_t code = 0;

  bool ReferenceIsNumber() const { return kp::ReferenceIsNumber(code, description.view()); }
  float ReferenceNumber() const { return kp::ReferenceNumber(reference); }
  std::string_view ReferenceText() const { return kp::ReferenceText(reference); }
};

// A line record for a transaction line (next = 0).
YtdLineRecord YtdLineFrom(const TransactionEntry& entry, const TransactionLine& line);

// The description kept for a line whose account is not in the index: its
// first 14 characters, "-" and the account number, cut to 20 characters.
FixedText<20> NotFoundDescription(const FixedText<20>& description, const AccountNumber& account);

using YtdRecordBytes = std::array<std::uint8_t, kYtdRecordSize>;
// Encoding starts from 64 zero bytes. Record numbers above kMaxYtdLines and
// amounts MBF cannot hold throw (LedgerFormatError, std::range_error).
YtdRecordBytes EncodeYtdAccount(const YtdAccountRecord& record);
YtdAccountRecord DecodeYtdAccount(const std::uint8_t* record);
YtdRecordBytes EncodeYtdLine(const YtdLineRecord& record);
YtdLineRecord DecodeYtdLine(const std::uint8_t* record);

// ---------------------------------------------------------------------------
// Writer: builds both files in memory with the chain-append rule and gives
// their complete images. Every operation is O(1) amortised, images linear.

class YtdWriter {
 public:
  // Appends an index record (its first/last line are cleared) and returns
  // its record number. Accounts go in ascending account order; the catch-all
  // comes last.
  long AddAccount(YtdAccountRecord record);
  long AddCatchAll() { return AddAccount(CatchAllRecord()); }

  long accountCount() const { return static_cast<long>(accounts_.size()); }
  long lineCount() const { return static_cast<long>(lines_.size()); }
  YtdAccountRecord& account(long record) { return accounts_.at(static_cast<std::size_t>(record - 1)); }
  const YtdAccountRecord& account(long record) const { return accounts_.at(static_cast<std::size_t>(record - 1)); }
  const YtdLineRecord& line(long record) const { return lines_.at(static_cast<std::size_t>(record - 1)); }

  // Binary search over index records 1..accountCount.
  AccountSearch FindAccount(std::string_view account) const;

  // Appends a line to the chain of index record accountRecord: the new
  // record (number lineCount + 1, next = 0) becomes the first line when the
  // account has none, else the previous last line's next; it becomes the
  // last line. Returns its record number. Throws std::out_of_range for a bad
  // accountRecord and LedgerFormatError beyond kMaxYtdLines.
  long AppendLine(long accountRecord, YtdLineRecord line);
  // Room for `count` more lines, so a large build does not copy its lines
  // each time the table grows.
  void ReserveLines(std::size_t count) { lines_.reserve(lines_.size() + count); }

  // Complete file images, each with its end marker (empty when no records).
  std::vector<std::uint8_t> IndexImage() const;
  std::vector<std::uint8_t> LineImage() const;

 private:
  std::vector<YtdAccountRecord> accounts_;
  std::vector<YtdLineRecord> lines_;
};

// ---------------------------------------------------------------------------
// Reader

enum class YtdProblemKind {
  kPointerPastEnd,    // first line or next beyond the line file: chain ends there
  kLoop,              // the chain comes back to one of its own records: ends there
  kSharedLine,        // a line record also in an earlier account's chain (CheckChains)
  kLastLineMismatch,  // the index's last line is not where the chain ends
  kTruncatedFile,     // the file ends inside a record: the part is not read
};

struct YtdProblem {
  YtdProblemKind kind;
  long accountRecord = 0;  // index record whose chain it is (0 for a file problem)
  long lineRecord = 0;     // the line record holding the bad pointer (0: the index)
  long pointer = 0;        // the bad pointer's value
  std::string message;     // names the account, its record and the line record
};

class YtdFiles {
 public:
  YtdFiles() = default;
  // Record counts follow the end-marker rule of short-record files: length /
  // 64, cut at the first record beginning with FD FD among the last two.
  static YtdFiles FromBytes(std::vector<std::uint8_t> indexFile, std::vector<std::uint8_t> lineFile);
  // Reads both files whole. A file that is missing reads as empty (no
  // records); other I/O failures raise RunError naming the file.
  static YtdFiles Load(const std::filesystem::path& indexPath, const std::filesystem::path& linePath);

  long accountCount() const { return static_cast<long>(accounts_.size()); }
  long lineCount() const { return lineCount_; }
  bool empty() const { return accounts_.empty() || lineCount_ == 0; }  // "NOT been created"
  // Index records 1..accountCount at [record - 1].
  const std::vector<YtdAccountRecord>& accounts() const { return accounts_; }
  const YtdAccountRecord& account(long record) const { return accounts_.at(static_cast<std::size_t>(record - 1)); }
  // Line record 1..lineCount (std::out_of_range otherwise).
  YtdLineRecord Line(long record) const;

  // Binary search over index records 1..accountCount.
  AccountSearch FindAccount(std::string_view account) const;

  // The line record numbers of index record accountRecord's chain in order:
  // from its first line, following next while the pointer is 1..lineCount.
  // A pointer past the end or back into the chain ends it with a problem; no
  // record is ever given twice. Not thread-safe (reuses a visit table).
  struct Chain {
    std::vector<std::uint32_t> records;
    std::optional<YtdProblem> problem;  // why the chain was cut, if it was
  };
  Chain WalkChain(long accountRecord) const;

  // Every chain checked at once: the problems WalkChain would report, line
  // records shared by two chains, and last-line fields that disagree with
  // the chain's end. Linear in the size of both files.
  std::vector<YtdProblem> CheckChains() const;

  // Problems with the files themselves (a partial last record).
  const std::vector<YtdProblem>& fileProblems() const { return fileProblems_; }

 private:
  std::vector<YtdAccountRecord> accounts_;
  std::vector<std::uint8_t> lineBytes_;
  long lineCount_ = 0;
  std::vector<YtdProblem> fileProblems_;
  mutable std::vector<std::uint32_t> visitStamp_;
  mutable std::uint32_t visitGeneration_ = 0;
};

}  // namespace kp
