// The transaction file's reader: the reading rules over damaged blocks, the
// positions an index keeps, the decoders and the streaming scan.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/mbf.h"
#include "ledger/transactions.h"
#include "tests/ledger/transaction_fixtures.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

using test::Acct;
using test::Bytes;
using test::MakeEntry;
using test::Write;

// The file has no header of its own, only blocks one after the other, so two files joined end to
// end are again a valid file.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Keeps the order of reporting, so the comparisons check the sequence of problems as well as their
// kinds.
std::vector<TransactionProblemKind> Kinds(const TransactionFile& f) {
  std::vector<TransactionProblemKind> k;
  for (const TransactionProblem& p : f.problems()) k.push_back(p.kind);
  return k;
}

// A file of [block 1: entries of `first` line counts][block 2: one 2-line
// entry], then `damage` applied to block 1.
struct DamageCase {
  const char* name;
  // Line counts of the entries in block 1; together they must fit into that one block.
  std::vector<int> first;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*damage)(Bytes&);
  std::vector<int> lineCountsRead;  // entries read, block 2's included
  std::vector<TransactionProblemKind> problems;
  // True when entries may be missing from the result, not whenever there is a problem: a wrong
  // byte count alone leaves it false.
  bool lost;
};

// Damage in one block must cost at most the rest of that block. Entries before the damage are
// kept, nothing after it in the block is guessed at, and reading resumes at the next block.
TEST(TransactionReader, DamagedBlocks) {
  using K = TransactionProblemKind;
  // A block starts with two 16-bit numbers, bytes in use at 0 and entry count at 2, and its first
  // entry is at 4. An entry takes 36 bytes and 18 more for each line, and begins with its line
  // count. So b[4] is the first line count, and b[58] the second when the first entry has one
  // line: 4 + 36 + 18. A line count of 16 passes as a number, but the entry would end at byte 328.
  // After four one-line entries the next would start at 220, where even the smallest entry ends at
  // 274.
  const DamageCase cases[] = {
      {"sound file", {1, 3}, [](Bytes&) {}, {1, 3, 2}, {}, false},
      {"second entry's line count 0 yields only the first",
       {1, 3},
       [](Bytes& b) { b[58] = 0; },
       {1, 2},
       {K::kBadLineCount},
       true},
      {"line count 17 ends the block at its first entry",
       {2, 1},
       [](Bytes& b) { b[4] = 17; },
       {2},
       {K::kBadLineCount},
       true},
      {"line count 16 would run past the block",
       {2},
       [](Bytes& b) { b[4] = 16; },
       {2},
       {K::kEntryPastBlock},
       true},
      {"entry count beyond the entries: spaces read as a bad line count",
       {1, 1},
       [](Bytes& b) { PutInt16(b.data() + 2, 5); },
       {1, 1, 2},
       {K::kBadLineCount},
       true},
      {"entry count beyond what fits in the block",
       {1, 1, 1, 1},
       [](Bytes& b) { PutInt16(b.data() + 2, 9); },
       {1, 1, 1, 1, 2},
       {K::kEntryPastBlock},
       true},
      {"negative entry count skips the block",
       {3},
       [](Bytes& b) { PutInt16(b.data() + 2, -1); },
       {2},
       {K::kNegativeEntryCount},
       true},
      {"entry count 0 skips a block that still holds entries",
       {3},
       [](Bytes& b) { PutInt16(b.data() + 2, 0); },
       {2},
       {K::kBadBytesInUse},
       true},
      {"bytes in use disagreeing: all entries still read",
       {1, 3},
       [](Bytes& b) { PutInt16(b.data(), 300); },
       {1, 3, 2},
       {K::kBadBytesInUse},
       false},
  };
  for (const DamageCase& c : cases) {
    std::vector<PostedEntry> entries;
    for (int n : c.first) entries.push_back(MakeEntry(n));
    Bytes file = WriteTransactionFile(entries);
    // The offsets used by the damage, and the block numbers checked below, hold only if the
    // entries filled exactly one block.
    ASSERT_EQ(file.size(), 256u) << c.name;
    // Damage comes before the second block is added, so that block is sound in each case.
    c.damage(file);
    file = Concat(file, Write({2}));

    const TransactionFile f = TransactionFile::FromBytes(file);
    std::vector<int> read;
    for (const TransactionEntry& e : f.entries()) read.push_back(e.lineCount);
    EXPECT_EQ(read, c.lineCountsRead) << c.name;
    EXPECT_EQ(Kinds(f), c.problems) << c.name;
    EXPECT_EQ(f.lostData(), c.lost) << c.name;
    for (const TransactionProblem& p : f.problems()) {
      // Blocks are numbered from 1, in the problem as in its message.
      EXPECT_EQ(p.block, 1) << c.name;
      EXPECT_NE(p.message.find("block 1"), std::string::npos) << p.message;
    }
    // Block 2 is always read in full.
    ASSERT_FALSE(f.entries().empty()) << c.name;
    // The last entry coming from block 2 shows that the reader found its way past the damage.
    EXPECT_EQ(f.entries().back().block, 2) << c.name;
  }
}

