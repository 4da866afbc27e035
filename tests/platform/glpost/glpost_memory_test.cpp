// glpost holds its memory whatever the journal's size: it posts generated
// journals of two sizes in child processes, with one megabyte of entries
// held in memory, and the peak resident set (ru_maxrss) of the larger may
// exceed the smaller's by a few MB only (a posting that keeps the journal
// in memory grows by about 140 bytes a line). Not a timed test.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/sanitizers.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

namespace fs = std::filesystem;

using test::kSanitized;

constexpr int kAccounts = 2000;

// A year of entries of four lines: in date order (as a year's journal
// mostly is), or in no order of month or day.
void WriteJournal(const fs::path& path, long lines, bool dateOrder) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fprintf(out, "; client: MB\n; company: Memory Books\n\n");
  for (int a = 0; a < kAccounts; ++a)
    std::fprintf(out, "account %d Account %d  ; line: 9\n", 100000 + a, a);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> account(0, kAccounts - 1), day(1, 28), cents(1, 999999);
  for (long line = 0; line < lines; line += 4) {
    const long month = dateOrder ? line * 12 / lines + 1 : line / 4 % 12 + 1;
    const long inMonth = dateOrder ? line * 12 % lines * 28 / lines + 1 : day(random);
    std::fprintf(out, "\n2025-%02ld-%02ld (%ld) Entry %ld  ; code: JE\n", month, inMonth,
                 line % 10000, line);
    for (int k = 0; k < 4; k += 2) {
      const int a = account(random), b = account(random), amount = cents(random);
      std::fprintf(out, "    %d Account %d  %d.%02d\n", 100000 + a, a, amount / 100, amount % 100);
      std::fprintf(out, "    %d Account %d  -%d.%02d\n", 100000 + b, b, amount / 100, amount % 100);
    }
  }
  ASSERT_EQ(std::fclose(out), 0);
}

// glpost on a generated journal in a child; its peak resident set in kB,
// or -1 when it failed.
long PostingPeakKb(long lines, bool dateOrder) {
  test::TempDir dir;
  WriteJournal(dir / "year.journal", lines, dateOrder);
  fs::create_directory(dir / "data");
  const std::string glpost = (fs::path(KP_PROGRAM_DIR) / "glpost").string();
  const std::string journal = (dir / "year.journal").string();
  const std::string data = (dir / "data").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Past one megabyte of entries in memory, they wait on disk.
    ::execl(glpost.c_str(), glpost.c_str(), journal.c_str(), "--to", data.c_str(), "--memory", "1",
            "--quiet", nullptr);
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  // Every month posted: the entries are in the files.
  if (fs::file_size(dir / "data" / "CMB1225.GL2") < static_cast<std::uintmax_t>(lines) / 12 * 18)
    return -1;
  return usage.ru_maxrss;
}

TEST(GlpostMemory, PostingDoesNotGrowWithTheJournal) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own memory hides the program's";
  std::string peaks;
  for (const bool dateOrder : {true, false}) {
    const long small = PostingPeakKb(100000, dateOrder);
    const long large = PostingPeakKb(400000, dateOrder);
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    // 300,000 more lines: about 40 MB more if the journal were held in
    // memory, 8 MB if each day's memory were kept once set aside.
    constexpr long kBoundKb = 4 * 1024;
    EXPECT_LE(large - small, kBoundKb)
        << small << " kB, then " << large << " kB" << (dateOrder ? " in date order" : "");
    peaks += std::to_string(small) + " " + std::to_string(large) + " ";
  }
  RecordProperty("peak_kb", peaks);
}

}  // namespace
}  // namespace kp
