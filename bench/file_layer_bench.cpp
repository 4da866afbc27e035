// What the file layer's rules cost (Google Benchmark): a chart replaced with
// its syncs, glpost's 24 files replaced as one set, and the shared lock a
// program takes on a client's files before it reads its chart, in folders
// of a few and of thousands of files (it looks for stale temporaries).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/file_layer.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  explicit Folder(int files)
      : path(fs::temp_directory_path() / ("kp-bench-files-" + std::to_string(files))) {
    fs::remove_all(path);
    fs::create_directories(path);
    for (int i = 0; i < files; ++i) {
      std::string name = "C";
      name += std::to_string(i);
      name += ".GL1";
      std::ofstream(path / name) << 'x';
    }
  }
  ~Folder() { fs::remove_all(path); }
  fs::path path;
};

const std::string kChart(57 * 128, 'c');  // a chart of 56 accounts

void BM_ReplaceChart(benchmark::State& state) {
  Folder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) kp::ReplaceFile(folder.path / "CAB0126.GL1", std::string_view(kChart));
}
BENCHMARK(BM_ReplaceChart)->Arg(10)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ReplacePostingSet(benchmark::State& state) {
  Folder folder(10);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(kChart.data()),
                                            kChart.size());
  std::vector<kp::SetMember> files;
  for (int m = 1; m <= 24; ++m) files.push_back({"CAB" + std::to_string(m) + ".GL1", bytes});
  for (auto _ : state) kp::ReplaceFileSet({folder.path, "CABGL"}, files);
}
BENCHMARK(BM_ReplacePostingSet)->Unit(benchmark::kMillisecond);

void BM_SharedSetLock(benchmark::State& state) {
  Folder folder(static_cast<int>(state.range(0)));
  const kp::FileSet set{folder.path, "CABGL"};
  kp::ReplaceFileSet(set, {});  // the lock file exists, as after a posting
  for (auto _ : state) {
    kp::FileSetLock lock;
    benchmark::DoNotOptimize(lock.Take(set, kp::LockMode::kShared));
  }
}
BENCHMARK(BM_SharedSetLock)->Arg(10)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