TEST(TransactionReader, EmptyBlocksAndShortFiles) {
  // A (4, 0) block in front contributes nothing; an incomplete last block is
  // not read but reported.
  Bytes file = Concat(Write({}), Write({2}));
  // Leaves 100 bytes of a third block.
  file.resize(file.size() + 100, ' ');
  const TransactionFile f = TransactionFile::FromBytes(file);
  // Only whole blocks count; the incomplete one is reported below under the number it would have
  // had, 3.
  EXPECT_EQ(f.blockCount(), 2);
  ASSERT_EQ(f.entries().size(), 1u);
  EXPECT_EQ(f.entries()[0].block, 2);
  EXPECT_EQ(f.lines().size(), 2u);
  ASSERT_EQ(Kinds(f), std::vector<TransactionProblemKind>{TransactionProblemKind::kTruncatedBlock});
  EXPECT_EQ(f.problems()[0].block, 3);

  // An empty file is valid and has no problems, whereas 255 bytes, one short of a block, are a
  // truncated block with nothing read from it.
  const TransactionFile none = TransactionFile::FromBytes({});
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(none.lines().empty());
  EXPECT_TRUE(none.problems().empty());
  const TransactionFile shortOne = TransactionFile::FromBytes(Bytes(255, 0));
  EXPECT_TRUE(shortOne.empty());
  EXPECT_EQ(Kinds(shortOne),
            std::vector<TransactionProblemKind>{TransactionProblemKind::kTruncatedBlock});
}

// The reader is more lenient than the writer, which stops at 11 lines and at byte 254. Twelve
// lines end exactly on the block's end: 4 + 36 + 12 * 18 = 256.
TEST(TransactionReader, TwelveLinesEndingAtByte256AreAccepted) {
  // Readers take line counts up to 16 as long as the lines lie in the block.
  Bytes file = Write({11});
  file[4] = 12;
  const std::string acct = "9999999999";
  // The twelfth line starts at 40 + 11 * 18 = 238: ten bytes of account, then eight of amount from
  // 248.
  std::copy(acct.begin(), acct.end(), file.begin() + 238);
  const auto amount = ToMbfDouble(-66.0);
  std::copy(amount.begin(), amount.end(), file.begin() + 248);
  // The header has to agree with the added line, or the reader would report a wrong count of bytes
  // in use.
  PutInt16(file.data(), 256);
  const TransactionFile f = TransactionFile::FromBytes(file);
  EXPECT_TRUE(f.problems().empty());
  ASSERT_EQ(f.lines().size(), 12u);
  EXPECT_EQ(f.lines()[11].account, Acct("9999999999"));
  EXPECT_EQ(f.lines()[11].amount, -66.0);
  EXPECT_EQ(f.lines()[11].offset, 238);
}

