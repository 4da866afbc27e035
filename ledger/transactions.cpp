/*
 * Decodes, walks and builds files of 256-byte transaction blocks held in memory. One template,
 * Scan, applies the reading rules and passes blocks, entries, lines and problems to a sink:
 * ScanTransactions forwards them to a virtual visitor, while TransactionFile collects them into
 * vectors tied together by index. LineAt later uses those indexes to turn a block number and
 * packed offsets back into a line. On the writing side, Add and AddStored check an entry first,
 * then hand its finished bytes to Place, which fills the last block or starts another. Reading
 * records damage and goes on; writing throws.
 */
#include "ledger/transactions.h"

#include <string>
#include <utility>

#include "core/errors.h"
#include "core/file_layer.h"
#include "core/mbf.h"

namespace kp {

bool ReferenceIsNumber(int code, std::string_view description) {
  const bool textCode = code == 2 || code == 4 || code == 5 || code == 6;
  return !textCode || description.find('\0') != std::string_view::npos;
}

Reference ReferenceFromNumber(float number) { return ToMbfSingle(number); }

Reference ReferenceFromText(std::string_view text) {
  Reference r;
  r.fill(' ');
  std::memcpy(r.data(), text.data(), text.size() < r.size() ? text.size() : r.size());
  return r;
}

float ReferenceNumber(const Reference& reference) { return FromMbfSingle(reference.data()); }

// Checks nothing: the caller makes sure that p has 32 readable bytes and judges the line count
// itself. Block, offset, numberInBlock and firstLine keep their old values.
void DecodeEntryHeader(const std::uint8_t* p, TransactionEntry& entry) {
  entry.lineCount = p[0];
  entry.code = p[1];
  std::memcpy(entry.reference.data(), p + 2, 4);
  entry.description = FixedText<20>::FromBytes(p + 6);
  entry.date = FixedText<6>::FromBytes(p + 26);
}

void DecodeLine(const std::uint8_t* p, TransactionLine& line) {
  line.account = AccountNumber::FromBytes(p);
  line.amount = FromMbfDouble(p + kAccountWidth);
}

bool DecodeEntryAt(std::span<const std::uint8_t> file, const LinePosition& at,
                   TransactionEntry& entry, TransactionLine& line) {
  const std::size_t base = static_cast<std::size_t>(at.block - 1) * kBlockSize;
  // The block test is needed beside the size test: for block 0 the unsigned base wraps, base + 256
  // comes to 0, and the size test alone would let it pass.
  if (at.block < 1 || base + kBlockSize > file.size()) return false;
  // Lets through entry offsets 4 to 220 and line offsets from entry + 36 up to 238. These are
  // bounds alone; the stored line count is not consulted, so the position should come from a
  // reader or writer of the same file.
  if (at.entryOffset < kBlockHeaderSize || at.entryOffset + kEntryHeaderSize > kBlockSize ||
      at.lineOffset < at.entryOffset + kEntryHeaderSize || at.lineOffset + kLineSize > kBlockSize) {
    return false;
  }
  entry.block = at.block;
  entry.offset = at.entryOffset;
  DecodeEntryHeader(file.data() + base + at.entryOffset, entry);
  line.offset = at.lineOffset;
  DecodeLine(file.data() + base + at.lineOffset, line);
  return true;
}

namespace {

// Entry number 0 means the block itself and leaves the entry and offset out of the text.
std::string Where(long block, int entryNumber, int offset) {
  std::string s = "block " + std::to_string(block);
  if (entryNumber > 0)
    s += ", entry " + std::to_string(entryNumber) + " at offset " + std::to_string(offset);
  return s;
}

// The reading rules, once, for both the virtual visitor and the collector.
// Sink needs Block(block, count, entries), Entry(entry), Line(entry, line) and
// Problem(problem).
template <class Sink>
long Scan(std::span<const std::uint8_t> file, Sink& sink, LineFields fields = LineFields::kAll) {
  // The division drops a partial last block: 600 bytes give 2 blocks, and the other 88 bytes are
  // reported after the loop.
  const long blocks = static_cast<long>(file.size() / kBlockSize);
  // Both indexes run through the whole file and advance just for what reaches the sink, so they
  // match the positions in the vectors CollectSink fills.
  std::uint32_t entryIndex = 0;
  std::uint32_t lineIndex = 0;
  // Reused for each entry and line, so a sink that wants to keep one must copy it.
  TransactionEntry entry;
  TransactionLine line;
  for (long b = 1; b <= blocks; ++b) {
    const std::uint8_t* block = file.data() + (b - 1) * kBlockSize;
    const int inUse = GetInt16(block);
    const int count = GetInt16(block + 2);
    // Comes before the count is judged, so that a skipped block still gets its slot in
    // firstEntryOfBlock.
    sink.Block(b, blocks, count);
    if (count < 0) {
      sink.Problem({TransactionProblemKind::kNegativeEntryCount, b, 0, 2, true,
                    Where(b, 0, 0) + ": entry count " + std::to_string(count) + ", block skipped"});
      continue;
    }
    int offset = kBlockHeaderSize;
    bool whole = true;
    for (int k = 1; k <= count; ++k) {
      // Tests for the smallest entry, 54 bytes, before its line count is read, which could
      // otherwise lie beyond the block. After four one-line entries offset is 220, and 220 + 54 =
      // 274 stops a fifth.
      if (offset + EntrySize(1) > kBlockSize) {
        sink.Problem({TransactionProblemKind::kEntryPastBlock, b, k, offset, true,
                      Where(b, 0, 0) + ": entry count " + std::to_string(count) + " but only " +
                          std::to_string(k - 1) + " entries fit in the block"});
        whole = false;
        break;
      }
      const std::uint8_t* e = block + offset;
      const int lineCount = e[0];
      if (lineCount < 1 || lineCount > kMaxReadLines) {
        sink.Problem({TransactionProblemKind::kBadLineCount, b, k, offset, true,
                      Where(b, k, offset) + ": line count " + std::to_string(lineCount) +
                          ", rest of the block ignored"});
        whole = false;
        break;
      }
      // Readers may use the block up to byte 256, past the writers' limit of 254. At offset 4 that
      // allows 12 lines (4 + 252 = 256), so counts 13 to 16 pass the test above and end here.
      if (offset + EntrySize(lineCount) > kBlockSize) {
        sink.Problem({TransactionProblemKind::kEntryPastBlock, b, k, offset, true,
                      Where(b, k, offset) + ": " + std::to_string(lineCount) +
                          " lines run past the end of the block, rest of the block ignored"});
        whole = false;
        break;
      }
      entry.block = b;
      entry.numberInBlock = static_cast<std::uint16_t>(k);
      entry.offset = static_cast<std::uint8_t>(offset);
      DecodeEntryHeader(e, entry);
      // Taken before the lines are visited, so it is the index the first of them is about to get.
      entry.firstLine = lineIndex;
      sink.Entry(entry);
      int lineOffset = offset + kEntryHeaderSize;
      for (int l = 0; l < lineCount; ++l, lineOffset += kLineSize) {
        if (fields == LineFields::kAll) {
          DecodeLine(block + lineOffset, line);
        } else {
          // The amount keeps its initial 0 because nothing in this pass writes it.
          line.account = AccountNumber::FromBytes(block + lineOffset);
        }
        line.entry = entryIndex;
        line.offset = static_cast<std::uint8_t>(lineOffset);
        sink.Line(entry, line);
        ++lineIndex;
      }
      // Advances after the lines, which need the index of the entry they belong to.
      ++entryIndex;
      offset += EntrySize(lineCount);
    }
    // The walk never relies on bytes in use; it is compared once all counted entries were read.
    // The mismatch counts as skipped data just when the count is 0 yet the header claims content:
    // (58, 0) does, while (60, 1) with one entry ending at 58 does not.
    if (whole && inUse != offset) {
      sink.Problem({TransactionProblemKind::kBadBytesInUse, b, 0, 0, count == 0 && inUse > offset,
                    Where(b, 0, 0) + ": bytes in use " + std::to_string(inUse) + " but the " +
                        std::to_string(count) + " entries end at " + std::to_string(offset)});
    }
  }
  const std::size_t rest = file.size() % kBlockSize;
  if (rest != 0) {
    sink.Problem({TransactionProblemKind::kTruncatedBlock, blocks + 1, 0, 0, true,
                  Where(blocks + 1, 0, 0) + ": only " + std::to_string(rest) +
                      " of 256 bytes, the file ends inside it; not read"});
  }
  return blocks;
}

struct VisitorSink {
  TransactionVisitor& v;
  void Block(long b, long n, int c) { v.Block(b, n, c); }
  void Entry(const TransactionEntry& e) { v.Entry(e); }
  void Line(const TransactionEntry& e, const TransactionLine& l) { v.Line(e, l); }
  void Problem(TransactionProblem&& p) { v.Problem(p); }
};

struct CollectSink {
  std::vector<TransactionEntry>& entries;
  std::vector<TransactionLine>& lines;
  std::vector<TransactionProblem>& problems;
  std::vector<std::uint32_t>& firstEntryOfBlock;
  void Block(long, long, int) {
    // The number of entries collected so far is the index of this block's first entry, if it has
    // one.
    firstEntryOfBlock.push_back(static_cast<std::uint32_t>(entries.size()));
  }
  void Entry(const TransactionEntry& e) { entries.push_back(e); }
  void Line(const TransactionEntry&, const TransactionLine& l) { lines.push_back(l); }
  void Problem(TransactionProblem&& p) { problems.push_back(std::move(p)); }
};

}  // namespace

// Takes the eight bytes straight from the file, avoiding a round trip through double. The entry
// must be the line's own, since its block gives the base of the offset.
MbfDouble StoredLineAmount(std::span<const std::uint8_t> file, const TransactionEntry& entry,
                           const TransactionLine& line) {
  const std::size_t at =
      static_cast<std::size_t>(entry.block - 1) * kBlockSize + line.offset + kAccountWidth;
  // A position outside the file, such as block 0 of a default-built entry, falls back to
  // converting the decoded amount.
  if (entry.block < 1 || at + 8 > file.size()) return MbfDouble(line.amount);
  return MbfDouble::FromBytes(file.data() + at);
}

long ScanTransactions(std::span<const std::uint8_t> file, TransactionVisitor& visitor,
                      LineFields fields) {
  VisitorSink sink{visitor};
  return Scan(file, sink, fields);
}

TransactionFile TransactionFile::FromBytes(std::vector<std::uint8_t> bytes) {
  TransactionFile f;
  f.bytes_ = std::move(bytes);
  const std::size_t blocks = f.bytes_.size() / kBlockSize;
  // A block holds at most 4 entries; lines grow as needed.
  f.entries_.reserve(blocks * 4);
  f.lines_.reserve(blocks * 4);
  f.firstEntryOfBlock_.reserve(blocks + 1);
  CollectSink sink{f.entries_, f.lines_, f.problems_, f.firstEntryOfBlock_};
  f.blockCount_ = Scan(f.bytes_, sink);
  // Closing item, so that the entries of block b run from item b - 1 up to item b for the last
  // block too. Blocks with 2, 0 and 3 entries give 0, 2, 2, 5.
  f.firstEntryOfBlock_.push_back(static_cast<std::uint32_t>(f.entries_.size()));
  return f;
}

TransactionFile TransactionFile::Load(const std::filesystem::path& path) {
  std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(path);
  if (!bytes) {
    throw RunError(kErrFileNotFound, path.string(), "file not found: " + path.string());
  }
  return FromBytes(std::move(*bytes));
}

// A bytes-in-use mismatch with all entries read does not count as loss.
bool TransactionFile::lostData() const {
  for (const TransactionProblem& p : problems_) {
    if (p.dataSkipped) return true;
  }
  return false;
}

// The pointers returned lead into this object's vectors and are valid no longer than those.
std::optional<TransactionFile::LineAndEntry> TransactionFile::LineAt(
    long block, std::uint16_t packedOffsets) const {
  if (block < 1 || block > blockCount_) return std::nullopt;
  const LinePosition pos = LinePosition::Unpack(block, packedOffsets);
  const auto b = static_cast<std::size_t>(block);
  for (std::uint32_t e = firstEntryOfBlock_[b - 1]; e < firstEntryOfBlock_[b]; ++e) {
    const TransactionEntry& entry = entries_[e];
    if (entry.offset != pos.entryOffset) continue;
    // With the entry at 58 and the line at 112, rel is 112 - 58 - 36 = 18, the second line. An
    // offset between two lines, or past the entry's last, finds nothing.
    const int rel = pos.lineOffset - entry.offset - kEntryHeaderSize;
    if (rel < 0 || rel % kLineSize != 0 || rel / kLineSize >= entry.lineCount) return std::nullopt;
    return LineAndEntry{&entry,
                        &lines_[entry.firstLine + static_cast<std::uint32_t>(rel / kLineSize)]};
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------

namespace {

// Growing the vector may move its storage, so pointers into it must be fetched again afterwards.
void StartBlock(std::vector<std::uint8_t>& bytes) {
  const std::size_t at = bytes.size();
  bytes.resize(at + kBlockSize, ' ');
  PutInt16(bytes.data() + at, kBlockHeaderSize);
  PutInt16(bytes.data() + at + 2, 0);
}

}  // namespace

TransactionFileWriter::TransactionFileWriter() { StartBlock(bytes_); }

TransactionFileWriter::TransactionFileWriter(std::vector<std::uint8_t> existing)
    : bytes_(std::move(existing)) {
  // Place expects a last block to exist, so an empty file gets one here.
  if (bytes_.empty()) {
    StartBlock(bytes_);
    return;
  }
  if (bytes_.size() % kBlockSize != 0) {
    throw LedgerFormatError("transaction file of " + std::to_string(bytes_.size()) +
                            " bytes is not a whole number of blocks");
  }
  // Earlier blocks are not examined, since appending touches just the last block and those added
  // after it.
  const std::uint8_t* last = bytes_.data() + bytes_.size() - kBlockSize;
  const int inUse = GetInt16(last);
  const int count = GetInt16(last + 2);
  if (inUse < kBlockHeaderSize || inUse > kBlockDataEnd || count < 0) {
    throw LedgerFormatError(Where(blockCount(), 0, 0) + ": header (" + std::to_string(inUse) +
                            ", " + std::to_string(count) + ") cannot be appended to");
  }
}

// Narrows the line count and code to a byte without checking them; Add runs CheckEntry beforehand.
void StoreEntryHead(int lineCount, int code, const Reference& reference,
                    const FixedText<20>& description, const FixedText<6>& date, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(lineCount);
  out[1] = static_cast<std::uint8_t>(code);
  std::memcpy(out + 2, reference.data(), 4);
  description.Store(out + 6);
  date.Store(out + 26);
  std::memset(out + 32, ' ', kEntryHeaderSize - 32);
}

namespace {

void CheckEntry(int lineCount, int code) {
  if (lineCount < 1 || lineCount > kMaxWriteLines) {
    throw LedgerFormatError("an entry needs 1 to " + std::to_string(kMaxWriteLines) +
                            " lines, not " + std::to_string(lineCount));
  }
  if (code < kMinTransactionCode || code > kMaxTransactionCode) {
    throw LedgerFormatError("transaction code " + std::to_string(code) + " is outside 1 to 100");
  }
}

}  // namespace

LinePosition TransactionFileWriter::Add(const PostedEntry& posted) {
  const int lineCount = static_cast<int>(posted.lines.size());
  // Must precede the loop below, because the array has room for 11 lines.
  CheckEntry(lineCount, posted.code);
  std::array<std::uint8_t, EntrySize(kMaxWriteLines)> e;
  StoreEntryHead(lineCount, posted.code, posted.reference, posted.description, posted.date,
                 e.data());
  for (int l = 0; l < lineCount; ++l) {
    const PostedLine& line = posted.lines[static_cast<std::size_t>(l)];
    // May throw: nothing is stored yet.
    StoreEntryLine(line.account, ToMbfDoubleKeeping(line.amount, line.amountMbf),
                   e.data() + kEntryHeaderSize + l * kLineSize);
  }
  // With fewer than 11 lines the array's tail is uninitialised, so the size passed must be that of
  // the real entry.
  return Place(e.data(), EntrySize(lineCount));
}

LinePosition TransactionFileWriter::AddStored(std::span<const std::uint8_t> entry) {
  // Guards the reads of the line count and code below. The exact size is tested once the count is
  // known: 3 lines need 36 + 54 = 90 bytes.
  if (entry.size() < static_cast<std::size_t>(kEntryHeaderSize))
    throw LedgerFormatError("an entry of " + std::to_string(entry.size()) + " bytes is cut short");
  const int lineCount = entry[0];
  CheckEntry(lineCount, entry[1]);
  if (entry.size() != static_cast<std::size_t>(EntrySize(lineCount))) {
    throw LedgerFormatError("an entry of " + std::to_string(lineCount) + " lines is not " +
                            std::to_string(entry.size()) + " bytes");
  }
  return Place(entry.data(), EntrySize(lineCount));
}

// Expects a checked entry of at most 234 bytes, which fits any fresh block (4 + 234 = 238). The
// entry must not lie in bytes_ itself, as StartBlock may move that storage before the copy.
LinePosition TransactionFileWriter::Place(const std::uint8_t* entry, int size) {
  std::uint8_t* block = bytes_.data() + bytes_.size() - kBlockSize;
  int inUse = GetInt16(block);
  // One-line entries land at 4, 58, 112 and 166; a fifth would end at 274, so it opens a new
  // block.
  if (inUse + size > kBlockDataEnd) {
    StartBlock(bytes_);
    block = bytes_.data() + bytes_.size() - kBlockSize;
    inUse = kBlockHeaderSize;
  }
  std::memcpy(block + inUse, entry, static_cast<std::size_t>(size));
  PutInt16(block, inUse + size);
  PutInt16(block + 2, GetInt16(block + 2) + 1);
  // The old bytes in use is where the entry begins. It is at most 200 here, so both offsets fit in
  // a byte.
  return {blockCount(), static_cast<std::uint8_t>(inUse),
          static_cast<std::uint8_t>(inUse + kEntryHeaderSize)};
}

std::vector<std::uint8_t> WriteTransactionFile(std::span<const PostedEntry> entries) {
  TransactionFileWriter writer;
  // An entry that is refused throws out of the loop, and the caller gets no partial file.
  for (const PostedEntry& e : entries) writer.Add(e);
  return std::move(writer).Take();
}

}  // namespace kp
