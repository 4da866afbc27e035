// The year-to-date account analysis of one client: the index file ("AA1",
// one 64-byte record per chart account in account order, then the catch-all
// record) and the line file ("AA2", one 64-byte record per transaction line of
// the fiscal year). Each account's lines form a singly linked chain: the index
// record's first line, then each line record's next, 0 at the end. Both files
// end with the end marker of short-record files (the record after the last
// begins with FD FD and otherwise repeats the last record).
//
// Record numbers are stored in the 16-bit fields, read as unsigned. A line
// file of more than 65535 records is wide: its record numbers (in both
// files) keep their high 16 bits in bytes the old layout leaves unused
// (index record 60-61 for the first line and 62-63 for the last line; line
// record 41-42 for next). In every other file those bytes are not read, so
// a file written by others reads exactly whatever they hold (blanks, say).
// Line record numbers whose low half is FD FD (the first is 65021) hold
// filler records outside every chain, so no record ever begins with the
// end-marker bytes; files of up to 65020 lines are the old layout byte for
// byte.
//
// Amounts keep their eight MBF bytes (MbfDouble): a balance copied from the
// chart or an amount copied from a transaction line is stored as it came.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/mbf.h"
#include "ledger/transactions.h"

namespace kp {

inline constexpr int kYtdRecordSize = 64;
// The largest line record number the split fields hold.
inline constexpr long kMaxYtdLines = 0x7FFFFFFF;
// The most lines a file of the old layout (16-bit record numbers) holds.
inline constexpr long kMaxNarrowYtdLines = 0xFFFF;
// Whether a line file of `lineCount` records keeps high halves.
inline constexpr bool IsWideYtd(long lineCount) { return lineCount > kMaxNarrowYtdLines; }
// Low half of the record numbers that hold fillers.
inline constexpr long kSkippedLowHalf = 0xFDFD;

inline constexpr std::string_view kCatchAllAccount = "ZZZZZZZZZZ";
inline constexpr std::string_view kCatchAllName = "ACCOUNTS NOT FOUND";

// Index record. Offsets: 0 account, 10 name (30), 40 beginning-of-year
// balance, 48 current balance, 56 first line, 58 last line, 60-63 zero.
struct YtdAccountRecord {
  AccountNumber account;
  FixedText<30> name;
  MbfDouble beginBalance;    // beginning of the fiscal year
  MbfDouble currentBalance;  // from the current period's chart, as stored there
  std::uint32_t firstLine = 0;  // line record number, 0 for none
  std::uint32_t lastLine = 0;

  bool IsCatchAll() const { return account.view() == kCatchAllAccount; }
};

// The last index record: ten "Z", "ACCOUNTS NOT FOUND", zero balances; it
// collects the lines whose accounts are not in the index.
YtdAccountRecord CatchAllRecord();

// Line record. Offsets: 0 next, 2 date, 8 amount, 16 reference, 20
// description, 40 code, 41-42 high half of next (wide files only), 43-63
// zero.
struct YtdLineRecord {
  std::uint32_t next = 0;  // next line of the same account, 0 at the end
  FixedText<6> date;
  MbfDouble amount;  // as stored in the transaction line
  Reference reference{};
  FixedText<20> description;
  std::uint8_t code = 0;

  bool ReferenceIsNumber() const { return kp::ReferenceIsNumber(code, description.view()); }
  float ReferenceNumber() const { return kp::ReferenceNumber(reference); }
  std::string_view ReferenceText() const { return kp::ReferenceText(reference); }
};

// A line record for a transaction line (next = 0); `amount` is the line's
// amount as the transaction file stores it.
YtdLineRecord YtdLineFrom(const TransactionEntry& entry, const MbfDouble& amount);

// The description kept for a line whose account is not in the index: its
// first 14 characters, "-" and the account number, cut to 20 characters.
FixedText<20> NotFoundDescription(const FixedText<20>& description, const AccountNumber& account);

using YtdRecordBytes = std::array<std::uint8_t, kYtdRecordSize>;
// Encoding starts from 64 zero bytes. `wide`: the record belongs to a wide
// pair of files (IsWideYtd of the line count), whose record numbers keep
// their high halves. A record number its layout cannot hold (above 65535,
// or above kMaxYtdLines when wide) throws LedgerFormatError.
YtdRecordBytes EncodeYtdAccount(const YtdAccountRecord& record, bool wide = false);
YtdAccountRecord DecodeYtdAccount(const std::uint8_t* record, bool wide = false);
YtdRecordBytes EncodeYtdLine(const YtdLineRecord& record, bool wide = false);
YtdLineRecord DecodeYtdLine(const std::uint8_t* record, bool wide = false);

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

  // Complete file images, each with its end marker (empty when no records);
  // wide when the lines are more than 65535.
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
  kSharedLine,        // a line record also in an earlier account's chain: ends there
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
  // Whether record numbers keep their high halves (more than 65535 lines).
  bool wide() const { return IsWideYtd(lineCount_); }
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
  // Each line record belongs to the first chain (in index order) that
  // reaches it: a pointer past the end, back into the chain (a loop) or
  // into an earlier account's chain (a cross-link) ends the chain there
  // with a problem, so no record is ever given twice, to one account or to
  // two. Chains are walked in index order, each once, as far as asked (a
  // call for a later account walks the earlier ones first): the entire
  // ledger in order costs one walk. Not thread-safe.
  struct Chain {
    std::vector<std::uint32_t> records;
    std::optional<YtdProblem> problem;  // why the chain was cut, if it was
  };
  Chain WalkChain(long accountRecord) const;

  // Every problem at once (walking every chain): the files' own, each cut
  // chain, and last-line fields that disagree with the chain's end.
  std::vector<YtdProblem> CheckChains() const;
  // What makes a printed ledger miss lines: the files' own problems and
  // the cut chains, in index order.
  std::vector<YtdProblem> CutChains() const;

  // Problems with the files themselves (a partial last record).
  const std::vector<YtdProblem>& fileProblems() const { return fileProblems_; }

 private:
  std::vector<YtdAccountRecord> accounts_;
  std::vector<std::uint8_t> lineBytes_;
  long lineCount_ = 0;
  std::vector<YtdProblem> fileProblems_;

  struct ChainInfo {
    std::uint32_t length = 0;  // records the chain gives
    std::uint32_t last = 0;    // its last record, 0 for none
    int problem = -1;          // index into Analysis::problems
  };
  struct Analysis {
    long analysed = 0;                 // index records 1..analysed are walked
    std::vector<ChainInfo> chains;     // per index record
    std::vector<std::uint32_t> owner;  // per line record: the index record whose chain has it
    std::vector<YtdProblem> problems;
  };
  // Walks the chains not walked yet up to accountRecord; the records of
  // that last one go to recordsOfLast.
  void AnalyseThrough(long accountRecord, std::vector<std::uint32_t>* recordsOfLast) const;
  mutable Analysis analysis_;
};

}  // namespace kp
