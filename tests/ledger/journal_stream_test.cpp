// The streamed posting of a journal file: the same files as the posting
// held in memory, whatever the order of the journal's dates; nothing
// written for a journal with an error anywhere; UTF-8 read strictly.
#include "ledger/journal_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "core/file_layer.h"
#include "ledger/journal.h"
#include "tests/support/faulty_files.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

namespace fs = std::filesystem;

// Fiscal year ending in June; dates out of order within and across months,
// opening entries, an account declared after postings, a month without
// entries (September), entries after January 2026 and into the next year.
constexpr const char* kJournal =
    "; client: TS\n"
    "; company: Stream Test\n"
    "; fiscal-year-end: 6\n"
    "account 1010 Cash  ; line: 1\n"
    "account 3100 Equity  ; line: 47\n"
    "account 4010 Sales  ; line: 50\n"
    "account 6200 Rent  ; line: 64\n"
    "\n"
    "2024-06-30 (OB) Opening  ; code: JE\n"
    "    1010 Cash  1000.00\n"
    "    3100 Equity\n"
    "\n"
    "2025-08-20 (12) Rent late\n    6200 Rent  300\n    1010 Cash\n\n"
    "2025-07-15 Sale mid\n    1010 Cash  20\n    4010 Sales\n\n"
    "2025-07-03 (#77) Voucher  ; code: JE\n    1010 Cash  1.10\n    4010 Sales\n\n"
    "2025-07-15 Sale mid again\n    1010 Cash  30\n    4010 Sales\n\n"
    "2025-07-01 Sale first\n    1010 Cash  5\n    4010 Sales\n\n"
    "2024-12-01 Before the year\n    1010 Cash  7\n    3100 Equity\n\n"
    "account 1500 Late account  ; line: 9\n"
    "\n"
    "2025-08-01 Moved  ; code: 12\n    1500 Late account  40\n    1010 Cash  -40\n\n"
    "2026-01-31 Last one  ; code: CK\n    6200 Rent  1\n    1010 Cash\n\n"
    "2026-03-02 After the period\n    6200 Rent  2\n    1010 Cash\n\n"
    "2026-08-02 Next year\n    6200 Rent  3\n    1010 Cash\n";

std::map<std::string, std::vector<std::uint8_t>> InMemory(const std::string& text,
                                                          YearMonth period) {
  const JournalParse parsed = ParseJournal(text);
  EXPECT_TRUE(parsed.ok());
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (LedgerFile& f : BuildLedgerFiles(PostJournal(parsed.journal, period), "TS"))
    files[f.name] = std::move(f.bytes);
  return files;
}

std::map<std::string, std::vector<std::uint8_t>> FilesIn(const fs::path& dir) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".LCK")
      files[e.path().filename().string()] = test::ReadBytes(e.path());
  }
  return files;
}

TEST(StreamedPosting, WritesWhatThePostingInMemoryWrites) {
  struct Case {
    std::optional<YearMonth> period;
    YearMonth expected;
    std::size_t opening, later;
  };
  // The given period; the latest transaction's month, a year later, so the
  // first fiscal year becomes opening entries. The entries wait all on disk,
  // some on disk and the rest in memory, or all in memory.
  for (const Case& c :
       {Case{YearMonth{2026, 1}, {2026, 1}, 2, 2}, Case{std::nullopt, {2026, 8}, 10, 0}})
    for (const std::size_t held : {std::size_t{0}, std::size_t{300}, kPostingHeldBytes}) {
      SCOPED_TRACE(held);
      test::TempDir dir;
      fs::create_directory(dir / "data");
      test::WriteText(dir / "in.journal", kJournal);
      JournalFilePosting posting(dir / "in.journal", c.period, nullptr, dir / "data", held);
      const StreamedPosting& r = posting.result();
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(r.period, c.expected);
      EXPECT_EQ(r.transactions, 11u);
      EXPECT_EQ(r.openingTransactions, c.opening);
      EXPECT_EQ(r.laterTransactions, c.later);
      EXPECT_EQ(r.openingTransactions + r.laterTransactions + r.entries, r.transactions);
      const std::vector<std::string> names = posting.Write("TS");
      const auto expected = InMemory(kJournal, c.expected);
      EXPECT_EQ(names.size(), expected.size());
      const auto written = FilesIn(dir / "data");
      ASSERT_EQ(written.size(), expected.size());
      for (const auto& [name, bytes] : expected) {
        ASSERT_EQ(written.count(name), 1u) << name;
        EXPECT_EQ(written.at(name), bytes) << name;
      }
    }
}

