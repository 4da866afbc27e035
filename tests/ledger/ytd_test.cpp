#include "ledger/ytd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include "core/mbf.h"
#include "tests/support/faulty_files.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

using Bytes = std::vector<std::uint8_t>;

YtdAccountRecord Account(std::string_view number, std::string_view name, double current = 0) {
  YtdAccountRecord a;
  a.account = AccountNumber::From(number);
  a.name = FixedText<30>::From(name);
  a.currentBalance = current;
  return a;
}

YtdLineRecord LineOf(double amount, std::string_view description = "LINE", int code = 5) {
  YtdLineRecord l;
  l.date = FixedText<6>::From("013124");
  l.amount = amount;
  l.reference = ReferenceFromText("AB");
  l.description = FixedText<20>::From(description);
  l.code = static_cast<std::uint8_t>(code);
  return l;
}

// Index: 1000, 2000, 3000, catch-all. Lines 1..6 appended as
// 1000, 2000, 1000, catch-all, 1000, 2000.
YtdWriter SmallLedger() {
  YtdWriter w;
  w.AddAccount(Account("1000", "CASH", 500));
  w.AddAccount(Account("2000", "PAYABLES", -300));
  w.AddAccount(Account("3000", "EQUITY", -200));
  w.AddCatchAll();
  const long order[] = {1, 2, 1, 4, 1, 2};
  for (long i = 0; i < 6; ++i) w.AppendLine(order[i], LineOf(static_cast<double>(i + 1)));
  return w;
}

void SetNext(Bytes& lineFile, long record, std::uint16_t next) {
  lineFile[static_cast<std::size_t>(record - 1) * 64] = static_cast<std::uint8_t>(next & 0xFF);
  lineFile[static_cast<std::size_t>(record - 1) * 64 + 1] = static_cast<std::uint8_t>(next >> 8);
}

TEST(YtdRecords, ByteLayout) {
  YtdAccountRecord a = Account("4010", "SALES", -1250.5);
  a.beginBalance = 99.0;
  a.firstLine = 7;
  a.lastLine = 40000;  // above 32767: stored as the unsigned 16-bit word
  const YtdRecordBytes ab = EncodeYtdAccount(a);
  EXPECT_EQ(std::string(ab.begin(), ab.begin() + 40), "4010      SALES                         ");
  const auto begin = ToMbfDouble(99.0), current = ToMbfDouble(-1250.5);
  EXPECT_TRUE(std::equal(begin.begin(), begin.end(), ab.begin() + 40));
  EXPECT_TRUE(std::equal(current.begin(), current.end(), ab.begin() + 48));
  EXPECT_EQ(GetInt16(ab.data() + 56), 7);
  EXPECT_EQ(ab[58], 40000 & 0xFF);
  EXPECT_EQ(ab[59], 40000 >> 8);
  EXPECT_EQ((std::vector<std::uint8_t>(ab.begin() + 60, ab.end())), Bytes(4, 0));
  const YtdAccountRecord ar = DecodeYtdAccount(ab.data());
  EXPECT_EQ(ar.account, a.account);
  EXPECT_EQ(ar.name, a.name);
  EXPECT_EQ(ar.beginBalance, 99.0);
  EXPECT_EQ(ar.currentBalance, -1250.5);
  EXPECT_EQ(ar.firstLine, 7u);
  EXPECT_EQ(ar.lastLine, 40000u);

  YtdLineRecord l = LineOf(-42.25, "PAYROLL MARCH", 3);
  l.next = 12;
  l.reference = ReferenceFromNumber(1001.0f);
  const YtdRecordBytes lb = EncodeYtdLine(l);
  EXPECT_EQ(GetInt16(lb.data()), 12);
  EXPECT_EQ(std::string(lb.begin() + 2, lb.begin() + 8), "013124");
  EXPECT_EQ(FromMbfDouble(lb.data() + 8), -42.25);
  EXPECT_EQ(FromMbfSingle(lb.data() + 16), 1001.0f);
  EXPECT_EQ(std::string(lb.begin() + 20, lb.begin() + 40), "PAYROLL MARCH       ");
  EXPECT_EQ(lb[40], 3);
  EXPECT_EQ((std::vector<std::uint8_t>(lb.begin() + 41, lb.end())), Bytes(23, 0));
  const YtdLineRecord lr = DecodeYtdLine(lb.data());
  EXPECT_EQ(lr.next, 12u);
  EXPECT_EQ(lr.amount, -42.25);
  EXPECT_TRUE(lr.ReferenceIsNumber());
  EXPECT_EQ(lr.ReferenceNumber(), 1001.0f);
  EXPECT_EQ(lr.description, l.description);

  YtdLineRecord tooFar = l;
  tooFar.next = kMaxYtdLines + 1;
  EXPECT_THROW(EncodeYtdLine(tooFar), LedgerFormatError);
}

