// The period transaction file ("GL2"): 256-byte transaction blocks holding
// journal entries and their lines, the rules by which readers walk them and
// by which writers fill them, and the account-number binary search shared by
// the chart and the year-to-date index.
//
// Block layout: bytes 0-1 bytes in use (4 + size of the entries, the offset of
// the first free byte), bytes 2-3 entry count, entries back to back from
// offset 4, bytes 254-255 unused. An entry is a 36-byte header (line count,
// code, 4-byte reference, 20-byte description, 6-digit date, 4 unused bytes)
// followed by 18-byte lines (10-byte account, MBF double amount).
//
// Everything here works on byte buffers; nothing depends on the service, so
// the programs, glpost, tests and benchmarks share it.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/mbf.h"

namespace kp {

// ---------------------------------------------------------------------------
// Fixed-width texts and account numbers

// A fixed-width text field exactly as stored: N CP437 bytes, normally
// left-justified and padded with spaces. Kept as bytes, compared byte by byte
// (as unsigned bytes, so 0x80 and above sort after ASCII).
template <std::size_t N>
struct FixedText {
  std::array<char, N> bytes;

  FixedText() { bytes.fill(' '); }
  // Left-justified: cut to N bytes or padded with spaces (BASIC's LSET).
  static FixedText From(std::string_view text) {
    FixedText t;
    if (!text.empty()) std::memcpy(t.bytes.data(), text.data(), text.size() < N ? text.size() : N);
    return t;
  }
  static FixedText FromBytes(const std::uint8_t* p) {
    FixedText t;
    std::memcpy(t.bytes.data(), p, N);
    return t;
  }
  void Store(std::uint8_t* p) const { std::memcpy(p, bytes.data(), N); }

  static constexpr std::size_t size() { return N; }
  std::string_view view() const { return {bytes.data(), N}; }
  std::string str() const { return std::string(view()); }
  // True when the field holds a byte of value 0 (the voucher-number flag of
  // descriptions).
  bool HasNul() const { return view().find('\0') != std::string_view::npos; }