// Whatever the bytes say, an entry or line that is handed out must lie wholly inside its block.
// The seed is fixed, so a failure comes back on the next run.
TEST(TransactionReader, RandomBytesNeverEscapeTheirBlock) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    // Eight blocks and 0 to 6 bytes more, so most rounds also end in an incomplete block.
    Bytes file(256 * 8 + static_cast<std::size_t>(round % 7));
    for (auto& b : file) b = static_cast<std::uint8_t>(byte(random));
    // Plausible headers and line counts now and then, so entries get read.
    for (std::size_t at = 0; at + 256 <= file.size(); at += 256) {
      // Purely random headers would nearly always be rejected at once. Odd rounds get an entry
      // count of 0 to 5, and rounds not divisible by 3 a first line count of 1 to 16; rounds 0, 6,
      // 12 and so on stay fully random.
      if (round % 2) PutInt16(file.data() + at + 2, byte(random) % 6);
      if (round % 3) file[at + 4] = static_cast<std::uint8_t>(1 + byte(random) % 16);
    }
    const TransactionFile f = TransactionFile::FromBytes(file);
    for (const TransactionLine& l : f.lines()) {
      const TransactionEntry& e = f.EntryOf(l);
      ASSERT_GE(e.lineCount, 1);
      ASSERT_LE(e.lineCount, 16);
      // Checks the end of the line and not just its start: the last offset a line can have is 238.
      ASSERT_LE(l.offset + kLineSize, kBlockSize);
      ASSERT_LE(e.offset + EntrySize(e.lineCount), kBlockSize);
    }
  }
}

// A position packs into 16 bits as entry offset plus 256 times line offset. The four entries
// spread over three blocks: the first two share block 1, the 11-line entry fills block 2, and the
// last goes to block 3.
TEST(TransactionReader, PackedOffsetsFindTheLineAgain) {
  const Bytes file = Write({1, 3, 11, 2});
  const TransactionFile f = TransactionFile::FromBytes(file);
  ASSERT_EQ(f.lines().size(), 17u);
  struct Case {
    std::size_t line;
    LinePosition position;
    // Must be unsigned: 58 + 256 * 130 is 33338, more than a signed 16-bit number holds.
    std::uint16_t packed;
  };
  // The 3-line entry starts at 58, so its lines are at 94, 112 and 130. The 11-line entry has its
  // last line at 40 + 10 * 18 = 220.
  const Case cases[] = {
      {0, {1, 4, 40}, 4 + 256 * 40},     {1, {1, 58, 94}, 58 + 256 * 94},
      {3, {1, 58, 130}, 58 + 256 * 130},  // line offset >= 128 still packs
      {14, {2, 4, 220}, 4 + 256 * 220},   // last line of the 11-line entry
      {15, {3, 4, 40}, 4 + 256 * 40},
  };
  for (const Case& c : cases) {
    const LinePosition p = f.PositionOf(f.lines()[c.line]);
    EXPECT_EQ(p, c.position) << c.line;
    EXPECT_EQ(p.packed(), c.packed) << c.line;
    EXPECT_EQ(LinePosition::Unpack(p.block, p.packed()), p);
  }
  for (const TransactionLine& l : f.lines()) {
    const LinePosition p = f.PositionOf(l);
    const auto found = f.LineAt(p.block, p.packed());
    ASSERT_TRUE(found);
    // Addresses are compared, so the lookup must return the reader's own line and entry, not equal
    // copies.
    EXPECT_EQ(found->line, &l);
    EXPECT_EQ(found->entry, &f.EntryOf(l));
  }
  // Nothing lies at offsets between lines, in a missing entry or block.
  EXPECT_FALSE(f.LineAt(1, 58 + 256 * 95));
  // No entry starts at 59.
  EXPECT_FALSE(f.LineAt(1, 59 + 256 * 95));
  // There is a line at 40, but it belongs to the entry at 4; entry and line have to match.
  EXPECT_FALSE(f.LineAt(1, 58 + 256 * 40));
  // 184 is 94 + 5 * 18, so it falls on the grid of line offsets, but the entry has only three
  // lines.
  EXPECT_FALSE(f.LineAt(1, 58 + 256 * 184));  // past the 3-line entry's lines
  // Blocks run from 1 to 3 here, so 0 and 4 are both outside.
  EXPECT_FALSE(f.LineAt(0, 4 + 256 * 40));
  EXPECT_FALSE(f.LineAt(4, 4 + 256 * 40));
}