TEST(YtdWriter, ChainsAndImages) {
  const YtdWriter w = SmallLedger();
  struct Want {
    std::uint32_t first, last;
  };
  const Want want[] = {{1, 5}, {2, 6}, {0, 0}, {4, 4}};
  for (long r = 1; r <= 4; ++r) {
    EXPECT_EQ(w.account(r).firstLine, want[r - 1].first) << r;
    EXPECT_EQ(w.account(r).lastLine, want[r - 1].last) << r;
  }
  const std::uint32_t next[] = {3, 6, 5, 0, 0, 0};
  for (long n = 1; n <= 6; ++n) EXPECT_EQ(w.line(n).next, next[n - 1]) << n;

  // Images: the records, then the end marker repeating the last one.
  const Bytes index = w.IndexImage();
  const Bytes lines = w.LineImage();
  ASSERT_EQ(index.size(), 5u * 64);
  ASSERT_EQ(lines.size(), 7u * 64);
  for (const Bytes* f : {&index, &lines}) {
    const std::size_t n = f->size() / 64 - 1;
    EXPECT_EQ((*f)[n * 64], 0xFD);
    EXPECT_EQ((*f)[n * 64 + 1], 0xFD);
    EXPECT_TRUE(std::equal(f->begin() + static_cast<long>(n * 64 + 2), f->end(),
                           f->begin() + static_cast<long>((n - 1) * 64 + 2)));
  }
  const YtdFiles f = YtdFiles::FromBytes(index, lines);
  EXPECT_EQ(f.accountCount(), 4);
  EXPECT_EQ(f.lineCount(), 6);
  const YtdRecordBytes last = EncodeYtdLine(w.line(6));
  EXPECT_TRUE(std::equal(last.begin(), last.end(), lines.begin() + 5 * 64));

  EXPECT_TRUE(YtdWriter().IndexImage().empty());
  YtdWriter bad;
  EXPECT_THROW(bad.AppendLine(1, LineOf(1)), std::out_of_range);
  EXPECT_THROW(bad.AddAccount(Account("\xFD\xFD" "12", "X")), LedgerFormatError);
}

TEST(YtdFiles, ReadsBackWhatWasWritten) {
  const YtdWriter w = SmallLedger();
  test::TempDir dir;
  test::WriteBytes(dir / "CAB.AA1", w.IndexImage());
  test::WriteBytes(dir / "CAB.AA2", w.LineImage());
  const YtdFiles f = YtdFiles::Load(dir / "CAB.AA1", dir / "CAB.AA2");
  ASSERT_EQ(f.accountCount(), 4);
  ASSERT_EQ(f.lineCount(), 6);
  EXPECT_TRUE(f.account(4).IsCatchAll());
  EXPECT_EQ(f.account(4).name.view().substr(0, 18), "ACCOUNTS NOT FOUND");
  EXPECT_EQ(f.account(1).currentBalance, 500.0);
  const std::vector<std::vector<std::uint32_t>> chains = {{1, 3, 5}, {2, 6}, {}, {4}};
  for (long r = 1; r <= 4; ++r) {
    const YtdFiles::Chain c = f.WalkChain(r);
    EXPECT_EQ(c.records, chains[static_cast<std::size_t>(r - 1)]) << r;
    EXPECT_FALSE(c.problem) << r;
  }
  EXPECT_EQ(f.Line(6).amount, 6.0);
  EXPECT_THROW(f.Line(7), std::out_of_range);
  EXPECT_TRUE(f.CheckChains().empty());
  EXPECT_EQ(f.FindAccount("2000      ").found, 2);
  EXPECT_EQ(f.FindAccount(kCatchAllAccount).found, 4);
  EXPECT_FALSE(f.FindAccount("2500      "));

  const YtdFiles none = YtdFiles::Load(dir / "CXY.AA1", dir / "CXY.AA2");
  EXPECT_TRUE(none.empty());
}

