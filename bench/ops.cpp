// One measured operation, run in a child process of kp_bench so that its
// peak memory is its own: a program class driven through the bench service
// from its menu, with the prompts answered as a user would.
#include "bench/ops.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

#include "bench/bench_service.h"
#include "programs/ledexp/ledexp.h"
#include "programs/ledreg/ledreg.h"
#include "programs/ledytd/ledytd.h"
#ifdef KP_BENCH_KV
#include "platform/console.h"
#include "platform/kv_service.h"
#include "platform/session_store.h"
#endif

namespace kp::bench {

namespace {

struct Run {
  double optionSeconds = 0;  // from the menu choice to the menu again
  double runSeconds = 0;     // the whole program, start-up to hand-over
  std::uint64_t printed = 0;
  std::uint64_t calls = 0;
  std::uint64_t pageCalls = 0;
};

std::string StatementDate(const std::string& period) {
  // "MMYY" -> "MM/DD/YY" at the month's end.
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int month = std::stoi(period.substr(0, 2));
  const int year = std::stoi(period.substr(2, 2));
  int day = kDays[(month - 1) % 12];
  if (month == 2 && year % 4 == 0) day = 29;
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, day, year);
  return text;
}

// How a run's report file is written: a report of its own, or one part of a
// report of several runs (appended; synced after the last part).
enum class ReportPart { kWhole, kAppend, kAppendLast };

template <class ProgramClass>
Run Drive(const OpRequest& request, const std::string& period, const std::filesystem::path& report,
          void (*script)(BenchService&), ReportPart part = ReportPart::kWhole) {
  BenchService service(request.dataDir, report, part != ReportPart::kWhole);
  service.FixClient(request.client);
  service.SetValue(kValStatementDate, StatementDate(period));
  service.SetValue(kValPeriodSettings, period);
  script(service);
  ProgramClass program(service);
  const double start = Now();
  program.Run();
  const double end = Now();
  // The report is on the disk before the process ends, as the programs'
  // own files are.
  if (part != ReportPart::kAppend) service.Sync();
  if (service.RepliesLeft() != 0) {
    throw ScriptMismatch("the program ended with " + std::to_string(service.RepliesLeft()) +
                         " replies unused");
  }
  Run r;
  r.runSeconds = end - start;
  if (service.menuTimes.size() >= 2) r.optionSeconds = service.menuTimes[1] - service.menuTimes[0];
  r.printed = service.printedBytes;
  r.calls = service.calls;
  r.pageCalls = service.pageCalls;
  return r;
}

// A file the program wrote, synced to the disk (the last write of a report
// or export counts in the process time).
void SyncFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    const std::string why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot sync " + path.string() + ": " + why);
  }
  ::close(fd);
}

#ifdef KP_BENCH_KV
// The suite's own service, timed from one menu choice to the next as the
// bench service times it.
class TimedKvService : public platform::KvService {
 public:
  using KvService::KvService;
  void Call(ServiceBlock& block, std::string& text) override {
    if (block.Code() == kReadMenuChoice) menuTimes.push_back(Now());
    KvService::Call(block, text);
  }
  std::vector<double> menuTimes;
};

void Must(const std::string& error, const char* what) {
  if (!error.empty()) throw std::runtime_error(std::string(what) + ": " + error);
}

// The audit trail as a user runs it: a session home set up as `kv setup`
// leaves it, LEDREG on the KV service drawing on a virtual console, the keys
// typed ahead, the report to the text-file device (the session's spool).
Run DriveKv(const OpRequest& request, const std::string& period) {
  const std::filesystem::path home =
      (request.outDir.empty() ? std::filesystem::absolute(request.dataDir).parent_path()
                              : request.outDir) /
      "kv-home";
  std::filesystem::remove_all(home);
  {
    platform::SessionStore store(home);
    Must(store.CreateHome(), "session home");
    platform::DriveMap drives;
    drives.drives['A'] = std::filesystem::absolute(request.dataDir);
    drives.drives['B'] = drives.drives['A'];
    Must(store.WriteDrives(drives), "drive map");
    Must(store.UpdateValues([&](platform::SessionValues& v) {
      v.Set(kValRunFlag, "B", kRunFlagValue);
      v.Set(kValClientCode, request.client, 0);
      v.Set(kValCompanyName, "Benchmark Client", 0);
      v.SetText(kValMenuProgram, "MENU");
      v.SetText(kValStatementDate, StatementDate(period));
      v.SetText(kValPeriodSettings, period);
      v.SetCell(kCellFixedClientFlag, 1);
      v.SetCell(kCellFixedClient1, static_cast<unsigned char>(request.client.at(0)));
      v.SetCell(kCellFixedClient2, static_cast<unsigned char>(request.client.at(1)));
    }),
         "session values");
    Must(store.Register(), "service registration");
  }
  platform::VirtualConsole console;
  // Audit trail, all accounts, text file, a key for the notice naming the
  // file, Return to Program Menu.
  console.PushKeys("212 6");
  std::ostringstream plain;
  platform::KvServiceOptions options;
  options.lpPath = "";
  options.plainOutput = &plain;
  options.exec = [](const std::string&) { return true; };
  TimedKvService service(console, home, options);
  Ledreg program(service);
  const double start = Now();
  program.Run();
  const double end = Now();
  if (console.KeysLeft() != 0) {
    throw ScriptMismatch("the program ended with " + std::to_string(console.KeysLeft()) +
                         " keys unused");
  }
  const std::filesystem::path report = service.lastReportFile();
  std::error_code ec;
  Run r;
  r.printed = report.empty() ? 0 : std::filesystem::file_size(report, ec);
  if (report.empty() || ec)
    throw std::runtime_error("no report file in " + (home / "reports").string());
  SyncFile(report);
  r.runSeconds = end - start;
  if (service.menuTimes.size() >= 2) r.optionSeconds = service.menuTimes[1] - service.menuTimes[0];
  if (request.outDir.empty()) std::filesystem::remove_all(home);
  return r;
}
#endif

