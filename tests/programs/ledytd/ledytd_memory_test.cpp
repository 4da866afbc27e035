// The year-to-date build and print hold their memory whatever the year's
// size: each runs in a child process on a generated client of two sizes,
// and the peak resident set (ru_maxrss) of the larger may exceed the
// smaller's by a few MB only (what keeps the whole year in memory grows by
// about 100 bytes a line). Not a timed test.
#include "programs/ledytd/ledytd.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ledger/chart.h"
#include "ledger/transactions.h"
#include "tests/support/sanitizers.h"
#include "tests/support/scripted_service.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

using test::kSanitized;

// Keeps nothing of what the program shows or prints, only how much it
// printed, so the service itself does not grow with the report.
class QuietService : public test::ScriptedService {
 public:
  using ScriptedService::ScriptedService;
  void Call(ServiceBlock& block, std::string& text) override {
    ScriptedService::Call(block, text);
    calls.clear();
  }
  void Print(std::string_view /*text*/) override {}
  void PrinterWrite(std::string_view text) override { printedBytes += text.size(); }
  std::size_t printedBytes = 0;
};

constexpr int kAccounts = 2000;

AccountNumber AccountAt(int i) { return AccountNumber::From(std::to_string(100000 + i * 7)); }

// A client "AB" of period 12/88, year end December: the chart and twelve
// months of entries of four lines, a line in fifty to an account not in the
// chart.
void WriteClient(const std::filesystem::path& dir, long lines) {
  Chart chart;
  chart.header = ChartHeader::Make("Memory Co", 12);
  for (int i = 0; i < kAccounts; ++i) {
    ChartAccount a;
    a.number = AccountAt(i);
    a.name = FixedText<30>::From("ACCOUNT " + std::to_string(i));
    a.lineField = FixedText<2>::From("10");
    a.balance = 0;  // a chart in balance
    chart.accounts.push_back(a);
  }
  SaveChart(dir / "CAB1288.GL1", chart);
  SaveChart(dir / "CAB0188.GL1", chart);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, kAccounts - 1);
  for (int month = 1; month <= 12; ++month) {
    std::vector<PostedEntry> entries;
    for (long line = 0; line < lines / 12; line += 4) {
      PostedEntry e;
      e.code = 5;
      e.reference = ReferenceFromText("JE");
      e.description = FixedText<20>::From("ENTRY " + std::to_string(line));
      e.date = FixedText<6>::From("120588");
      for (int k = 0; k < 4; ++k) {
        const AccountNumber account =
            line % 50 == 0 && k == 3 ? AccountNumber::From("9999999") : AccountAt(pick(random));
        e.lines.push_back({account, k % 2 == 0 ? 10.25 : -10.25});
      }
      entries.push_back(std::move(e));
    }
    char name[16];
    std::snprintf(name, sizeof name, "CAB%02d88.GL2", month);
    test::WriteBytes(dir / name, WriteTransactionFile(entries));
  }
}

// Runs `work` in a child; its peak resident set in kB, or -1 when it failed.
long ChildPeakKb(const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 3;
    try {
      code = work();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "child: failed\n");
    }
    ::_exit(code);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

struct Peaks {
  long build = 0;
  long print = 0;
};

Peaks Measure(long lines) {
  test::TempDir dir;
  Peaks p;
  if (ChildPeakKb([&] {
        WriteClient(dir.path(), lines);
        return 0;
      }) < 0) {
    return {-1, -1};
  }
  p.build = ChildPeakKb([&] {
    QuietService s(dir.path());
    s.SetValue(kValPeriodSettings, "1288");
    s.Reply("2").Reply("AB").Reply("Y").Reply("").Reply("4");
    Ledytd program(s);
    program.Run();
    return std::filesystem::file_size(dir / "CAB.AA2") >= static_cast<std::uintmax_t>(lines) * 64
               ? 0
               : 2;
  });
  p.print = ChildPeakKb([&] {
    QuietService s(dir.path());
    s.SetValue(kValPeriodSettings, "1288");
    s.Reply("3").Reply("AB").Reply("1").Reply("").Escape().Reply("4");
    Ledytd program(s);
    program.Run();
    // Every line is printed, each on a line of its own.
    return s.printedBytes >= static_cast<std::size_t>(lines) * 60 ? 0 : 2;
  });
  return p;
}

TEST(LedytdMemory, BuildAndPrintDoNotGrowWithTheYear) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own memory hides the program's";
  const Peaks small = Measure(100000);
  const Peaks large = Measure(400000);
  ASSERT_GT(small.build, 0);
  ASSERT_GT(small.print, 0);
  ASSERT_GT(large.build, 0);
  ASSERT_GT(large.print, 0);
  // 300,000 more lines: 30 MB more if the year were held in memory.
  constexpr long kBoundKb = 6 * 1024;
  EXPECT_LE(large.build - small.build, kBoundKb)
      << small.build << " kB, then " << large.build << " kB";
  EXPECT_LE(large.print - small.print, kBoundKb)
      << small.print << " kB, then " << large.print << " kB";
  RecordProperty("build_kb", std::to_string(small.build) + " " + std::to_string(large.build));
  RecordProperty("print_kb", std::to_string(small.print) + " " + std::to_string(large.print));
}

}  // namespace
}  // namespace kp