TEST(YtdFiles, DamagedChainsAreCutWithAReason) {
  using K = YtdProblemKind;
  struct Case {
    const char* name;
    void (*damage)(Bytes& index, Bytes& lines);
    long account;
    std::vector<std::uint32_t> records;
    K kind;
    long lineRecord;  // holder of the bad pointer, 0 for the index record
  };
  const Case cases[] = {
      {"next to the end-marker record", [](Bytes&, Bytes& l) { SetNext(l, 3, 7); }, 1, {1, 3},
       K::kPointerPastEnd, 3},
      {"negative next reads past the end", [](Bytes&, Bytes& l) { SetNext(l, 1, 0xFFFF); }, 1, {1},
       K::kPointerPastEnd, 1},
      {"first line past the end", [](Bytes& i, Bytes&) { PutInt16(i.data() + 64 + 56, 7); }, 2, {},
       K::kPointerPastEnd, 0},
      {"loop back to the chain's start", [](Bytes&, Bytes& l) { SetNext(l, 5, 1); }, 1, {1, 3, 5}, K::kLoop, 5},
      {"record pointing at itself", [](Bytes&, Bytes& l) { SetNext(l, 3, 3); }, 1, {1, 3}, K::kLoop, 3},
  };
  for (const Case& c : cases) {
    const YtdWriter w = SmallLedger();
    Bytes index = w.IndexImage(), lines = w.LineImage();
    c.damage(index, lines);
    const YtdFiles f = YtdFiles::FromBytes(index, lines);
    const YtdFiles::Chain chain = f.WalkChain(c.account);
    EXPECT_EQ(chain.records, c.records) << c.name;
    ASSERT_TRUE(chain.problem) << c.name;
    EXPECT_EQ(chain.problem->kind, c.kind) << c.name;
    EXPECT_EQ(chain.problem->accountRecord, c.account) << c.name;
    EXPECT_EQ(chain.problem->lineRecord, c.lineRecord) << c.name;
    EXPECT_NE(chain.problem->message.find("index record " + std::to_string(c.account)), std::string::npos)
        << chain.problem->message;
    // CheckChains reports it too; a second walk gives the same.
    bool reported = false;
    for (const YtdProblem& p : f.CheckChains()) reported |= p.kind == c.kind && p.accountRecord == c.account;
    EXPECT_TRUE(reported) << c.name;
    EXPECT_EQ(f.WalkChain(c.account).records, c.records) << c.name;
  }
}

