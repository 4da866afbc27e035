#include "ledger/transactions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/mbf.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

using Bytes = std::vector<std::uint8_t>;

AccountNumber Acct(std::string_view text) { return AccountNumber::From(text); }

// An entry of n lines on accounts 1000000000, 1000000001, ... with amounts
// 1, 2, ... (the last line balancing them is not needed here).
PostedEntry MakeEntry(int lines, int code = 5, std::string_view description = "JOURNAL") {
  PostedEntry e;
  e.code = code;
  e.reference = ReferenceFromText("R1");
  e.description = FixedText<20>::From(description);
  e.date = FixedText<6>::From("033124");
  for (int i = 0; i < lines; ++i) {
    e.lines.push_back({Acct(std::to_string(1000000000 + i)), static_cast<double>(i + 1)});
  }
  return e;
}

Bytes Write(const std::vector<int>& lineCounts) {
  std::vector<PostedEntry> entries;
  entries.reserve(lineCounts.size());
  for (int n : lineCounts) entries.push_back(MakeEntry(n));
  return WriteTransactionFile(entries);
}

std::vector<std::pair<int, int>> Headers(const Bytes& file) {
  std::vector<std::pair<int, int>> h;
  for (std::size_t at = 0; at + kBlockSize <= file.size(); at += kBlockSize) {
    h.emplace_back(GetInt16(file.data() + at), GetInt16(file.data() + at + 2));
  }
  return h;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<TransactionProblemKind> Kinds(const TransactionFile& f) {
  std::vector<TransactionProblemKind> k;
  for (const TransactionProblem& p : f.problems()) k.push_back(p.kind);
  return k;
}

TEST(FixedText, CutsPadsAndTakesTheEmptyView) {
  EXPECT_EQ(FixedText<4>::From("AB").str(), "AB  ");
  EXPECT_EQ(FixedText<4>::From("ABCDEF").str(), "ABCD");
  EXPECT_EQ(FixedText<4>::From(std::string_view{}).str(), "    ");  // a view whose data is null
}

TEST(TransactionWriter, BlockRules) {
  using H = std::vector<std::pair<int, int>>;
  struct Case {
    const char* name;
    std::vector<int> lineCounts;
    H headers;
  };
  const Case cases[] = {
      {"no entries: one empty block", {}, {{4, 0}}},
      {"first entry goes into block 1", {1}, {{58, 1}}},
      {"11 lines fill to 238, a 1-line entry starts a new block", {11, 1}, {{238, 1}, {58, 1}}},
      {"5 + 4 lines reach 238 and share a block", {5, 4}, {{238, 2}}},
      {"5 + 5 lines would reach 256: over 254, new block", {5, 5}, {{130, 1}, {130, 1}}},
      {"four 1-line entries share, the fifth moves", {1, 1, 1, 1, 1}, {{220, 4}, {58, 1}}},
      {"a new block is filled before the next one", {11, 2, 2, 11}, {{238, 1}, {148, 2}, {238, 1}}},
  };
  for (const Case& c : cases) {
    const Bytes file = Write(c.lineCounts);
    ASSERT_EQ(file.size() % kBlockSize, 0u) << c.name;
    EXPECT_EQ(Headers(file), c.headers) << c.name;
    // Read back: the same entries in order, none lost to the block rules.
    const TransactionFile f = TransactionFile::FromBytes(file);
    EXPECT_TRUE(f.problems().empty()) << c.name;
    ASSERT_EQ(f.entries().size(), c.lineCounts.size()) << c.name;
    for (std::size_t i = 0; i < c.lineCounts.size(); ++i) {
      EXPECT_EQ(f.entries()[i].lineCount, c.lineCounts[i]) << c.name;
    }
  }
}

TEST(TransactionWriter, ExactBytesOfAnEntry) {
  PostedEntry e;
  e.code = 1;
  e.reference = ReferenceFromNumber(1.0f);
  e.description = FixedText<20>::From("OFFICE RENT");
  e.date = FixedText<6>::From("031524");
  e.lines = {{Acct("1010"), -250.0}, {Acct("6100"), 250.0}};
  TransactionFileWriter w;
  const LinePosition first = w.Add(e);
  EXPECT_EQ(first, (LinePosition{1, 4, 40}));
  const Bytes& b = w.bytes();
  ASSERT_EQ(b.size(), 256u);

  Bytes want(256, ' ');
  PutInt16(want.data(), 4 + 72);
  PutInt16(want.data() + 2, 1);
  want[4] = 2;
  want[5] = 1;
  const std::uint8_t one[4] = {0x00, 0x00, 0x00, 0x81};
  std::copy(one, one + 4, want.begin() + 6);
  const std::string desc = "OFFICE RENT         031524";
  std::copy(desc.begin(), desc.end(), want.begin() + 10);
  const std::string a1 = "1010      ";
  std::copy(a1.begin(), a1.end(), want.begin() + 40);
  const auto m1 = ToMbfDouble(-250.0);
  std::copy(m1.begin(), m1.end(), want.begin() + 50);
  const std::string a2 = "6100      ";
  std::copy(a2.begin(), a2.end(), want.begin() + 58);
  const auto m2 = ToMbfDouble(250.0);
  std::copy(m2.begin(), m2.end(), want.begin() + 68);
  EXPECT_EQ(b, want);
}

TEST(TransactionWriter, RejectsWhatNoBlockCanHold) {
  struct Case {
    int lines;
    int code;
  };
  const Case bad[] = {{0, 5}, {12, 5}, {1, 0}, {1, 101}};
  for (const Case& c : bad) {
    TransactionFileWriter w;
    EXPECT_THROW(w.Add(MakeEntry(c.lines, c.code)), LedgerFormatError) << c.lines << " " << c.code;
  }
  TransactionFileWriter w;
  w.Add(MakeEntry(10));
  const Bytes before = w.bytes();
  PostedEntry huge = MakeEntry(2);
  huge.lines[1].amount = 1e300;
  EXPECT_THROW(w.Add(huge), std::range_error);
  EXPECT_EQ(w.bytes(), before);  // nothing half-written, no block started
  EXPECT_NO_THROW(w.Add(MakeEntry(1, 100)));
}

TEST(TransactionWriter, ContinuesAnExistingFile) {
  const std::vector<int> counts = {3, 11, 2, 1, 6, 4};
  const Bytes whole = Write(counts);
  TransactionFileWriter first;
  for (int i = 0; i < 3; ++i) first.Add(MakeEntry(counts[static_cast<std::size_t>(i)]));
  TransactionFileWriter rest(std::move(first).Take());
  for (int i = 3; i < 6; ++i) rest.Add(MakeEntry(counts[static_cast<std::size_t>(i)]));
  EXPECT_EQ(rest.bytes(), whole);

  EXPECT_EQ(TransactionFileWriter(Bytes{}).bytes(), Write({}));
  EXPECT_THROW(TransactionFileWriter(Bytes(300, ' ')), LedgerFormatError);
  Bytes full = Write({1});
  PutInt16(full.data(), 300);
  EXPECT_THROW(TransactionFileWriter(std::move(full)), LedgerFormatError);
}

// A file of [block 1: entries of `first` line counts][block 2: one 2-line
// entry], then `damage` applied to block 1.
struct DamageCase {
  const char* name;
  std::vector<int> first;
  void (*damage)(Bytes&);
  std::vector<int> lineCountsRead;  // entries read, block 2's included
  std::vector<TransactionProblemKind> problems;
  bool lost;
};

TEST(TransactionReader, DamagedBlocks) {
  using K = TransactionProblemKind;
  const DamageCase cases[] = {
      {"sound file", {1, 3}, [](Bytes&) {}, {1, 3, 2}, {}, false},
      {"second entry's line count 0 yields only the first", {1, 3}, [](Bytes& b) { b[58] = 0; },
       {1, 2}, {K::kBadLineCount}, true},
      {"line count 17 ends the block at its first entry", {2, 1}, [](Bytes& b) { b[4] = 17; },
       {2}, {K::kBadLineCount}, true},
      {"line count 16 would run past the block", {2}, [](Bytes& b) { b[4] = 16; },
       {2}, {K::kEntryPastBlock}, true},
      {"entry count beyond the entries: spaces read as a bad line count", {1, 1},
       [](Bytes& b) { PutInt16(b.data() + 2, 5); }, {1, 1, 2}, {K::kBadLineCount}, true},
      {"entry count beyond what fits in the block", {1, 1, 1, 1},
       [](Bytes& b) { PutInt16(b.data() + 2, 9); }, {1, 1, 1, 1, 2}, {K::kEntryPastBlock}, true},
      {"negative entry count skips the block", {3}, [](Bytes& b) { PutInt16(b.data() + 2, -1); },
       {2}, {K::kNegativeEntryCount}, true},
      {"entry count 0 skips a block that still holds entries", {3},
       [](Bytes& b) { PutInt16(b.data() + 2, 0); }, {2}, {K::kBadBytesInUse}, true},
      {"bytes in use disagreeing: all entries still read", {1, 3},
       [](Bytes& b) { PutInt16(b.data(), 300); }, {1, 3, 2}, {K::kBadBytesInUse}, false},
  };
  for (const DamageCase& c : cases) {
    std::vector<PostedEntry> entries;
    for (int n : c.first) entries.push_back(MakeEntry(n));
    Bytes file = WriteTransactionFile(entries);
    ASSERT_EQ(file.size(), 256u) << c.name;
    c.damage(file);
    file = Concat(file, Write({2}));

    const TransactionFile f = TransactionFile::FromBytes(file);
    std::vector<int> read;
    for (const TransactionEntry& e : f.entries()) read.push_back(e.lineCount);
    EXPECT_EQ(read, c.lineCountsRead) << c.name;
    EXPECT_EQ(Kinds(f), c.problems) << c.name;
    EXPECT_EQ(f.lostData(), c.lost) << c.name;
    for (const TransactionProblem& p : f.problems()) {
      EXPECT_EQ(p.block, 1) << c.name;
      EXPECT_NE(p.message.find("block 1"), std::string::npos) << p.message;
    }
    // Block 2 is always read in full.
    ASSERT_FALSE(f.entries().empty()) << c.name;
    EXPECT_EQ(f.entries().back().block, 2) << c.name;
  }
}

TEST(TransactionReader, EmptyBlocksAndShortFiles) {
  // A (4, 0) block in front contributes nothing; an incomplete last block is
  // not read but reported.
  Bytes file = Concat(Write({}), Write({2}));
  file.resize(file.size() + 100, ' ');
  const TransactionFile f = TransactionFile::FromBytes(file);
  EXPECT_EQ(f.blockCount(), 2);
  ASSERT_EQ(f.entries().size(), 1u);
  EXPECT_EQ(f.entries()[0].block, 2);
  EXPECT_EQ(f.lines().size(), 2u);
  ASSERT_EQ(Kinds(f), std::vector<TransactionProblemKind>{TransactionProblemKind::kTruncatedBlock});
  EXPECT_EQ(f.problems()[0].block, 3);

  const TransactionFile none = TransactionFile::FromBytes({});
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(none.lines().empty());
  EXPECT_TRUE(none.problems().empty());
  const TransactionFile shortOne = TransactionFile::FromBytes(Bytes(255, 0));
  EXPECT_TRUE(shortOne.empty());
  EXPECT_EQ(Kinds(shortOne), std::vector<TransactionProblemKind>{TransactionProblemKind::kTruncatedBlock});
}

TEST(TransactionReader, TwelveLinesEndingAtByte256AreAccepted) {
  // Readers take line counts up to 16 as long as the lines lie in the block.
  Bytes file = Write({11});
  file[4] = 12;
  const std::string acct = "9999999999";
  std::copy(acct.begin(), acct.end(), file.begin() + 238);
  const auto amount = ToMbfDouble(-66.0);
  std::copy(amount.begin(), amount.end(), file.begin() + 248);
  PutInt16(file.data(), 256);
  const TransactionFile f = TransactionFile::FromBytes(file);
  EXPECT_TRUE(f.problems().empty());
  ASSERT_EQ(f.lines().size(), 12u);
  EXPECT_EQ(f.lines()[11].account, Acct("9999999999"));
  EXPECT_EQ(f.lines()[11].amount, -66.0);
  EXPECT_EQ(f.lines()[11].offset, 238);
}

TEST(TransactionReader, RandomBytesNeverEscapeTheirBlock) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    Bytes file(256 * 8 + static_cast<std::size_t>(round % 7));
    for (auto& b : file) b = static_cast<std::uint8_t>(byte(random));
    // Plausible headers and line counts now and then, so entries get read.
    for (std::size_t at = 0; at + 256 <= file.size(); at += 256) {
      if (round % 2) PutInt16(file.data() + at + 2, byte(random) % 6);
      if (round % 3) file[at + 4] = static_cast<std::uint8_t>(1 + byte(random) % 16);
    }
    const TransactionFile f = TransactionFile::FromBytes(file);
    for (const TransactionLine& l : f.lines()) {
      const TransactionEntry& e = f.EntryOf(l);
      ASSERT_GE(e.lineCount, 1);
      ASSERT_LE(e.lineCount, 16);
      ASSERT_LE(l.offset + kLineSize, kBlockSize);
      ASSERT_LE(e.offset + EntrySize(e.lineCount), kBlockSize);
    }
  }
}

