// A report drawn into a PDF file: full pages of 66 lines of 80 columns, for
// reports of growing length. The file is written to a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/pdf_pages.h"

namespace {

namespace fs = std::filesystem;

// The pages are built once before the loop, so the timing covers WritePdfPages alone, and each
// round writes to the same path.
void BM_WritePdfPages(benchmark::State& state) {
  std::string t = (fs::temp_directory_path() / "kp-pdf-bench-XXXXXX").string();
  const fs::path dir = ::mkdtemp(t.data());
  kp::platform::ReportPages pages(static_cast<std::size_t>(state.range(0)));
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (int i = 0; i < kp::platform::kPdfPageLines; ++i) {
      pages[p].push_back("  " + std::to_string(1000 + i) + "-07  Account description " +
                         std::to_string(p) + "          $    123,456.78      98,765.43-    12.3");
    }
  }
  for (auto _ : state) {
    const std::string error = kp::platform::WritePdfPages(pages, dir / "bench.pdf",
                                                          {"Bench", kp::platform::Paper::kLetter});
    // WritePdfPages reports failure as a non-empty text, which becomes the benchmark's error
    // message.
    if (!error.empty()) state.SkipWithError(error.c_str());
  }
  // A rate counter is divided by the measured time: 50 rounds of 10 pages count as 500 pages.
  state.counters["pages/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * pages.size()), benchmark::Counter::kIsRate);
  // Taken from the file the last round left, so it must be read before the folder is removed.
  state.counters["bytes/page"] =
      static_cast<double>(fs::file_size(dir / "bench.pdf")) / static_cast<double>(pages.size());
  fs::remove_all(dir);
}
BENCHMARK(BM_WritePdfPages)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