TEST(YtdFiles, CrossLinkedAndInconsistentChains) {
  const YtdWriter w = SmallLedger();
  Bytes index = w.IndexImage(), lines = w.LineImage();
  SetNext(lines, 6, 5);                   // 2000's chain runs into 1000's last line
  PutInt16(index.data() + 2 * 64 + 58, 3);  // 3000 has no lines but a last line
  const YtdFiles f = YtdFiles::FromBytes(index, lines);
  const std::vector<YtdProblem> problems = f.CheckChains();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].kind, YtdProblemKind::kSharedLine);
  EXPECT_EQ(problems[0].accountRecord, 2);
  EXPECT_EQ(problems[0].lineRecord, 6);
  EXPECT_EQ(problems[1].kind, YtdProblemKind::kLastLineMismatch);
  EXPECT_EQ(problems[1].accountRecord, 3);
  // The shared line stays with the account that reached it first; the
  // later chain is cut before it, so no line is printed twice.
  EXPECT_EQ(f.WalkChain(1).records, (std::vector<std::uint32_t>{1, 3, 5}));
  EXPECT_FALSE(f.WalkChain(1).problem);
  const YtdFiles::Chain second = f.WalkChain(2);
  EXPECT_EQ(second.records, (std::vector<std::uint32_t>{2, 6}));
  ASSERT_TRUE(second.problem);
  EXPECT_EQ(second.problem->kind, YtdProblemKind::kSharedLine);
  // Asked first for the later account (one account printed alone), the
  // earlier chains are walked first all the same.
  const YtdFiles fresh = YtdFiles::FromBytes(index, lines);
  EXPECT_EQ(fresh.WalkChain(2).records, (std::vector<std::uint32_t>{2, 6}));
  EXPECT_TRUE(fresh.WalkChain(2).problem);
  EXPECT_EQ(fresh.WalkChain(1).records, (std::vector<std::uint32_t>{1, 3, 5}));
  // What loses lines, without the harmless last-line mismatch.
  const std::vector<YtdProblem> cut = f.CutChains();
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].accountRecord, 2);
}

TEST(YtdFiles, OldLayoutFilesReadExactlyWhateverTheirUnusedBytesHold) {
  // Writers of the old layout leave line bytes 41-63 and index bytes 60-63
  // unused: blanks, or anything else, must not change a chain.
  const YtdWriter w = SmallLedger();
  const YtdFiles clean = YtdFiles::FromBytes(w.IndexImage(), w.LineImage());
  for (const std::uint8_t filler : {std::uint8_t{' '}, std::uint8_t{0xFF}, std::uint8_t{0x01}}) {
    Bytes index = w.IndexImage(), lines = w.LineImage();
    for (std::size_t r = 0; r < lines.size() / 64; ++r) std::fill_n(lines.begin() + static_cast<long>(r * 64 + 41), 23, filler);
    for (std::size_t r = 0; r < index.size() / 64; ++r) std::fill_n(index.begin() + static_cast<long>(r * 64 + 60), 4, filler);
    const YtdFiles f = YtdFiles::FromBytes(index, lines);
    EXPECT_TRUE(f.CheckChains().empty()) << int{filler};
    for (long r = 1; r <= 4; ++r) {
      EXPECT_EQ(f.WalkChain(r).records, clean.WalkChain(r).records) << int{filler} << " account " << r;
      EXPECT_EQ(f.account(r).lastLine, clean.account(r).lastLine);
    }
    EXPECT_EQ(f.Line(1).next, 3u);
  }
}

TEST(YtdRecords, CarriedAmountsKeepBytesNoDoubleHolds) {
  // Full MBF mantissas: the three lowest bits are set, which a double drops.
  const std::array<std::uint8_t, 8> balance{0x52, 0xb8, 0x1e, 0x85, 0xeb, 0x51, 0x1a, 0x8b};  // 1234.56
  const std::array<std::uint8_t, 8> tenth{0xcd, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0x4c, 0x7d};    // 0.1
  ASSERT_NE(ToMbfDouble(FromMbfDouble(balance.data())), balance);
  ASSERT_NE(ToMbfDouble(FromMbfDouble(tenth.data())), tenth);
  YtdAccountRecord a = Account("1000", "CASH");
  a.currentBalance = MbfDouble::FromBytes(balance.data());
  a.beginBalance = MbfDouble::FromBytes(tenth.data());
  const YtdRecordBytes ab = EncodeYtdAccount(a);
  EXPECT_TRUE(std::equal(balance.begin(), balance.end(), ab.begin() + 48));
  EXPECT_TRUE(std::equal(tenth.begin(), tenth.end(), ab.begin() + 40));
  EXPECT_EQ(EncodeYtdAccount(DecodeYtdAccount(ab.data())), ab);
  YtdLineRecord l = LineOf(0);
  l.amount = MbfDouble::FromBytes(tenth.data());
  const YtdRecordBytes lb = EncodeYtdLine(l);
  EXPECT_TRUE(std::equal(tenth.begin(), tenth.end(), lb.begin() + 8));
  EXPECT_EQ(EncodeYtdLine(DecodeYtdLine(lb.data())), lb);
  EXPECT_DOUBLE_EQ(DecodeYtdLine(lb.data()).amount, 0.1);
}