TEST(TransactionReader, PackedOffsetsFindTheLineAgain) {
  const Bytes file = Write({1, 3, 11, 2});
  const TransactionFile f = TransactionFile::FromBytes(file);
  ASSERT_EQ(f.lines().size(), 17u);
  struct Case {
    std::size_t line;
    LinePosition position;
    std::uint16_t packed;
  };
  const Case cases[] = {
      {0, {1, 4, 40}, 4 + 256 * 40},
      {1, {1, 58, 94}, 58 + 256 * 94},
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
    EXPECT_EQ(found->line, &l);
    EXPECT_EQ(found->entry, &f.EntryOf(l));
  }
  // Nothing lies at offsets between lines, in a missing entry or block.
  EXPECT_FALSE(f.LineAt(1, 58 + 256 * 95));
  EXPECT_FALSE(f.LineAt(1, 59 + 256 * 95));
  EXPECT_FALSE(f.LineAt(1, 58 + 256 * 40));
  EXPECT_FALSE(f.LineAt(1, 58 + 256 * 184));  // past the 3-line entry's lines
  EXPECT_FALSE(f.LineAt(0, 4 + 256 * 40));
  EXPECT_FALSE(f.LineAt(4, 4 + 256 * 40));
}

TEST(TransactionReader, ReferenceByCode) {
  struct Case {
    int code;
    bool nulInDescription;
    bool number;
  };
  const Case cases[] = {
      {1, false, true}, {2, false, false}, {2, true, true},   {3, false, true},  {4, false, false},
      {4, true, true},  {5, false, false}, {6, true, true},   {7, false, true},  {8, false, true},
      {9, false, true}, {10, false, true}, {100, false, true},
  };
  for (const Case& c : cases) {
    PostedEntry e = MakeEntry(1, c.code);
    std::string desc = "DESC";
    if (c.nulInDescription) desc += '\0';
    e.description = FixedText<20>::From(desc);
    e.reference = c.number ? ReferenceFromNumber(4711.0f) : ReferenceFromText("AB12");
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
    EXPECT_EQ(r.IsCheck(), c.code == 1 || c.code == 3 || c.code == 8 || c.code == 9) << c.code;
  }
}