// An index's position decodes, straight from the bytes, to what the reader
// read there; a position no block can hold decodes to nothing.
TEST(TransactionReader, DecodeEntryAtAPosition) {
  // The length 8 is needed to carry the NUL into the description; without it the string would stop
  // in front of it.
  std::vector<PostedEntry> entries = {MakeEntry(1, 1, "CHECK"), MakeEntry(3, 2, "SALES"),
                                      MakeEntry(11, 7, std::string("VOUCHER\0", 8)), MakeEntry(2)};
  entries[0].reference = ReferenceFromNumber(1003);
  entries[2].lines[4].amount = -12345.67;
  const Bytes file = WriteTransactionFile(entries);
  const TransactionFile f = TransactionFile::FromBytes(file);
  ASSERT_EQ(f.lines().size(), 17u);
  for (const TransactionLine& expected : f.lines()) {
    const TransactionEntry& want = f.EntryOf(expected);
    TransactionEntry entry;
    TransactionLine line;
    // Works from the bytes and the position alone, so the two ways of decoding are held to the
    // same result for each field.
    ASSERT_TRUE(DecodeEntryAt(file, f.PositionOf(expected), entry, line));
    EXPECT_EQ(entry.block, want.block);
    EXPECT_EQ(entry.offset, want.offset);
    EXPECT_EQ(entry.lineCount, want.lineCount);
    EXPECT_EQ(entry.code, want.code);
    EXPECT_EQ(entry.reference, want.reference);
    EXPECT_EQ(entry.description, want.description);
    EXPECT_EQ(entry.date, want.date);
    EXPECT_EQ(line.account, expected.account);
    EXPECT_EQ(line.amount, expected.amount);
    EXPECT_EQ(line.offset, expected.offset);
  }
  // Each position breaks one bound. The two at the block's end miss narrowly: a header at 222
  // would end at 258, and a line at 239 would end at 257.
  const LinePosition outside[] = {
      {0, 4, 40},     // no block 0
      {4, 4, 40},     // past the last block
      {1, 2, 40},     // an entry inside the block header
      {1, 4, 39},     // a line inside its entry's header
      {1, 222, 240},  // an entry header past the block's end
      {1, 4, 239},    // a line past the block's end
  };
  for (const LinePosition& at : outside) {
    TransactionEntry entry;
    TransactionLine line;
    EXPECT_FALSE(DecodeEntryAt(file, at, entry, line))
        << at.block << " " << int{at.entryOffset} << " " << int{at.lineOffset};
  }
  // A block the file ends inside is not read.
  TransactionEntry entry;
  TransactionLine line;
  // One byte less makes block 3 incomplete and so unreadable as a whole, even for an entry that
  // lies well before the cut; block 2 is not affected.
  const Bytes cut(file.begin(), file.end() - 1);
  EXPECT_FALSE(DecodeEntryAt(cut, {3, 4, 40}, entry, line));
  EXPECT_TRUE(DecodeEntryAt(cut, {2, 4, 40}, entry, line));
}