TEST(YtdFiles, RecordCountsFollowTheEndMarker) {
  // 10 records of 64 bytes, then the marker, then stale records.
  auto file = [](int stale) {
    Bytes b(static_cast<std::size_t>(11 + stale) * 64, 'x');
    b[10 * 64] = 0xFD;
    b[10 * 64 + 1] = 0xFD;
    return b;
  };
  struct Case {
    Bytes index;
    long count;
  };
  const Case cases[] = {
      {file(0), 10},
      {file(2), 10},
      {file(3), 14},  // the marker lies before the records scanned
      {Bytes(640, 'x'), 10},
      {Bytes(128, 0xFD), 0},
      {Bytes{}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(YtdFiles::FromBytes(c.index, {}).accountCount(), c.count) << c.index.size();
    EXPECT_EQ(YtdFiles::FromBytes({}, c.index).lineCount(), c.count) << c.index.size();
  }

  // A partial record behind the last one is reported, not read.
  Bytes index = SmallLedger().IndexImage();
  index.resize(4 * 64);  // marker gone
  index.resize(index.size() + 20, 'Z');
  const YtdFiles f = YtdFiles::FromBytes(index, SmallLedger().LineImage());
  EXPECT_EQ(f.accountCount(), 4);
  ASSERT_EQ(f.fileProblems().size(), 1u);
  EXPECT_EQ(f.fileProblems()[0].kind, YtdProblemKind::kTruncatedFile);
  EXPECT_EQ(f.fileProblems()[0].lineRecord, 5);
}

TEST(YtdCatchAll, StaysLastAndCollectsUnknownAccounts) {
  // Any account of digits, spaces and capital letters other than ten "Z"
  // sorts before the catch-all.
  const char* accounts[] = {"9999999999", "ZZZZZZZZZY", "ZZZZZZZZZ ", "Z", "          ", "A1 B2", "ZZZZZZZZZ0"};
  const AccountNumber catchAll = CatchAllRecord().account;
  for (const char* a : accounts) EXPECT_LT(AccountNumber::From(a), catchAll) << a;
  EXPECT_EQ(CatchAllRecord().name, FixedText<30>::From("ACCOUNTS NOT FOUND"));
  EXPECT_EQ(CatchAllRecord().beginBalance, 0.0);
  EXPECT_EQ(CatchAllRecord().currentBalance, 0.0);

  struct Case {
    const char* description;
    const char* account;
    const char* kept;
  };
  const Case cases[] = {
      {"OFFICE SUPPLIES MAR", "5100000000", "OFFICE SUPPLIE-51000"},
      {"RENT", "77", "RENT          -77   "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NotFoundDescription(FixedText<20>::From(c.description), AccountNumber::From(c.account)).view(),
              c.kept);
  }
}

TEST(YtdWriter, LineFilesBeyondSixteenBits) {
  YtdWriter w;
  w.AddAccount(Account("1000", "CASH"));
  w.AddCatchAll();
  const long lines = 140000;  // past two FD FD low halves
  for (long i = 0; i < lines; ++i) w.AppendLine(1 + (i % 2), LineOf(1));
  const Bytes image = w.LineImage();
  // Below 65536 the records keep the old layout: the high half is zero.
  const auto at = [&](long record) { return image.data() + (record - 1) * kYtdRecordSize; };
  EXPECT_EQ(at(1000)[41], 0);
  EXPECT_EQ(at(1000)[42], 0);
  // Above it the high halves are written: the last record of account 2
  // before 65536 points past it.
  bool highHalf = false;
  for (long r = 65000; r <= 65535 && !highHalf; ++r) highHalf = at(r)[41] == 1 && at(r)[42] == 0;
  EXPECT_TRUE(highHalf);
  // No record before the end marker begins with the marker bytes.
  const long records = static_cast<long>(image.size() / kYtdRecordSize) - 1;
  for (long r = 1; r <= records; ++r) {
    ASSERT_FALSE(at(r)[0] == 0xFD && at(r)[1] == 0xFD) << "record " << r;
  }
  const YtdFiles f = YtdFiles::FromBytes(w.IndexImage(), image);
  EXPECT_EQ(f.lineCount(), records);
  EXPECT_TRUE(f.wide());
  EXPECT_TRUE(f.CheckChains().empty());
  const YtdFiles::Chain a = f.WalkChain(1);
  const YtdFiles::Chain b = f.WalkChain(2);
  EXPECT_FALSE(a.problem);
  EXPECT_EQ(a.records.size() + b.records.size(), static_cast<std::size_t>(lines));
  EXPECT_EQ(f.account(2).lastLine, static_cast<std::uint32_t>(records));
  for (std::uint32_t r : a.records) ASSERT_NE(r & 0xFFFF, static_cast<std::uint32_t>(kSkippedLowHalf));
}

// A sink that keeps what a streaming writer writes, and counts the stores
// over bytes already written.
class MemorySink : public YtdLineSink {
 public:
  void Append(std::span<const std::uint8_t> bytes) override { file.insert(file.end(), bytes.begin(), bytes.end()); }
  void WriteAt(std::span<const std::uint8_t> bytes, std::uint64_t offset) override {
    ASSERT_LE(offset + bytes.size(), file.size());
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
    ++stores;
  }
  void ReadAt(std::span<std::uint8_t> bytes, std::uint64_t offset) override {
    ASSERT_LE(offset + bytes.size(), file.size());
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), bytes.size(), bytes.begin());
  }
  Bytes file;
  int stores = 0;
};

