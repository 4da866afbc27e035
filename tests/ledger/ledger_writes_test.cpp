// The ledger writers under faults: glpost's file set and the chart, with a
// failure or a kill at every file call of a whole run.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "core/file_layer.h"
#include "ledger/chart.h"
#include "ledger/journal.h"
#include "ledger/journal_stream.h"
#include "tests/support/faulty_files.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

namespace fs = std::filesystem;
using test::FaultyFiles;

const fs::path kDemo = fs::path(KP_SOURCE_DIR) / "data" / "demo" / "demo.journal";

// The demo client's year (24 files) posted over an older posting of it, or
// into a fresh folder.
class PostingSweep : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const JournalParse parsed = ParseJournalFile(kDemo);
    ASSERT_TRUE(parsed.ok());
    posting_ = new Posting(PostJournal(parsed.journal, {2026, 6}));
    for (const LedgerFile& f : BuildLedgerFiles(*posting_, "DM")) newFiles_[f.name] = f.bytes;
  }
  static void TearDownTestSuite() { delete posting_; }

  void WriteOld(bool fresh) {
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
    if (fresh) return;
    for (const auto& [name, bytes] : newFiles_) test::WriteText(dir / name, "old " + name);
  }
  // Every file new, or every file old (none on a fresh folder); nothing else.
  void ExpectOldOrNew(bool fresh, long n) {
    FileSetLock reader;
    ASSERT_TRUE(reader.Take(LedgerFileSet(dir.path(), "DM"), LockMode::kShared));
    int olds = 0, news = 0, missing = 0;
    for (const auto& [name, bytes] : newFiles_) {
      if (!fs::exists(dir / name)) {
        ++missing;
      } else if (test::ReadBytes(dir / name) == bytes) {
        ++news;
      } else if (test::ReadText(dir / name) == "old " + name) {
        ++olds;
      }
    }
    const int all = static_cast<int>(newFiles_.size());
    EXPECT_TRUE(news == all || (fresh ? missing == all : olds == all))
        << "call " << n << ": " << news << " new, " << olds << " old, " << missing << " missing";
    std::size_t others = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      others += newFiles_.count(name) == 0 && name != "CDMGL.LCK";
    }
    EXPECT_EQ(others, 0u) << "call " << n << ": stray files";
  }
  long CallsOfAWholeRun() {
    WriteOld(false);
    FaultyFiles counter;
    const UseFileSystem use(counter);
    WriteLedgerFiles(*posting_, "DM", dir.path());
    return counter.calls();
  }

  static Posting* posting_;
  static std::map<std::string, std::vector<std::uint8_t>> newFiles_;
  test::TempDir dir;
};
Posting* PostingSweep::posting_ = nullptr;
std::map<std::string, std::vector<std::uint8_t>> PostingSweep::newFiles_;

TEST_F(PostingSweep, AFullDiskAtAnyCallLeavesTheOldFilesOrTheNewAndSaysWhich) {
  const long calls = CallsOfAWholeRun();
  ASSERT_EQ(newFiles_.size(), 24u);
  for (const bool fresh : {false, true}) {
    for (long n = 1; n <= calls; ++n) {
      WriteOld(fresh);
      FaultyFiles faults;
      faults.FailAt(n, ENOSPC, true);
      {
        const UseFileSystem use(faults);
        try {
          WriteLedgerFiles(*posting_, "DM", dir.path());
        } catch (const FileError& e) {
          const std::string what = e.what();
          if (e.operation() != "lock" &&
              what.find("the new set is committed") == std::string::npos) {
            EXPECT_NE(what.find("nothing was replaced: the 24 files of the set are as they were"),
                      std::string::npos)
                << what;
          }
        }
      }
      ExpectOldOrNew(fresh, n);
    }
  }
}