TEST(StreamedPosting, AnErrorAnywhereWritesNothingAndLeavesNoScratchFile) {
  test::TempDir dir;
  fs::create_directory(dir / "data");
  test::WriteText(dir / "data" / "CTS0725.GL1", "old chart");
  test::WriteText(dir / "in.journal",
                  std::string(kJournal) +
                      "\n2026-01-05 Bad\n    1010 Cash  1\n    6200 Rent  -2\n");
  JournalFilePosting posting(dir / "in.journal", YearMonth{2026, 1}, nullptr, dir / "data", 0);
  ASSERT_EQ(posting.result().parse.errors.size(), 1u);
  EXPECT_EQ(posting.result().parse.errors[0].line, 55);
  EXPECT_THROW(posting.Write("TS"), LedgerFormatError);
  const auto files = FilesIn(dir / "data");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(test::ReadText(dir / "data" / "CTS0725.GL1"), "old chart");
}

TEST(StreamedPosting, AFullDiskWhileTheEntriesAreSetAsideWritesNothing) {
  test::TempDir dir;
  fs::create_directory(dir / "data");
  test::WriteText(dir / "data" / "CTS0725.GL1", "old chart");
  test::WriteText(dir / "in.journal", kJournal);
  test::FaultyFiles faults;
  faults.CountOnly({"write"});
  faults.FailAt(1, ENOSPC, true);
  {
    const UseFileSystem use(faults);
    try {
      JournalFilePosting posting(dir / "in.journal", YearMonth{2026, 1}, nullptr, dir / "data", 0);
      ADD_FAILURE() << "no failure";
    } catch (const FileError& e) {
      EXPECT_EQ(e.systemError(), ENOSPC);
      // Told by the folder: the scratch file has no name.
      EXPECT_NE(std::string(e.what()).find("set the journal's entries aside in " +
                                           (dir / "data").string()),
                std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find("nothing was written"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(FilesIn(dir / "data").size(), 1u);
  EXPECT_EQ(test::ReadText(dir / "data" / "CTS0725.GL1"), "old chart");
}

TEST(StreamedPosting, ReadingAloneNeedsNoDirectory) {
  test::TempDir dir;
  test::WriteText(dir / "in.journal", kJournal);
  JournalFilePosting posting(dir / "in.journal", std::nullopt, nullptr, {});
  EXPECT_TRUE(posting.result().ok());
  EXPECT_EQ(posting.result().months, 2u);  // July and August 2026
  EXPECT_THROW(posting.Write("TS"), LedgerFormatError);
}

// Bytes that only look like characters are refused, not read as them: an
// overlong "A" (C1 81), a surrogate, a sequence cut off by the end.
TEST(JournalUtf8, OverlongAndBrokenFormsAreRefusedWithTheirLine) {
  for (const char* bad : {"\xC1\x81", "\xE0\x81\x81", "\xED\xA0\x80", "Caf\xC3"}) {
    const JournalParse p =
        ParseJournal(std::string("; company: ") + bad + "\naccount 1010 Cash  ; line: 1\n");
    ASSERT_EQ(p.errors.size(), 1u) << bad;
    EXPECT_EQ(FormatJournalError(p.errors[0]),
              "line 1: the company name holds bytes that are not UTF-8");
    EXPECT_EQ(p.journal.header.company, "");
  }
  const JournalParse description = ParseJournal(
      "; company: X\naccount 1010 Cash  ; line: 1\n2025-01-01 \xC0\xAE\n    1010 Cash  0\n");
  ASSERT_EQ(description.errors.size(), 1u);
  EXPECT_EQ(FormatJournalError(description.errors[0]),
            "line 3: the description holds bytes that are not UTF-8");
}

}  // namespace
}  // namespace kp