TEST(YtdWriter, StreamingWritesTheSameBytesAsTheWholeImage) {
  // A busy account on every other line, a rare one every 90,000 lines (its
  // links reach back past the window, once above 65535), the catch-all
  // now and then; long enough to pass the FD FD fillers and go wide.
  for (const long lines : {5L, 200000L}) {
    YtdWriter whole;
    YtdWriter streamed;
    MemorySink sink;
    streamed.StreamLinesTo(&sink);
    for (YtdWriter* w : {&whole, &streamed}) {
      w->AddAccount(Account("1000", "CASH"));
      w->AddAccount(Account("2000", "RARE"));
      w->AddAccount(Account("3000", "OTHER"));
      w->AddCatchAll();
      for (long i = 0; i < lines; ++i) {
        const long account = i % 90000 == 7 ? 2 : (i % 2 == 0 ? 1 : (i % 1000 == 1 ? 4 : 3));
        w->AppendLine(account, LineOf(static_cast<double>(i % 977), "L" + std::to_string(i)));
      }
    }
    streamed.FinishLines();
    EXPECT_EQ(sink.file, whole.LineImage()) << lines;
    EXPECT_EQ(streamed.IndexImage(), whole.IndexImage()) << lines;
    if (lines > 100000) {
      EXPECT_GE(sink.stores, 2);  // the rare account's links
    }
  }
}