// The four reference bytes do not say whether they hold a number or text; code and description
// decide. Codes 2 and 4 appear both ways: text normally, a number once the description contains a
// NUL.
TEST(TransactionReader, ReferenceByCode) {
  struct Case {
    int code;
    bool nulInDescription;
    bool number;
  };
  const Case cases[] = {
      {1, false, true}, {2, false, false}, {2, true, true},    {3, false, true}, {4, false, false},
      {4, true, true},  {5, false, false}, {6, true, true},    {7, false, true}, {8, false, true},
      {9, false, true}, {10, false, true}, {100, false, true},
  };
  for (const Case& c : cases) {
    PostedEntry e = MakeEntry(1, c.code);
    std::string desc = "DESC";
    // The NUL becomes the fifth character and the padding follows it, so it is not the last byte
    // of the field.
    if (c.nulInDescription) desc += '\0';
    e.description = FixedText<20>::From(desc);
    // Written in the form the reader is expected to choose. "AB12" fills the four bytes exactly,
    // and 4711 is exact in single precision.
    e.reference = c.number ? ReferenceFromNumber(4711.0f) : ReferenceFromText("AB12");
    // Passes the one entry as a span of length 1, without a vector.
    const TransactionFile f = TransactionFile::FromBytes(WriteTransactionFile({&e, 1}));
    ASSERT_EQ(f.entries().size(), 1u);
    const TransactionEntry& r = f.entries()[0];
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.ReferenceIsNumber(), c.number) << c.code << " " << c.nulInDescription;
    if (c.number) {
      EXPECT_EQ(r.ReferenceNumber(), 4711.0f);
    } else {
      EXPECT_EQ(r.ReferenceText(), "AB12");
    }
    // Being a check is a separate question from the form of the reference: codes 7 and 10 carry
    // numbers but are no checks.
    EXPECT_EQ(r.IsCheck(), c.code == 1 || c.code == 3 || c.code == 8 || c.code == 9) << c.code;
  }
}

// Exact equality is right here, because the stored MBF double has more mantissa bits than a C++
// double and loses nothing at these sizes.
TEST(TransactionReader, AmountsKeepSignAndValue) {
  const double amounts[] = {-100.25, 0.0, 0.01, -0.01, 1234567890.12, -99999999.99};
  PostedEntry e = MakeEntry(1);
  // Drops the line that MakeEntry supplied, so only the listed amounts are in the entry.
  e.lines.clear();
  for (double a : amounts) e.lines.push_back({Acct("2000"), a});
  const TransactionFile f = TransactionFile::FromBytes(WriteTransactionFile({&e, 1}));
  ASSERT_EQ(f.lines().size(), std::size(amounts));
  for (std::size_t i = 0; i < std::size(amounts); ++i) {
    EXPECT_EQ(f.lines()[i].amount, amounts[i]);
    // Needed beside the comparison above, since -0.0 equals 0.0 and a wrongly signed zero would
    // pass there.
    EXPECT_EQ(std::signbit(f.lines()[i].amount), amounts[i] < 0) << amounts[i];  // zero is a debit
  }
}

// The visitor sees what the collected reader keeps, with block progress.
class CountingVisitor : public TransactionVisitor {
 public:
  void Block(long block, long count, int) override {
    // Blocks must arrive in order, starting with 1, and each before its entries.
    EXPECT_EQ(block, blocks + 1);
    blockCount = count;
    ++blocks;
  }
  void Entry(const TransactionEntry& e) override {
    EXPECT_EQ(e.block, blocks);
    // An entry is announced before its own lines, so its firstLine equals the number of lines seen
    // so far.
    EXPECT_EQ(e.firstLine, lines);
    ++entries;
  }
  void Line(const TransactionEntry&, const TransactionLine& l) override {
    // The index in a line counts from 0, and the entry has already been counted, hence the - 1.
    EXPECT_EQ(l.entry, entries - 1);
    ++lines;
    total += l.amount;
    accounts.push_back(l.account);
  }
  void Problem(const TransactionProblem&) override { ++problems; }
  // blocks counts the calls; blockCount is the total that the scan announces with each of them.
  long blocks = 0, blockCount = 0;
  std::uint32_t entries = 0, lines = 0;
  int problems = 0;
  double total = 0;
  std::vector<AccountNumber> accounts;
};