TEST(TransactionReader, AmountsKeepSignAndValue) {
  const double amounts[] = {-100.25, 0.0, 0.01, -0.01, 1234567890.12, -99999999.99};
  PostedEntry e = MakeEntry(1);
  e.lines.clear();
  for (double a : amounts) e.lines.push_back({Acct("2000"), a});
  const TransactionFile f = TransactionFile::FromBytes(WriteTransactionFile({&e, 1}));
  ASSERT_EQ(f.lines().size(), std::size(amounts));
  for (std::size_t i = 0; i < std::size(amounts); ++i) {
    EXPECT_EQ(f.lines()[i].amount, amounts[i]);
    EXPECT_EQ(std::signbit(f.lines()[i].amount), amounts[i] < 0) << amounts[i];  // zero is a debit
  }
}

// The visitor sees what the collected reader keeps, with block progress.
class CountingVisitor : public TransactionVisitor {
 public:
  void Block(long block, long count, int) override {
    EXPECT_EQ(block, blocks + 1);
    blockCount = count;
    ++blocks;
  }
  void Entry(const TransactionEntry& e) override {
    EXPECT_EQ(e.block, blocks);
    EXPECT_EQ(e.firstLine, lines);
    ++entries;
  }
  void Line(const TransactionEntry&, const TransactionLine& l) override {
    EXPECT_EQ(l.entry, entries - 1);
    ++lines;
    total += l.amount;
  }
  void Problem(const TransactionProblem&) override { ++problems; }
  long blocks = 0, blockCount = 0;
  std::uint32_t entries = 0, lines = 0;
  int problems = 0;
  double total = 0;
};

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
    e.reference = ReferenceFromNumber(static_cast<float>(entries.size()));
    e.description = FixedText<20>::From("ENTRY " + std::to_string(entries.size()));
    e.date = FixedText<6>::From("0" + std::to_string(1 + entries.size() % 9) + "1524");
    const int n = lineCount(random);
    for (int i = 0; i < n; ++i) {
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
    EXPECT_EQ(r.ReferenceNumber(), static_cast<float>(i));
    ASSERT_EQ(r.firstLine, k);
    for (const PostedLine& l : entries[i].lines) {
      ASSERT_EQ(f.lines()[k].account, l.account) << k;
      ASSERT_EQ(f.lines()[k].amount, l.amount) << k;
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
}

TEST(TransactionFileLoad, MissingFileIsFileNotFound) {
  test::TempDir dir;
  try {
    TransactionFile::Load(dir / "CAB0124.GL2");
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), kErrFileNotFound);
    EXPECT_NE(e.file().find("CAB0124.GL2"), std::string::npos);
  }
}