  // memcmp against 0, which the compiler inlines for a field this short.
  friend bool operator==(const FixedText& a, const FixedText& b) {
    return std::memcmp(a.bytes.data(), b.bytes.data(), N) == 0;
  }
  friend std::strong_ordering operator<=>(const FixedText& a, const FixedText& b) {
    return std::memcmp(a.bytes.data(), b.bytes.data(), N) <=> 0;
  }
};

inline constexpr std::size_t kAccountWidth = 10;
using AccountNumber = FixedText<kAccountWidth>;

// Byte-by-byte comparison of account numbers (unsigned bytes; a shorter text
// that is a prefix sorts first). Negative, zero or positive.
inline int CompareAccounts(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Binary search over records in ascending account order

struct AccountSearch {
  long found = 0;     // record holding the wanted account; 0 when absent
  long low = 0;       // final lower bound: the last record read whose account is
                      // below the wanted one, else the record before the first
                      // searched (the start of the near-match lookup list)
  long lastRead = 0;  // the record read last (what the record buffer holds); 0
                      // when the range was empty
  explicit operator bool() const { return found != 0; }
};

// Searches records first..last. accountOf(record) gives the record's account
// number as bytes (std::string_view or anything convertible); it is called
// once per probe, in probe order, so it may read the record from a file.
//   low = first - 1, high = last + 1; mid = (low + high) / 2; absent when
//   high - low = 1; below: low = mid, above: high = mid, equal: found.
template <class AccountOf>
AccountSearch SearchAccounts(long first, long last, std::string_view wanted,
                             AccountOf&& accountOf) {
  AccountSearch r;
  long low = first - 1;
  long high = last + 1;
  for (;;) {
    const long mid = (low + high) / 2;
    if (high - low <= 1) break;
    r.lastRead = mid;
    const int c = CompareAccounts(std::string_view(accountOf(mid)), wanted);
    if (c < 0) {
      low = mid;
    } else if (c > 0) {
      high = mid;
    } else {
      r.found = mid;
      break;
    }
  }
  r.low = low;
  return r;
}

// ---------------------------------------------------------------------------
// Transaction codes and the reference field

inline constexpr int kMinTransactionCode = 1;
inline constexpr int kMaxTransactionCode = 100;

// Codes 1, 3, 8 and 9 belong to the check register, all others to the
// general journal.
inline bool IsCheckCode(int code) { return code == 1 || code == 3 || code == 8 || code == 9; }

// Whether the 4-byte reference holds a number (check, voucher or document
// number, MBF single) rather than 4 characters of text: codes 2, 4, 5 and 6
// hold text unless the description contains a byte of value 0; every other
// code holds a number.
bool ReferenceIsNumber(int code, std::string_view description);

using Reference = std::array<std::uint8_t, 4>;
Reference ReferenceFromNumber(float number);         // MBF single; throws std::range_error
Reference ReferenceFromText(std::string_view text);  // cut or padded with spaces
float ReferenceNumber(const Reference& reference);
inline std::string_view ReferenceText(const Reference& reference) {
  return {reinterpret_cast<const char*>(reference.data()), reference.size()};
}

// ---------------------------------------------------------------------------
// Block geometry and packed offsets

inline constexpr int kBlockSize = 256;
inline constexpr int kBlockHeaderSize = 4;
inline constexpr int kBlockDataEnd = 254;  // writers keep bytes in use at or below this
inline constexpr int kEntryHeaderSize = 36;
inline constexpr int kLineSize = 18;
inline constexpr int kMaxReadLines = 16;   // readers accept line counts 1..16
inline constexpr int kMaxWriteLines = 11;  // the most that fit a block: 36 + 11*18 = 234

inline constexpr int EntrySize(int lineCount) { return kEntryHeaderSize + kLineSize * lineCount; }

// Where a line lies: its block (from 1), its entry's offset in the block and
// its own offset in the block. Both offsets are below 256 and pack into one
// 16-bit word, entry offset in the low byte.
struct LinePosition {
  long block = 0;
  std::uint8_t entryOffset = 0;
  std::uint8_t lineOffset = 0;
  std::uint16_t packed() const {
    return static_cast<std::uint16_t>(entryOffset | (lineOffset << 8));
  }
  static LinePosition Unpack(long block, std::uint16_t packed) {
    return {block, static_cast<std::uint8_t>(packed & 0xFF),
            static_cast<std::uint8_t>(packed >> 8)};
  }
  friend bool operator==(const LinePosition&, const LinePosition&) = default;
};

// ---------------------------------------------------------------------------
// What a reader yields

struct TransactionEntry {
  long block = 0;                   // 1-based block number
  std::uint16_t numberInBlock = 0;  // 1-based entry number within its block
  std::uint8_t offset = 0;          // entry offset in the block
  std::uint8_t lineCount = 0;       // 1..16
  std::uint8_t code = 0;            // transaction code as stored (normally 1..100)
  Reference reference{};
  FixedText<20> description;
  FixedText<6> date;            // six digits, printed into "00/00/00"
  std::uint32_t firstLine = 0;  // index of its first line in TransactionFile::lines()

  bool ReferenceIsNumber() const { return kp::ReferenceIsNumber(code, description.view()); }
  float ReferenceNumber() const { return kp::ReferenceNumber(reference); }
  std::string_view ReferenceText() const { return kp::ReferenceText(reference); }
  bool IsCheck() const { return IsCheckCode(code); }
};

struct TransactionLine {
  AccountNumber account;
  double amount = 0;        // debit positive, credit negative (zero is a debit)
  std::uint32_t entry = 0;  // index of its entry in TransactionFile::entries()
  std::uint8_t offset = 0;  // line offset in the block
};

// The fields of an entry header and of a line decoded from their bytes (`p`
// at the header's or the line's first byte): the header's line count, code,
// reference, description and date; the line's account and amount. The
// positions and the counters are the caller's.
void DecodeEntryHeader(const std::uint8_t* p, TransactionEntry& entry);
void DecodeLine(const std::uint8_t* p, TransactionLine& line);

// The entry and the line at a position of the file (as an index keeps it),
// with their block and offsets set. False, with nothing decoded, when the
// position lies outside what a block of the file can hold.
bool DecodeEntryAt(std::span<const std::uint8_t> file, const LinePosition& at,
                   TransactionEntry& entry, TransactionLine& line);

// Damage found while reading. Reading always goes on with the next block.
enum class TransactionProblemKind {
  kBadLineCount,        // line count outside 1..16: the rest of the block is ignored
  kEntryPastBlock,      // an entry, or the entry count, runs past the block: rest ignored
  kNegativeEntryCount,  // the block is skipped
  kBadBytesInUse,       // bytes in use disagree with the entries read
  kTruncatedBlock,      // the file ends inside a block, which is not read
};

struct TransactionProblem {
  TransactionProblemKind kind;
  long block = 0;           // 1-based block number
  int entryNumber = 0;      // 1-based entry in the block, 0 for the block itself
  int offset = 0;           // byte offset in the block where it was found
  bool dataSkipped = true;  // false when every entry of the block was still read
  std::string message;      // e.g. "block 3, entry 2 at offset 58: line count 17, ..."
};

// Raised for input a function cannot turn into a valid file or value (an
// entry the writer cannot place, an existing file it cannot append to, a
// YTD line file too long for its 16-bit record numbers).
class LedgerFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------
// Streaming scan

// Called in file order. Block() fires for every whole block (including empty
// ones) before its entries; Entry() fires for an entry once its line count and
// extent are known to be good, then Line() for each of its lines.
class TransactionVisitor {
 public:
  virtual ~TransactionVisitor() = default;
  virtual void Block(long /*block*/, long /*blockCount*/, int /*entryCount*/) {}
  virtual void Entry(const TransactionEntry& /*entry*/) {}
  virtual void Line(const TransactionEntry& /*entry*/, const TransactionLine& /*line*/) {}
  virtual void Problem(const TransactionProblem& /*problem*/) {}
};

// What a scan decodes of each line: all of it, or the account alone (the
// amount stays 0), for a pass that only indexes the lines.
enum class LineFields { kAll, kAccountOnly };

// One pass over the bytes of a whole transaction file with the reading rules:
// blocks 1..count (count = length / 256), entry count 0 skips a block, a line
// count outside 1..16 or an entry that would run past byte 256 ends the block.
// TransactionEntry::firstLine and TransactionLine::entry count the entries and
// lines visited so far from 0. Returns the number of blocks.
long ScanTransactions(std::span<const std::uint8_t> file, TransactionVisitor& visitor,
                      LineFields fields = LineFields::kAll);
// A scanned line's amount as `file` stores it, for a program that carries
// it into another file unchanged.
MbfDouble StoredLineAmount(std::span<const std::uint8_t> file, const TransactionEntry& entry,
                           const TransactionLine& line);

// ---------------------------------------------------------------------------
// Whole-file reader

class TransactionFile {
 public:
  TransactionFile() = default;
  // Reads the file's bytes with the reading rules (kept for LineAt).
  static TransactionFile FromBytes(std::vector<std::uint8_t> bytes);
  // Reads the whole file in one go. A missing or unreadable file raises
  // RunError with the errno's error number and the path.
  static TransactionFile Load(const std::filesystem::path& path);

  long blockCount() const { return blockCount_; }
  bool empty() const { return blockCount_ == 0; }  // "no transactions on file"
  const std::vector<TransactionEntry>& entries() const { return entries_; }
  const std::vector<TransactionLine>& lines() const { return lines_; }
  const std::vector<TransactionProblem>& problems() const { return problems_; }
  // The problems that passed over entries.
  bool lostData() const;

  const TransactionEntry& EntryOf(const TransactionLine& line) const {
    return entries_[line.entry];
  }
  LinePosition PositionOf(const TransactionLine& line) const {
    return {entries_[line.entry].block, entries_[line.entry].offset, line.offset};
  }
  // Re-reads a line by block and packed offsets (as the audit index keeps
  // them). Empty when no line read from the file lies there.
  struct LineAndEntry {
    const TransactionEntry* entry;
    const TransactionLine* line;
  };
  std::optional<LineAndEntry> LineAt(long block, std::uint16_t packedOffsets) const;

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  long blockCount_ = 0;
  std::vector<TransactionEntry> entries_;
  std::vector<TransactionLine> lines_;
  std::vector<TransactionProblem> problems_;
  std::vector<std::uint32_t> firstEntryOfBlock_;  // blockCount_ + 1 items
};

// ---------------------------------------------------------------------------
// Writer

struct PostedLine {
  AccountNumber account;
  double amount = 0;
  // Stored form, written in place of the double while it reads back as it
  // (a posting keeps the MBF number nearest its decimal amount here).
  std::optional<std::array<std::uint8_t, 8>> amountMbf = std::nullopt;
};

// An entry as a posting program hands it over.
struct PostedEntry {
  int code = 0;  // 1..100
  Reference reference = ReferenceFromText("");
  FixedText<20> description;
  FixedText<6> date;
  std::vector<PostedLine> lines;  // 1..11
};

// An entry's stored head (kEntryHeaderSize bytes) and one line (kLineSize
// bytes) in place, for writers that build entries without a PostedEntry.
void StoreEntryHead(int lineCount, int code, const Reference& reference,
                    const FixedText<20>& description, const FixedText<6>& date, std::uint8_t* out);
inline void StoreEntryLine(const AccountNumber& account, const std::array<std::uint8_t, 8>& amount,
                           std::uint8_t* out) {
  account.Store(out);
  std::memcpy(out + kAccountWidth, amount.data(), amount.size());
}

// Appends entries by the block rules: an entry goes into the last block while
// bytes in use plus its size stays at or below 254, otherwise into a new block
// with header (4 + size, 1). A fresh file starts with one block (4, 0); unused
// bytes (and the unused header bytes 32-35 and block bytes 254-255) are spaces.
// Linear in the number of entries.
class TransactionFileWriter {
 public:
  TransactionFileWriter();
  // Continues an existing file: its length must be a whole number of blocks
  // and its last block's bytes in use within 4..254; otherwise
  // LedgerFormatError.
  explicit TransactionFileWriter(std::vector<std::uint8_t> existing);

  // Throws LedgerFormatError for a code outside 1..100 or a line count outside
  // 1..11, std::range_error for an amount MBF cannot hold; nothing is written
  // then.
  LinePosition Add(const PostedEntry& entry);  // position of the entry's first line
  // An entry already in its stored form (StoreEntryHead, then its lines);
  // the same checks as Add, and a size that matches its line count.
  LinePosition AddStored(std::span<const std::uint8_t> entry);

  long blockCount() const { return static_cast<long>(bytes_.size() / kBlockSize); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> Take() && { return std::move(bytes_); }

 private:
  LinePosition Place(const std::uint8_t* entry, int size);
  std::vector<std::uint8_t> bytes_;
};

// A whole file from entries (one block (4, 0) when there are none; a period
// without transactions is better not written at all: a zero-length file is
// what the programs read as "no transactions").
std::vector<std::uint8_t> WriteTransactionFile(std::span<const PostedEntry> entries);

}  // namespace kp