// Sends thousands of random entries through the writer, the disk, the collecting reader and the
// streaming scan, and expects the same content from each. The fixed seed makes the file the same
// on each run.
TEST(TransactionFileRoundTrip, LargeGeneratedFile) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> lineCount(1, kMaxWriteLines);
  std::uniform_int_distribution<int> account(0, 1199);
  std::uniform_int_distribution<int> code(1, 100);
  std::uniform_int_distribution<long> cents(-10000000, 10000000);
  std::vector<PostedEntry> entries;
  std::size_t lines = 0;
  while (lines < 5000) {
    PostedEntry e;
    e.code = code(random);
    // The index serves as reference, so that an entry lost or out of order shows up when reading.
    // Fewer than 5010 entries stay far within what a float holds exactly.
    e.reference = ReferenceFromNumber(static_cast<float>(entries.size()));
    e.description = FixedText<20>::From("ENTRY " + std::to_string(entries.size()));
    e.date = FixedText<6>::From("0" + std::to_string(1 + entries.size() % 9) + "1524");
    const int n = lineCount(random);
    for (int i = 0; i < n; ++i) {
      // Adding 10000 and dropping the first digit pads with zeros: 37 becomes 10037, then 0037,
      // and the account is 0037000000.
      const std::string a = std::to_string(10000 + account(random)).substr(1) + "000000";
      e.lines.push_back({Acct(a), static_cast<double>(cents(random)) / 100.0});
    }
    lines += static_cast<std::size_t>(n);
    entries.push_back(std::move(e));
  }
  const Bytes file = WriteTransactionFile(entries);

  test::TempDir dir;
  test::WriteBytes(dir / "CAB0324.GL2", file);
  const TransactionFile f = TransactionFile::Load(dir / "CAB0324.GL2");
  EXPECT_TRUE(f.problems().empty());
  EXPECT_EQ(f.blockCount(), static_cast<long>(file.size() / 256));
  ASSERT_EQ(f.entries().size(), entries.size());
  ASSERT_EQ(f.lines().size(), lines);
  double total = 0;
  std::size_t k = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TransactionEntry& r = f.entries()[i];
    EXPECT_EQ(r.code, entries[i].code);
    EXPECT_EQ(r.description, entries[i].description);
    EXPECT_EQ(r.date, entries[i].date);
    // Codes are random, so some entries would count as text references; ReferenceNumber decodes
    // the four bytes regardless.
    EXPECT_EQ(r.ReferenceNumber(), static_cast<float>(i));
    // All lines lie in one list, and each entry's share begins where the one before ended.
    ASSERT_EQ(r.firstLine, k);
    for (const PostedLine& l : entries[i].lines) {
      ASSERT_EQ(f.lines()[k].account, l.account) << k;
      ASSERT_EQ(f.lines()[k].amount, l.amount) << k;
      // Summed in file order. Floating-point sums depend on the order, and the visitor's total is
      // later compared for exact equality.
      total += l.amount;
      ++k;
    }
  }

  CountingVisitor v;
  EXPECT_EQ(ScanTransactions(file, v), f.blockCount());
  EXPECT_EQ(v.blocks, f.blockCount());
  EXPECT_EQ(v.blockCount, f.blockCount());
  EXPECT_EQ(v.entries, entries.size());
  EXPECT_EQ(v.lines, lines);
  EXPECT_EQ(v.problems, 0);
  EXPECT_EQ(v.total, total);

  // The pass that reads the accounts alone: the same lines, no amounts.
  CountingVisitor accountsOnly;
  EXPECT_EQ(ScanTransactions(file, accountsOnly, LineFields::kAccountOnly), f.blockCount());
  EXPECT_EQ(accountsOnly.lines, lines);
  EXPECT_EQ(accountsOnly.accounts, v.accounts);
  // The amounts are left at zero in this pass, so a caller must not use them.
  EXPECT_EQ(accountsOnly.total, 0.0);
}

TEST(TransactionFileLoad, MissingFileIsFileNotFound) {
  test::TempDir dir;
  // Caught by hand, because the error's number and file name are checked as well as its type.
  try {
    TransactionFile::Load(dir / "CAB0124.GL2");
    // Without this the test would pass when nothing is thrown.
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), kErrFileNotFound);
    EXPECT_NE(e.file().find("CAB0124.GL2"), std::string::npos);
  }
}

}  // namespace
}  // namespace kp
