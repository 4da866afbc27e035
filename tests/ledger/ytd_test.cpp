// The YTD reader: what was written reads back, damaged chains are cut with
// a reason, the lines come in index order from disk, a large ledger round trips.
#include "ledger/ytd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>

#include "core/mbf.h"
#include "tests/ledger/ytd_fixture.h"
#include "tests/support/faulty_files.h"
#include "tests/support/test_files.h"

namespace kp::test {
namespace {

TEST(YtdFiles, ReadsBackWhatWasWritten) {
  const YtdWriter w = SmallLedger();
  TempDir dir;
  WriteBytes(dir / "CAB.AA1", w.IndexImage());
  WriteBytes(dir / "CAB.AA2", w.LineImage());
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
      {"next to the end-marker record",
       [](Bytes&, Bytes& l) { SetNext(l, 3, 7); },
       1,
       {1, 3},
       K::kPointerPastEnd,
       3},
      {"negative next reads past the end",
       [](Bytes&, Bytes& l) { SetNext(l, 1, 0xFFFF); },
       1,
       {1},
       K::kPointerPastEnd,
       1},
      {"first line past the end",
       [](Bytes& i, Bytes&) { PutInt16(i.data() + 64 + 56, 7); },
       2,
       {},
       K::kPointerPastEnd,
       0},
      {"loop back to the chain's start",
       [](Bytes&, Bytes& l) { SetNext(l, 5, 1); },
       1,
       {1, 3, 5},
       K::kLoop,
       5},
      {"record pointing at itself",
       [](Bytes&, Bytes& l) { SetNext(l, 3, 3); },
       1,
       {1, 3},
       K::kLoop,
       3},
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
    EXPECT_NE(chain.problem->message.find("index record " + std::to_string(c.account)),
              std::string::npos)
        << chain.problem->message;
    // CheckChains reports it too; a second walk gives the same.
    bool reported = false;
    for (const YtdProblem& p : f.CheckChains())
      reported |= p.kind == c.kind && p.accountRecord == c.account;
    EXPECT_TRUE(reported) << c.name;
    EXPECT_EQ(f.WalkChain(c.account).records, c.records) << c.name;
  }
}

TEST(YtdFiles, CrossLinkedAndInconsistentChains) {
  const YtdWriter w = SmallLedger();
  Bytes index = w.IndexImage(), lines = w.LineImage();
  SetNext(lines, 6, 5);                     // 2000's chain runs into 1000's last line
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
    for (std::size_t r = 0; r < lines.size() / 64; ++r)
      std::fill_n(lines.begin() + static_cast<long>(r * 64 + 41), 23, filler);
    for (std::size_t r = 0; r < index.size() / 64; ++r)
      std::fill_n(index.begin() + static_cast<long>(r * 64 + 60), 4, filler);
    const YtdFiles f = YtdFiles::FromBytes(index, lines);
    EXPECT_TRUE(f.CheckChains().empty()) << int{filler};
    for (long r = 1; r <= 4; ++r) {
      EXPECT_EQ(f.WalkChain(r).records, clean.WalkChain(r).records)
          << int{filler} << " account " << r;
      EXPECT_EQ(f.account(r).lastLine, clean.account(r).lastLine);
    }
    EXPECT_EQ(f.Line(1).next, 3u);
  }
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
      {file(0), 10},         {file(2), 10},
      {file(3), 14},  // the marker lies before the records scanned
      {Bytes(640, 'x'), 10}, {Bytes(128, 0xFD), 0},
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


TEST(YtdFiles, LinesInIndexOrderFromDiskMatchTheChainWalk) {
  YtdWriter w;
  w.AddAccount(Account("0500", "NO LINES"));
  w.AddAccount(Account("1000", "BUSY"));  // more lines than a group holds
  for (int a = 0; a < 40; ++a) w.AddAccount(Account(std::to_string(2000 + a), "SMALL"));
  w.AddCatchAll();
  std::mt19937 random(5);
  std::uniform_int_distribution<long> small(3, w.accountCount());
  for (long i = 0; i < 150000; ++i) {
    w.AppendLine(i % 2 == 0 ? 2 : small(random),
                 LineOf(static_cast<double>(i), "L" + std::to_string(i)));
  }
  const Bytes index = w.IndexImage();
  Bytes lines = w.LineImage();
  const auto descriptions = [](const YtdFiles& f, long r) {
    std::vector<std::string> out;
    f.ForEachLine(r, [&](const YtdLineRecord& l) { out.push_back(l.description.str()); });
    return out;
  };
  // Read only: no room for the sorting's scratch file, so the chains' own walk.
  for (const auto& [damaged, readOnly] :
       {std::pair{false, false}, std::pair{false, true}, std::pair{true, false}}) {
    // Damaged: a chain of a small account turns back to its first line.
    if (damaged)
      SetNext(lines, w.account(10).lastLine, static_cast<std::uint16_t>(w.account(10).firstLine));
    TempDir dir;
    WriteBytes(dir / "CAB.AA1", index);
    WriteBytes(dir / "CAB.AA2", lines);
    const YtdFiles walked = YtdFiles::FromBytes(index, lines);
    FaultyFiles files;
    files.ReadOnly(readOnly);
    const UseFileSystem use(files);
    const YtdFiles loaded = YtdFiles::Load(dir / "CAB.AA1", dir / "CAB.AA2");
    loaded.PrepareIndexOrder();
    // The scratch file is the layer's temporary, its name gone at once.
    const long created =
        std::count_if(files.log().begin(), files.log().end(),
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
      for (std::uint32_t n : walked.WalkChain(r).records)
        want.push_back(walked.Line(n).description.str());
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
    const long record =
        a % 50 == 49 ? w.accountCount() : w.FindAccount(w.account(a + 1).account.view()).found;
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
}  // namespace kp::test
