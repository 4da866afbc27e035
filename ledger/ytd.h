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
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_layer.h"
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
  MbfDouble beginBalance;       // beginning of the fiscal year
  MbfDouble currentBalance;     // from the current period's chart, as stored there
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
// Writer

// Where a streaming writer puts the line file (a streamed member of a file
// set): appended in order, with stores over bytes already appended (a
// chain's link to a later line). Failures throw.
using YtdLineSink = FileSink;

// Builds both files with the chain-append rule. Without a sink the lines stay
// in memory and LineImage gives them; with one (StreamLinesTo) the line file
// is written as it grows: only the index and a window of the latest line
// records stay in memory. A link from a line that has left the window is
// kept aside (8 bytes) and stored into the file later, many in one pass. Every operation is O(1) amortised, images linear.
class YtdWriter {
 public:
  // Appends an index record (its first/last line are cleared) and returns
  // its record number. Accounts go in ascending account order; the catch-all
  // comes last.
  long AddAccount(YtdAccountRecord record);
  long AddCatchAll() { return AddAccount(CatchAllRecord()); }

  // From here on, line records go to `sink` (before the first line).
  void StreamLinesTo(YtdLineSink* sink) { sink_ = sink; }
  // Writes what the window holds and the end marker into the sink.
  void FinishLines();

  long accountCount() const { return static_cast<long>(accounts_.size()); }
  long lineCount() const { return lineCount_; }
  YtdAccountRecord& account(long record) {
    return accounts_.at(static_cast<std::size_t>(record - 1));
  }
  const YtdAccountRecord& account(long record) const {
    return accounts_.at(static_cast<std::size_t>(record - 1));
  }
  // A line record still in memory (every one without a sink).
  YtdLineRecord line(long record) const;

  // Binary search over index records 1..accountCount.
  AccountSearch FindAccount(std::string_view account) const;

  // Appends a line to the chain of index record accountRecord: the new
  // record (number lineCount + 1, next = 0) becomes the first line when the
  // account has none, else the previous last line's next; it becomes the
  // last line. Returns its record number. Throws std::out_of_range for a bad
  // accountRecord and LedgerFormatError beyond kMaxYtdLines.
  long AppendLine(long accountRecord, YtdLineRecord line);
  // Room for `count` more lines in memory (without a sink).
  void ReserveLines(std::size_t count) {
    if (sink_ == nullptr) lines_.reserve(lines_.size() + count * kYtdRecordSize);
  }

  // Complete file images, each with its end marker (empty when no records);
  // wide when the lines are more than 65535. LineImage only without a sink.
  std::vector<std::uint8_t> IndexImage() const;
  std::vector<std::uint8_t> LineImage() const;

 private:
  void Flush();
  // Stores the links kept aside into the sink, a stretch of the file at a time.
  void StoreLinks();

  std::vector<YtdAccountRecord> accounts_;
  // Encoded line records from record base_ on (from 1 without a sink). A
  // next field is stored with its high half, which is zero in a file of
  // 16-bit record numbers, so the bytes are those of either layout.
  std::vector<std::uint8_t> lines_;
  long base_ = 1;
  long lineCount_ = 0;
  YtdLineSink* sink_ = nullptr;
  struct Link {
    std::uint32_t record;  // the line whose next it is
    std::uint32_t next;
  };
  std::vector<Link> links_;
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
  static YtdFiles FromBytes(const std::vector<std::uint8_t>& indexFile,
                            std::vector<std::uint8_t> lineFile);
  // Reads the index whole and keeps the line file open, reading its records
  // as they are needed (a window at a time when in file order), so memory
  // does not grow with the lines. A file that is missing reads as empty (no
  // records); other I/O failures raise RunError naming the file.
  static YtdFiles Load(const std::filesystem::path& indexPath,
                       const std::filesystem::path& linePath);

  long accountCount() const { return static_cast<long>(accounts_.size()); }
  long lineCount() const { return lineCount_; }
  // Whether record numbers keep their high halves (more than 65535 lines).
  bool wide() const { return IsWideYtd(lineCount_); }
  bool empty() const { return accounts_.empty() || lineCount_ == 0; }  // "NOT been created"
  // Index records 1..accountCount at [record - 1].
  const std::vector<YtdAccountRecord>& accounts() const { return accounts_; }
  const YtdAccountRecord& account(long record) const {
    return accounts_.at(static_cast<std::size_t>(record - 1));
  }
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
  // two. The first call walks every chain once (linear in both files); not
  // thread-safe.
  struct Chain {
    std::vector<std::uint32_t> records;
    std::optional<YtdProblem> problem;  // why the chain was cut, if it was
  };
  Chain WalkChain(long accountRecord) const;
  // Why the chain of index record accountRecord was cut; null when it was not.
  const YtdProblem* CutOf(long accountRecord) const;
  // Calls line for each line of the chain WalkChain gives, in its order,
  // without keeping them.
  void ForEachLine(long accountRecord, const std::function<void(const YtdLineRecord&)>& line) const;
  // Readies ForEachLine for accounts taken in index order (the entire
  // ledger), so the line file is read in file order rather than by chasing
  // each chain through it: when every chain runs forward, the lines are
  // sorted by account once, a group of accounts at a time, through a
  // temporary file beside the line file (removed when closed). Without
  // that (a damaged file, no room for the temporary) nothing changes.
  void PrepareIndexOrder() const;

  // Every problem at once: the files' own, each cut chain, and last-line
  // fields that disagree with the chain's end.
  std::vector<YtdProblem> CheckChains() const;
  // What makes a printed ledger miss lines: the files' own problems and
  // the cut chains, in index order.
  std::vector<YtdProblem> CutChains() const;

  // Problems with the files themselves (a partial last record).
  const std::vector<YtdProblem>& fileProblems() const { return fileProblems_; }

 private:
  void SetIndex(const std::vector<std::uint8_t>& indexFile);
  // The 64 bytes of line record `record` (1..lineCount).
  void ReadLine(std::uint32_t record, std::uint8_t* out) const;
  // Records first.. into out, up to count; gives how many.
  long ReadLines(long first, long count, std::uint8_t* out) const;

  std::vector<YtdAccountRecord> accounts_;
  // The line file: its bytes (FromBytes), or the open file (Load).
  std::vector<std::uint8_t> lineBytes_;
  struct OpenFile;
  std::shared_ptr<OpenFile> lineFile_;
  long lineCount_ = 0;
  std::vector<YtdProblem> fileProblems_;

  struct ChainInfo {
    std::uint32_t length = 0;  // records the chain gives
    std::uint32_t last = 0;    // its last record, 0 for none
    int problem = -1;          // index into Analysis::problems
  };
  struct Analysis {
    std::vector<ChainInfo> chains;  // per index record
    std::vector<YtdProblem> problems;
    bool inFileOrder = false;  // every chain runs forward, none meets another
  };
  struct Sorted;
  mutable std::shared_ptr<Sorted> sorted_;
  bool SortedLines(long accountRecord, const std::function<void(const YtdLineRecord&)>& line) const;
  const Analysis& Analyse() const;
  // The chains when every one runs forward through the file and none meets
  // another (what the build writes): found in one pass in file order.
  // Empty when a chain does anything else.
  std::optional<Analysis> AnalyseInFileOrder() const;
  const ChainInfo& ChainOf(long accountRecord) const;
  mutable std::optional<Analysis> analysis_;
};

}  // namespace kp
