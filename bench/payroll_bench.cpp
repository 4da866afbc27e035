// The employee change under its journal: an insert at the front of the
// master file (every record moves, in all three files) and the change of one
// employee, for payrolls of growing size. Each write is synced, so the
// figures are those of the disk under the data directory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "payroll/employee_files.h"
#include "payroll/start_files.h"

namespace {

namespace fs = std::filesystem;
using namespace kp::payroll;

// A temporary folder that lives as long as the object. The benchmarks declare it before their
// EmployeeFiles, so the files object is destroyed first and the folder is removed after it.
struct Dir {
  fs::path path;
  Dir() {
    std::string t = (fs::temp_directory_path() / "kp-payroll-bench-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs the writable string t.
    path = ::mkdtemp(t.data());
  }
  ~Dir() { fs::remove_all(path); }
  EmployeePaths Paths() const {
    return {(path / "CBN26.PR1").string(), (path / "CBN26.PR2").string(),
            (path / "CBN26.PR5").string()};
  }
};

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The stream is a temporary, so the file is flushed and closed by the end of this statement,
  // before EmployeeFiles opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

// A payroll of `count` employees numbered 10, 11, ...
void MakePayroll(const Dir& d, int count) {
  // The employees are appended after the records that the default start files already hold, in the
  // same order in all three files.
  StartFiles s = DefaultStartFiles();
  std::vector<std::uint8_t> master = s.master, data = s.employeeData, history = s.history;
  for (int i = 1; i <= count; ++i) {
    const Employee e = Employee::New(9 + i);
    master.insert(master.end(), e.master.bytes.begin(), e.master.bytes.end());
    data.insert(data.end(), e.data.bytes.begin(), e.data.bytes.end());
    history.insert(history.end(), e.history.bytes.begin(), e.history.bytes.end());
  }
  const EmployeePaths p = d.Paths();
  Write(p.master, master);
  Write(p.data, data);
  Write(p.history, history);
}

void InsertAtTheFront(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // An insert changes the payroll, so each round builds a new one of the same size with the
    // clock stopped.
    state.PauseTiming();
    Dir d;
    MakePayroll(d, count);
    EmployeeFiles files(PosixPayrollIo(), d.Paths(), true);
    if (!files.Open()) state.SkipWithError("open");
    state.ResumeTiming();
    long record = 0;
    // Numbers start at 10 in MakePayroll, so 5 is free and belongs before all of them.
    if (!files.Insert(Employee::New(5), record)) state.SkipWithError("insert");
    state.PauseTiming();
    files.Close();
    state.ResumeTiming();
  }
}
BENCHMARK(InsertAtTheFront)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void ChangeOneEmployee(benchmark::State& state) {
  Dir d;
  MakePayroll(d, static_cast<int>(state.range(0)));
  EmployeeFiles files(PosixPayrollIo(), d.Paths(), true);
  if (!files.Open()) state.SkipWithError("open");
  const long record = files.Count() / 2;
  Employee e = files.Read(record);
  for (auto _ : state) {
    // The rate goes up by one each round, so each write carries bytes that differ from the last.
    e.master.setRate(1, e.master.rate(1) + 1);
    // The lock comes first, and if it fails the write is not tried.
    if (!files.LockEmployee(record) || !files.Write(record, e)) state.SkipWithError("write");
    files.UnlockEmployee();
  }
}
BENCHMARK(ChangeOneEmployee)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);

void FindByNumber(benchmark::State& state) {
  Dir d;
  MakePayroll(d, static_cast<int>(state.range(0)));
  EmployeeFiles files(PosixPayrollIo(), d.Paths(), false);
  if (!files.Open()) state.SkipWithError("open");
  int wanted = 10;
  for (auto _ : state) {
    benchmark::DoNotOptimize(files.Find(wanted));
    // Steps through scattered numbers that all exist: with 100 employees 10 is followed by 83, 94
    // and 71, and the result stays within 10 to 109.
    wanted = (wanted * 7 + 3) % static_cast<int>(state.range(0)) + 10;
  }
}
BENCHMARK(FindByNumber)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