// ---------------------------------------------------------------------------

TEST(AccountSearch, BinarySearchOverRecords) {
  // Chart-style: records 2..8 hold these accounts (record 1 the header).
  const std::vector<std::string> chart = {"HEADER",     "1000      ", "1010      ", "2000      ",
                                          "3000      ", "4000      ", "5000      ", "Z         "};
  auto accountOf = [&](long r) { return std::string_view(chart.at(static_cast<std::size_t>(r - 1))); };
  struct Case {
    std::string wanted;
    long found;
    long low;
  };
  const Case cases[] = {
      {"1000      ", 2, 1},  // first
      {"Z         ", 8, 7},  // last
      {"3000      ", 5, 1},  // the first probe: (1 + 9) / 2
      {"2000      ", 4, 3},
      {"0999      ", 0, 1},  // before the first: low stays at the record before
      {"ZZ        ", 0, 8},  // after the last
      {"2500      ", 0, 4},  // between 2000 and 3000: low is 2000's record
      {"1000", 0, 1},        // not padded: a prefix sorts first
  };
  for (const Case& c : cases) {
    std::vector<long> probes;
    const AccountSearch s = SearchAccounts(2, 8, c.wanted, [&](long r) {
      probes.push_back(r);
      return accountOf(r);
    });
    EXPECT_EQ(s.found, c.found) << c.wanted;
    EXPECT_EQ(s.low, c.low) << c.wanted;
    EXPECT_EQ(static_cast<bool>(s), c.found != 0);
    ASSERT_FALSE(probes.empty());
    EXPECT_EQ(probes.front(), 5) << c.wanted;
    EXPECT_EQ(s.lastRead, probes.back()) << c.wanted;
    EXPECT_LE(probes.size(), 3u) << c.wanted;
  }
  const AccountSearch none = SearchAccounts(2, 1, "1000      ", accountOf);
  EXPECT_FALSE(none);
  EXPECT_EQ(none.low, 1);
  EXPECT_EQ(none.lastRead, 0);
}

TEST(AccountSearch, BytesCompareUnsigned) {
  // CP437 bytes above 0x7F sort after ASCII letters.
  const std::vector<std::string> accounts = {"1000      ", "ZZZZ      ", "\x80" "ACCT     ", "\xFF" "X        "};
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const AccountSearch s = SearchAccounts(1, 4, accounts[i], [&](long r) {
      return std::string_view(accounts[static_cast<std::size_t>(r - 1)]);
    });
    EXPECT_EQ(s.found, static_cast<long>(i + 1)) << i;
  }
  EXPECT_LT(Acct("ZZZZ"), Acct("\x80"));
  EXPECT_LT(CompareAccounts("ZZZZ", "\x80"), 0);
  EXPECT_EQ(Acct("12"), Acct("12        "));
  EXPECT_EQ(Acct("12345678901").view(), "1234567890");
}

}  // namespace
}  // namespace kp