// The entire ledger's way through a line file on disk (the lines sorted by
// account through a temporary file) gives every chain exactly as the
// chain walk of the same bytes does, and a damaged file falls back to it.
TEST(YtdFiles, LinesInIndexOrderFromDiskMatchTheChainWalk) {
  YtdWriter w;
  w.AddAccount(Account("0500", "NO LINES"));
  w.AddAccount(Account("1000", "BUSY"));  // more lines than a group holds
  for (int a = 0; a < 40; ++a) w.AddAccount(Account(std::to_string(2000 + a), "SMALL"));
  w.AddCatchAll();
  std::mt19937 random(5);
  std::uniform_int_distribution<long> small(3, w.accountCount());
  for (long i = 0; i < 150000; ++i) {
    w.AppendLine(i % 2 == 0 ? 2 : small(random), LineOf(static_cast<double>(i), "L" + std::to_string(i)));
  }
  const Bytes index = w.IndexImage();
  Bytes lines = w.LineImage();
  const auto descriptions = [](const YtdFiles& f, long r) {
    std::vector<std::string> out;
    f.ForEachLine(r, [&](const YtdLineRecord& l) { out.push_back(l.description.str()); });
    return out;
  };
  // Read only: no room for the sorting's scratch file, so the chains' own walk.
  for (const auto& [damaged, readOnly] : {std::pair{false, false}, std::pair{false, true}, std::pair{true, false}}) {
    // Damaged: a chain of a small account turns back to its first line.
    if (damaged) SetNext(lines, w.account(10).lastLine, static_cast<std::uint16_t>(w.account(10).firstLine));
    test::TempDir dir;
    test::WriteBytes(dir / "CAB.AA1", index);
    test::WriteBytes(dir / "CAB.AA2", lines);
    const YtdFiles walked = YtdFiles::FromBytes(index, lines);
    test::FaultyFiles files;
    files.ReadOnly(readOnly);
    const UseFileSystem use(files);
    const YtdFiles loaded = YtdFiles::Load(dir / "CAB.AA1", dir / "CAB.AA2");
    loaded.PrepareIndexOrder();
    // The scratch file is the layer's temporary, its name gone at once.
    const long created = std::count_if(files.log().begin(), files.log().end(),
                                       [](const std::string& call) { return call.starts_with("create "); });
    // Read only: tried in the folder, then in the system's temporary folder.
    EXPECT_EQ(created, damaged ? 0 : readOnly ? 2 : 1);
    std::size_t names = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++names;
    EXPECT_EQ(names, 2u);
    ASSERT_EQ(loaded.accountCount(), walked.accountCount());
    EXPECT_EQ(loaded.CutChains().size(), damaged ? 1u : 0u);
    std::size_t total = 0;
    for (long r = 1; r <= walked.accountCount(); ++r) {
      std::vector<std::string> want;
      for (std::uint32_t n : walked.WalkChain(r).records) want.push_back(walked.Line(n).description.str());
      ASSERT_EQ(descriptions(loaded, r), want) << r << (damaged ? " damaged" : "");
      total += want.size();
    }
    EXPECT_EQ(total, 150000u);  // a loop cuts the chain after its last line
    // One account alone, after the whole ledger, reads the same.
    EXPECT_EQ(descriptions(loaded, 7), descriptions(walked, 7));
  }
}

TEST(YtdRoundTrip, LargeLedger) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> pick(0, 1199);
  std::uniform_int_distribution<long> cents(-500000, 500000);
  YtdWriter w;
  for (int a = 0; a < 1200; ++a) {
    w.AddAccount(Account(std::to_string(100000 + a) + "0000", "ACCOUNT " + std::to_string(a), a));
  }
  w.AddCatchAll();
  std::map<long, std::vector<double>> want;
  for (int i = 0; i < 6000; ++i) {
    const int a = pick(random);
    const long record = a % 50 == 49 ? w.accountCount() : w.FindAccount(w.account(a + 1).account.view()).found;
    ASSERT_GE(record, 1);
    const double amount = static_cast<double>(cents(random)) / 100.0;
    w.AppendLine(record, LineOf(amount, "L" + std::to_string(i)));
    want[record].push_back(amount);
  }
  const YtdFiles f = YtdFiles::FromBytes(w.IndexImage(), w.LineImage());
  ASSERT_EQ(f.accountCount(), 1201);
  ASSERT_EQ(f.lineCount(), 6000);
  EXPECT_TRUE(f.CheckChains().empty());
  for (long r = 1; r <= f.accountCount(); ++r) {
    const YtdFiles::Chain c = f.WalkChain(r);
    ASSERT_FALSE(c.problem);
    std::vector<double> got;
    for (std::uint32_t n : c.records) got.push_back(f.Line(n).amount);
    ASSERT_EQ(got, want[r]) << r;
    EXPECT_EQ(f.account(r).currentBalance, r <= 1200 ? static_cast<double>(r - 1) : 0.0);
    EXPECT_EQ(f.FindAccount(f.account(r).account.view()).found, r);
  }
}

}  // namespace
}  // namespace kp