void AuditScript(BenchService& s) {
  s.Expect(kReadMenuChoice, "2")
      .Expect(kSubMenuBox, "1")
      .Expect(kChooseOutput, "2")
      .Expect(kReadMenuChoice, "6");
}
void CheckScript(BenchService& s) {
  s.Expect(kReadMenuChoice, "3").Expect(kChooseOutput, "2").Expect(kReadMenuChoice, "6");
}
void YtdBuildScript(BenchService& s) {
  s.Expect(kReadMenuChoice, "2")
      .Expect(kReadLine, "Y")
      .Expect(kReadLine, "")
      .Expect(kReadMenuChoice, "4");
}
void YtdPrintScript(BenchService& s) {
  s.Expect(kReadMenuChoice, "3").Expect(kSubMenuBox, "1").Expect(kChooseOutput, "2");
  s.ExpectEscape(kSubMenuBox).Expect(kReadMenuChoice, "4");
}
void ExportScript(BenchService& s) {
  s.Expect(kReadMenuChoice, "2");
  // All accounts, CR LF, default name, Lotus, numbers and names, year to
  // date, heading, a .PRN file.
  for (const char* answer : {"N", "Y", "Y", "Y", "Y", "Y", "Y", "P"}) s.Expect(kReadLine, answer);
  s.Expect(kMessageBox, "").Expect(kReadMenuChoice, "3");
}
void NoopScript(BenchService& s) { s.Expect(kReadMenuChoice, "6"); }

std::filesystem::path ReportPath(const OpRequest& r, const std::string& suffix) {
  if (r.outDir.empty()) return {};
  std::filesystem::create_directories(r.outDir);
  return r.outDir / (r.op + suffix + ".txt");
}

long SelfMaxRssKb() {
  struct rusage u {};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int RunOp(const OpRequest& request) {
  Run total;
  int runs = 0;
  auto add = [&](const Run& r) {
    total.optionSeconds += r.optionSeconds;
    total.runSeconds += r.runSeconds;
    total.printed += r.printed;
    total.calls += r.calls;
    total.pageCalls += r.pageCalls;
    ++runs;
  };
  try {
    const std::string& op = request.op;
    if (op == "noop") {
      add(Drive<Ledreg>(request, request.period, {}, NoopScript));
    } else if (op == "audit") {
      add(Drive<Ledreg>(request, request.period, ReportPath(request, ""), AuditScript));
    } else if (op == "audit-kv") {
#ifdef KP_BENCH_KV
      add(DriveKv(request, request.period));
#else
      throw std::runtime_error("not built: the platform library is not configured");
#endif
    } else if (op == "audit-year") {
      // Every period of the fiscal year, one program run each, into one
      // report file as the limit writes one (the suite's output choice sends
      // the parts of one job to one file too).
      const std::filesystem::path report = ReportPath(request, "");
      if (!report.empty()) std::filesystem::remove(report);
      for (std::size_t i = 0; i < request.yearPeriods.size(); ++i) {
        const bool last = i + 1 == request.yearPeriods.size();
        add(Drive<Ledreg>(request, request.yearPeriods[i], report, AuditScript,
                          last ? ReportPart::kAppendLast : ReportPart::kAppend));
      }
    } else if (op == "check") {
      add(Drive<Ledreg>(request, request.period, ReportPath(request, ""), CheckScript));
    } else if (op == "ytd-build") {
      add(Drive<Ledytd>(request, request.period, {}, YtdBuildScript));
    } else if (op == "ytd-print") {
      add(Drive<Ledytd>(request, request.period, ReportPath(request, ""), YtdPrintScript));
    } else if (op == "export") {
      add(Drive<Ledexp>(request, request.period, {}, ExportScript));
      const std::filesystem::path prn =
          request.dataDir / ("C" + request.period + request.client + ".PRN");
      std::error_code ec;
      total.printed = std::filesystem::file_size(prn, ec);
      if (ec) throw std::runtime_error("no export file " + prn.string());
      SyncFile(prn);
    } else {
      std::fprintf(stderr, "unknown operation %s\n", op.c_str());
      return 2;
    }
  } catch (const std::exception& e) {
    std::printf("error=%s\n", e.what());
    std::printf("runs=%d\nop_s=%.6f\n", runs, total.optionSeconds);
    return 3;
  }
  std::printf(
      "runs=%d\nop_s=%.6f\nrun_s=%.6f\noutput_bytes=%llu\ncalls=%llu\npage_calls=%llu\nself_maxrss_kb=%ld\n",
      runs, total.optionSeconds, total.runSeconds, static_cast<unsigned long long>(total.printed),
      static_cast<unsigned long long>(total.calls),
      static_cast<unsigned long long>(total.pageCalls), SelfMaxRssKb());
  return 0;
}

}  // namespace kp::bench
