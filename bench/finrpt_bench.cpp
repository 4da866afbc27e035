// FINRPT's statements on a large chart: the balance sheet, the income
// statement and the statement of changes of a client whose accounts are all
// detail accounts spread over the default statement lines, so that every
// line prints the accounts under it. Each statement runs as a whole program
// run (client load, automatic grouping, the report) against the scripted
// service; the best of the rounds is printed.
//
//   build-bench/bench/kp_bench_finrpt [accounts] [rounds] [dir]    (default 100000 3)
//
// With a directory, each statement's printed text is written there (for
// comparing the output of two builds).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ledger/chart.h"
#include "ledger/statement_lines.h"
#include "programs/finrpt/finrpt.h"
#include "tests/support/scripted_service.h"
#include "tests/support/test_files.h"

namespace {

using kp::test::ScriptedService;

std::vector<kp::TextError> errors;

template <typename Parse>
auto Defaults(const char* name, Parse parse) {
  auto parsed =
      parse(kp::test::ReadText(std::filesystem::path(KP_SOURCE_DIR) / "data" / "defaults" / name),
            errors);
  if (!errors.empty()) {
    std::fprintf(stderr, "%s: %s\n", name, errors.front().message.c_str());
    std::exit(1);
  }
  return parsed;
}

// Accounts on every line the statements print (balance-sheet lines only
// where the statement of changes takes them), in balance.
kp::Chart LargeChart(long count, const kp::Grouping& grouping, const kp::StatementLines& lines) {
  std::vector<int> used;
  for (int j = 1; j <= kp::kLineSlots; ++j) {
    if (!lines.Exists(j)) continue;
    bool classed = j > grouping.lastBalanceSheetLine;
    for (int range : {kp::kRangeSources1, kp::kRangeSources2, kp::kRangeSources3,
                      kp::kRangeComponents1, kp::kRangeComponents2}) {
      classed = classed || grouping.Range(range).Holds(j);
    }
    if (classed && j != grouping.lastBalanceSheetLine) used.push_back(j);
  }
  kp::Chart chart;
  chart.header = kp::ChartHeader::Make("Bench Company", 12);
  double balance = 0;
  double change = 0;
  for (long i = 0; i < count; ++i) {
    kp::ChartAccount a;
    char number[16];
    std::snprintf(number, sizeof number, "%08ld", i + 1);
    a.number = kp::AccountNumber::From(number);
    a.name = kp::FixedText<30>::From("Account " + std::to_string(i + 1));
    a.lineField = kp::ChartAccount::LineText(used[static_cast<std::size_t>(i) % used.size()]);
    a.sideCode = 'D';
    a.balance = static_cast<double>((i * 7919) % 100000) / 100 - 400;
    a.periodChange = static_cast<double>((i * 104729) % 50000) / 100 - 200;
    if (i + 1 == count) {
      a.balance = -balance;
      a.periodChange = -change;
    }
    balance += a.balance;
    change += a.periodChange;
    chart.accounts.push_back(a);
  }
  return chart;
}

}  // namespace

int main(int argc, char** argv) {
  const long accounts = argc > 1 ? std::atol(argv[1]) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::filesystem::path out = argc > 3 ? argv[3] : "";
  const kp::test::TempDir root;
  const std::filesystem::path data = root / "data";
  const std::filesystem::path program = root / "prog";
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(program);
  const kp::GroupingFile grouping = Defaults("grouping.txt", kp::ParseGroupingText);
  const std::vector<kp::StatementLine> lines =
      Defaults("statement-lines.txt", kp::ParseStatementLinesText);
  kp::test::WriteBytes(program / "CRG.GL3", kp::EncodeGrouping(grouping));
  kp::test::WriteBytes(program / "CLN.GL3", kp::EncodeStatementLines(lines));
  const std::vector<std::uint8_t> lineBytes = kp::EncodeStatementLines(lines);
  const kp::Chart chart =
      LargeChart(accounts, kp::Grouping::From(grouping), kp::ReadStatementLines(lineBytes));
  kp::test::WriteBytes(data / "CAB0388.GL1", kp::EncodeChart(chart));

  struct Statement {
    const char* name;
    const char* option;
    int outputs;
  };
  std::printf("FINRPT, %ld detail accounts, best of %d\n", accounts, rounds);
  for (const Statement s : {Statement{"balance sheet", "3", 1},
                            Statement{"income statement", "4", 1}, Statement{"changes", "5", 2}}) {
    double best = 1e9;
    std::size_t printed = 0;
    for (int r = 0; r < rounds; ++r) {
      ScriptedService kv(data, program);
      kv.Reply(s.option).Reply("AB").Reply("").Reply("").Reply("").Reply("");
      kv.Reply("");  // the automatic grouping's message
      for (int i = 0; i < s.outputs; ++i) kv.Reply("");
      kv.Reply("6");
      kp::Finrpt finrpt(kv);
      const auto start = std::chrono::steady_clock::now();
      const int code = finrpt.Run();
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (code != 0 || kv.RepliesLeft() != 0) {
        std::fprintf(stderr, "%s: exit %d, %zu replies left\n", s.name, code, kv.RepliesLeft());
        return 1;
      }
      best = std::min(best, seconds);
      printed = kv.printed.size();
      if (!out.empty()) kp::test::WriteText(out / (std::string(s.option) + ".txt"), kv.printed);
    }
    std::printf("  %-17s %8.3f s  %10zu bytes printed\n", s.name, best, printed);
  }
  return 0;
}
