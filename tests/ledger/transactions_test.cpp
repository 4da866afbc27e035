// The transaction file's writer by the block rules, its fixed-width fields
// and the account-number search.
#include "ledger/transactions.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/mbf.h"
#include "tests/ledger/transaction_fixtures.h"

namespace kp {
namespace {

using test::Acct;
using test::Bytes;
using test::MakeEntry;
using test::Write;

// Gives bytes in use and entry count for each whole block, read straight from the bytes so that
// the writer is not judged by the reader alone.
std::vector<std::pair<int, int>> Headers(const Bytes& file) {
  std::vector<std::pair<int, int>> h;
  for (std::size_t at = 0; at + kBlockSize <= file.size(); at += kBlockSize) {
    h.emplace_back(GetInt16(file.data() + at), GetInt16(file.data() + at + 2));
  }
  return h;
}

TEST(FixedText, CutsPadsAndTakesTheEmptyView) {
  EXPECT_EQ(FixedText<4>::From("AB").str(), "AB  ");
  EXPECT_EQ(FixedText<4>::From("ABCDEF").str(), "ABCD");
  EXPECT_EQ(FixedText<4>::From(std::string_view{}).str(), "    ");  // a view whose data is null
}

// An entry goes into the current block if it then ends at byte 254 or before; otherwise it opens a
// new one. With 36 bytes plus 18 per line, 5 and 4 lines end at 4 + 126 + 108 = 238 and share a
// block, while 5 and 5 would end at 256. Earlier blocks are not revisited to fill gaps, so the
// order of entries is kept.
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

// The expected block is put together by hand, so an error made alike by writer and reader cannot
// hide.
TEST(TransactionWriter, ExactBytesOfAnEntry) {
  PostedEntry e;
  e.code = 1;
  e.reference = ReferenceFromNumber(1.0f);
  e.description = FixedText<20>::From("OFFICE RENT");
  e.date = FixedText<6>::From("031524");
  e.lines = {{Acct("1010"), -250.0}, {Acct("6100"), 250.0}};
  TransactionFileWriter w;
  const LinePosition first = w.Add(e);
  // Add returns the position of the entry's first line: block 1, entry at 4, line at 40.
  EXPECT_EQ(first, (LinePosition{1, 4, 40}));
  const Bytes& b = w.bytes();
  ASSERT_EQ(b.size(), 256u);

  // Starts from spaces, because the writer fills what it does not use with them: the last four
  // bytes of the entry header, 36 to 39, and the block from 76 on.
  Bytes want(256, ' ');
  PutInt16(want.data(), 4 + 72);
  PutInt16(want.data() + 2, 1);
  want[4] = 2;
  want[5] = 1;
  // 1.0 as a four-byte MBF number, with the exponent in the last byte.
  const std::uint8_t one[4] = {0x00, 0x00, 0x00, 0x81};
  std::copy(one, one + 4, want.begin() + 6);
  // Twenty characters of description and six of date follow each other without a gap, bytes 10 to
  // 35.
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
  // Just outside each limit: 1 to 11 lines and codes 1 to 100.
  const Case bad[] = {{0, 5}, {12, 5}, {1, 0}, {1, 101}};
  for (const Case& c : bad) {
    TransactionFileWriter w;
    EXPECT_THROW(w.Add(MakeEntry(c.lines, c.code)), LedgerFormatError) << c.lines << " " << c.code;
  }
  TransactionFileWriter w;
  // Fills the block to byte 220, so the two-line entry below would need a new block. That is what
  // lets the comparison show whether one was started too early.
  w.Add(MakeEntry(10));
  const Bytes before = w.bytes();
  PostedEntry huge = MakeEntry(2);
  // Far beyond the range of an MBF double, about 1.7e38. It sits in the second line, so the first
  // has already converted when the error comes.
  huge.lines[1].amount = 1e300;
  EXPECT_THROW(w.Add(huge), std::range_error);
  EXPECT_EQ(w.bytes(), before);  // nothing half-written, no block started
  EXPECT_NO_THROW(w.Add(MakeEntry(1, 100)));
}

// An entry handed over in its stored form goes in as the same entry handed
// over as a PostedEntry; a form that lies about its size is refused.
TEST(TransactionWriter, StoredEntriesGoInAsPostedOnes) {
  const std::vector<int> counts = {3, 11, 2, 1, 6, 4};
  TransactionFileWriter stored;
  for (int lines : counts) {
    const PostedEntry e = MakeEntry(lines);
    // Begins as zeros. The match with Write at the end shows that the two store functions also set
    // the unused header bytes.
    Bytes bytes(static_cast<std::size_t>(EntrySize(lines)));
    StoreEntryHead(lines, e.code, e.reference, e.description, e.date, bytes.data());
    for (int l = 0; l < lines; ++l) {
      const PostedLine& line = e.lines[static_cast<std::size_t>(l)];
      // Takes the amount already converted to its stored form.
      StoreEntryLine(line.account, ToMbfDouble(line.amount),
                     bytes.data() + kEntryHeaderSize + l * kLineSize);
    }
    stored.AddStored(bytes);
  }
  EXPECT_EQ(stored.bytes(), Write(counts));

  const Bytes before = stored.bytes();
  // Room for two lines is 72 bytes. Count and size must agree exactly: one byte less, or a count
  // of 3 in the same space, is refused, and so are 0 and 12, which no entry may have.
  Bytes entry(static_cast<std::size_t>(EntrySize(2)), ' ');
  // A valid code, so that the refusals in the loop come from count and size.
  entry[1] = 5;
  for (const auto& [lines, size] : std::vector<std::pair<int, std::size_t>>{
           {2, entry.size() - 1}, {3, entry.size()}, {0, entry.size()}, {12, entry.size()}}) {
    entry[0] = static_cast<std::uint8_t>(lines);
    EXPECT_THROW(stored.AddStored(std::span(entry).first(size)), LedgerFormatError) << lines;
  }
  entry[0] = 2;
  // Now the size is right and the code is not.
  entry[1] = 0;
  EXPECT_THROW(stored.AddStored(entry), LedgerFormatError);
  // Ten bytes are not even a whole entry header.
  EXPECT_THROW(stored.AddStored(std::span(entry).first(10)), LedgerFormatError);
  EXPECT_EQ(stored.bytes(), before);
}

// Splitting the work between two writers must not show in the bytes. The first stops with block 3
// filled to 76; the second has to go on there, taking the one-line entry to 130, and not start a
// new block.
TEST(TransactionWriter, ContinuesAnExistingFile) {
  const std::vector<int> counts = {3, 11, 2, 1, 6, 4};
  const Bytes whole = Write(counts);
  TransactionFileWriter first;
  for (int i = 0; i < 3; ++i) first.Add(MakeEntry(counts[static_cast<std::size_t>(i)]));
  // Take hands over the bytes of a writer that is given up, hence the move; first is not used
  // afterwards.
  TransactionFileWriter rest(std::move(first).Take());
  for (int i = 3; i < 6; ++i) rest.Add(MakeEntry(counts[static_cast<std::size_t>(i)]));
  EXPECT_EQ(rest.bytes(), whole);

  // Starting from no bytes equals starting afresh, with one empty block.
  EXPECT_EQ(TransactionFileWriter(Bytes{}).bytes(), Write({}));
  EXPECT_THROW(TransactionFileWriter(Bytes(300, ' ')), LedgerFormatError);
  Bytes full = Write({1});
  // A block cannot have 300 of its 256 bytes in use, so there is no valid place to continue.
  PutInt16(full.data(), 300);
  EXPECT_THROW(TransactionFileWriter(std::move(full)), LedgerFormatError);
}

// ---------------------------------------------------------------------------

TEST(AccountSearch, BinarySearchOverRecords) {
  // Chart-style: records 2..8 hold these accounts (record 1 the header).
  const std::vector<std::string> chart = {"HEADER",     "1000      ", "1010      ", "2000      ",
                                          "3000      ", "4000      ", "5000      ", "Z         "};
  // Records count from 1, the vector from 0. at() throws if the search reads outside the chart.
  auto accountOf = [&](long r) {
    return std::string_view(chart.at(static_cast<std::size_t>(r - 1)));
  };
  struct Case {
    std::string wanted;
    long found;
    // The last record known to sort before the wanted account; for an account not found, the new
    // one would go right after it.
    long low;
  };
  // Both bounds lie outside the range at first, 1 and 9. For 2000 the probes are 5 (3000, too
  // high), then 3 (1010, too low), then 4, a match with low at 3. For 2500 the same probe of 4 is
  // too low, so low moves to 4 and nothing is left.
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
    // Seven records can be settled in three probes; more would mean that a record is read again.
    EXPECT_LE(probes.size(), 3u) << c.wanted;
  }
  // A range whose end lies before its start is empty: no record is read, and low is the one before
  // the start.
  const AccountSearch none = SearchAccounts(2, 1, "1000      ", accountOf);
  EXPECT_FALSE(none);
  EXPECT_EQ(none.low, 1);
  EXPECT_EQ(none.lastRead, 0);
}

// Plain char may be signed, which would put 0x80 before the letters and break the search order.
// The literals are split after the escape because the A and C that follow are hex digits and would
// be taken into it.
TEST(AccountSearch, BytesCompareUnsigned) {
  // CP437 bytes above 0x7F sort after ASCII letters.
  const std::vector<std::string> accounts = {"1000      ", "ZZZZ      ",
                                             "\x80"
                                             "ACCT     ",
                                             "\xFF"
                                             "X        "};
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const AccountSearch s = SearchAccounts(1, 4, accounts[i], [&](long r) {
      return std::string_view(accounts[static_cast<std::size_t>(r - 1)]);
    });
    // Each account is found at its own place only if search and list agree on the order.
    EXPECT_EQ(s.found, static_cast<long>(i + 1)) << i;
  }
  EXPECT_LT(Acct("ZZZZ"), Acct("\x80"));
  EXPECT_LT(CompareAccounts("ZZZZ", "\x80"), 0);
  // Accounts are padded to ten characters, so a short one equals its padded form; anything past
  // ten is cut off.
  EXPECT_EQ(Acct("12"), Acct("12        "));
  EXPECT_EQ(Acct("12345678901").view(), "1234567890");
}

}  // namespace
}  // namespace kp