TEST_F(PostingSweep, AKillAtAnyCallLeavesTheOldFilesOrTheNewForTheNextReader) {
  const long calls = CallsOfAWholeRun();
  for (const bool fresh : {false, true}) {
    for (long n = 1; n <= calls; ++n) {
      WriteOld(fresh);
      const int status = test::RunInChild([&] {
        FaultyFiles faults;
        faults.KillAt(n);
        const UseFileSystem use(faults);
        WriteLedgerFiles(*posting_, "DM", dir.path());
      });
      EXPECT_EQ(status, FaultyFiles::kKilled) << n;
      ExpectOldOrNew(fresh, n);
    }
  }
}

// glpost's own path: the journal read with its entries held in memory and,
// past a budget, set aside in scratch files, then each file streamed into
// the set's temporaries.
TEST_F(PostingSweep, AKillAtAnyCallOfTheStreamedPostingLeavesTheOldFilesOrTheNew) {
  const auto post = [&] {
    JournalFilePosting posting(kDemo, YearMonth{2026, 6}, nullptr, dir.path(), 16 * 1024);
    posting.Write("DM");
  };
  WriteOld(false);
  long calls = 0;
  {
    FaultyFiles counter;
    const UseFileSystem use(counter);
    post();
    calls = counter.calls();
  }
  ExpectOldOrNew(false, 0);
  // Over the old files (the first sweep above covers a fresh folder).
  for (long n = 1; n <= calls; ++n) {
    WriteOld(false);
    const int status = test::RunInChild([&] {
      FaultyFiles faults;
      faults.KillAt(n);
      const UseFileSystem use(faults);
      post();
    });
    EXPECT_EQ(status, FaultyFiles::kKilled) << n;
    // A kill between a scratch file's creation and the removal of its name
    // leaves that name: a temporary of the layer, which the next reader of
    // the set takes away as it takes away any whose writer is gone.
    RemoveStaleTemporaries(dir.path());
    ExpectOldOrNew(false, n);
  }
}

TEST(ChartWrites, AFailureAtAnyCallLeavesTheOldChartAndNoTemporary) {
  test::TempDir dir;
  Chart chart;
  chart.header = ChartHeader::Make("Test Company", 12);
  ChartAccount cash;
  cash.number = AccountNumber::From("1010");
  cash.name = FixedText<30>::From("Cash");
  cash.balance = 12.5;
  chart.accounts = {cash};
  const fs::path path = dir / "CAB0388.GL1";
  FaultyFiles counter;
  {
    const UseFileSystem use(counter);
    ASSERT_TRUE(SaveChart(path, chart));
  }
  const std::vector<std::uint8_t> written = test::ReadBytes(path);
  for (long n = 1; n <= counter.calls(); ++n) {
    test::WriteText(path, "old");
    FaultyFiles faults;
    faults.FailAt(n, EIO);
    const UseFileSystem use(faults);
    try {
      SaveChart(path, chart);
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), "CAB0388.GL1") << n;
    }
    const std::string now = test::ReadText(path);
    EXPECT_TRUE(now == "old" || test::ReadBytes(path) == written) << n;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u) << n;
  }
}

TEST(GlpostMessages, AnOverLongFieldIsQuotedInAShortExcerpt) {
  const std::string huge(50'000'000, 'd');  // NOLINT(bugprone-string-constructor): meant
  const std::string journal =
      "; client: TS\n; company: Test Supply\n; fiscal-year-end: 6\n"
      "account 1010 Cash  ; line: 1\naccount 4010 Sales  ; line: 50\n\n"
      "2025-07-01 (S1) " +
      huge +
      "  ; code: SA\n    1010 Cash  5\n    4010 Sales\n\n"
      "2025-07-02 " +
      huge +
      "\n    1010 Cash  5\n    4010 Sales\n\n"
      "2025-07-03 (S3) Fine  ; code: SA\n    " +
      huge + "  5\n    4010 Sales\n";
  const JournalParse parsed = ParseJournal(journal);
  ASSERT_GE(parsed.errors.size(), 2u);
  for (const JournalError& e : parsed.errors)
    EXPECT_LT(e.message.size(), 300u) << e.message.substr(0, 300);
}

}  // namespace
}  // namespace kp
