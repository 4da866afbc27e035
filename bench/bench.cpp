// kp_bench: times LEDREG, LEDYTD and LEDEXP on generated clients and sets
// them against the registers of ledger and hledger on the same postings.
//
//   kp_bench [--sizes 10000,100000,1000000] [--work DIR] [--accounts 5000]
//            [--repeat 3] [--peer-timeout 600] [--peers ledger,hledger]
//            [--keep-reports]
//
// For each size: kp_bench_gen writes the journal, then posts it the way
// glpost does; each operation then runs in a child process of its own
// (kp_bench --op NAME ...), so its peak resident set (ru_maxrss of the
// reaped child) is its own. The peers read the same journal, output to
// /dev/null. Figures go to stdout and to DIR/results.md.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ops.h"
#include "bench/process.h"

namespace fs = std::filesystem;
using kp::bench::ChildOptions;
using kp::bench::ChildResult;
using kp::bench::RunChild;

namespace {

std::map<std::string, std::string> KeyValues(const std::string& text) {
  std::map<std::string, std::string> kv;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return kv;
}

double Number(const std::map<std::string, std::string>& kv, const std::string& key) {
  auto it = kv.find(key);
  return it == kv.end() ? 0 : std::strtod(it->second.c_str(), nullptr);
}

std::vector<long> ParseSizes(const std::string& text) {
  std::vector<long> sizes;
  std::stringstream s(text);
  std::string item;
  while (std::getline(s, item, ',')) {
    if (!item.empty()) sizes.push_back(std::strtol(item.c_str(), nullptr, 10));
  }
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

std::string Fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string Time(double seconds) {
  if (seconds < 0.01) return Fixed(seconds * 1000, 2) + " ms";
  if (seconds < 1) return Fixed(seconds * 1000, 0) + " ms";
  return Fixed(seconds, 2) + " s";
}

// "~" before an extrapolated figure.
std::string Approx(bool extrapolated, const std::string& text) {
  std::string out;
  if (extrapolated) out += '~';
  out += text;
  return out;
}

std::string Mb(long kb) { return Fixed(static_cast<double>(kb) / 1024.0, 1) + " MB"; }

std::string Lines(long n) {
  if (n >= 1000000 && n % 1000000 == 0) return std::to_string(n / 1000000) + "M";
  if (n >= 1000 && n % 1000 == 0) return std::to_string(n / 1000) + "k";
  return std::to_string(n);
}

struct Step {
  std::string name;
  bool ok = false;
  std::string error;
  double seconds = 0;      // the measured time (in-process where the child reports it)
  double wallSeconds = 0;  // the child process, start to end
  long maxRssKb = 0;
  std::string detail;
};

struct PeerRun {
  std::string name;
  bool period = false;  // reg of the current period only (-p 2025-12)
  bool ran = false;
  bool ok = false;
  bool extrapolated = false;
  std::string note;
  double seconds = 0;
  long maxRssKb = 0;
};

struct SizeResult {
  long lines = 0;
  std::vector<Step> steps;
  std::vector<PeerRun> peers;
  const Step* Find(const std::string& name) const {
    for (const Step& s : steps) {
      if (s.name == name) return &s;
    }
    return nullptr;
  }
};

std::vector<std::string> YearPeriods() {
  std::vector<std::string> p;
  for (int m = 1; m <= 12; ++m) {
    char code[8];
    std::snprintf(code, sizeof code, "%02d25", m);
    p.push_back(code);
  }
  return p;
}

class Bench {
 public:
  fs::path self = kp::bench::SelfPath();
  fs::path gen = self.parent_path() / "kp_bench_gen";
#ifdef KP_GLPOST
  fs::path glpost = KP_GLPOST;
#else
  fs::path glpost;
#endif
  fs::path work = self.parent_path() / "work";
  int accounts = 5000;
  int repeat = 3;
  double peerTimeout = 600;
  bool keepReports = false;
  bool peerPeriod = true;  // also the peers' register of the current period
  std::vector<std::string> peers = {"ledger", "hledger"};

  int Main(const std::vector<long>& sizes) {
    fs::create_directories(work);
    work = fs::absolute(work);
    peerVersions_ = PeerVersions();
    std::printf("kp_bench: %zu sizes, %d accounts, 12 months; work directory %s\n", sizes.size(), accounts,
                work.c_str());
    for (long n : sizes) {
      results_.push_back(RunSize(n));
      Write();  // after every size, so a long run leaves figures behind
    }
    const std::string text = Report();
    std::fputs(text.c_str(), stdout);
    std::printf("\nwritten to %s\n", (work / "results.md").c_str());
    return 0;
  }

 private:
  Step Child(const std::string& name, const std::vector<std::string>& argv, bool inProcessTime,
             const std::string& timeKey = "op_s") {
    Step s;
    s.name = name;
    const ChildResult r = RunChild(argv, ChildOptions{{}, work / "stderr.log", 0});
    const auto kv = KeyValues(r.output);
    s.ok = r.ok();
    s.wallSeconds = r.wallSeconds;
    s.maxRssKb = r.maxRssKb;
    s.seconds = inProcessTime ? Number(kv, timeKey) : r.wallSeconds;
    if (!s.ok) {
      auto e = kv.find("error");
      s.error = e != kv.end() ? e->second : r.Failure() + " (see " + (work / "stderr.log").string() + ")";
      // Keep what the child said on stderr.
      std::ifstream f(work / "stderr.log");
      std::string line, all;
      while (std::getline(f, line)) all += line + " | ";
      if (!all.empty() && e == kv.end()) s.error += ": " + all.substr(0, 300);
    }
    details_ = kv;
    return s;
  }

  // The best of `repeat` runs (time), the largest peak memory.
  Step Op(const std::string& op, const fs::path& dir, int times) {
    Step best;
    for (int i = 0; i < times; ++i) {
      std::vector<std::string> argv = {self.string(), "--op", op, "--data", (dir / "data").string()};
      if (keepReports || op != "noop") argv.insert(argv.end(), {"--out", (dir / "reports").string()});
      Step s = Child(op, argv, true, op == "noop" ? "run_s" : "op_s");
      if (!s.ok) return s;
      s.detail = "output " + Fixed(Number(details_, "output_bytes") / 1e6, 1) + " MB";
      // The KV service counts no calls.
      if (op != "audit-kv") s.detail += ", " + Fixed(Number(details_, "calls") / 1e6, 2) + "M service calls";
      if (i == 0 || s.seconds < best.seconds) {
        const long rss = std::max(best.maxRssKb, s.maxRssKb);
        best = s;
        best.maxRssKb = rss;
      } else {
        best.maxRssKb = std::max(best.maxRssKb, s.maxRssKb);
      }
    }
    if (times > 1) best.detail += ", best of " + std::to_string(times);
    return best;
  }

  PeerRun Peer(const std::string& name, bool period, const fs::path& journal, long lines) {
    PeerRun p;
    p.name = name;
    p.period = period;
    const std::string path = "/usr/bin/" + name;
    if (!fs::exists(path)) {
      p.note = "not installed";
      return p;
    }
    std::vector<std::string> argv = {path};
    if (name == "ledger") argv.push_back("--args-only");
    argv.insert(argv.end(), {"-f", journal.string(), "reg"});
    if (period) argv.insert(argv.end(), {"-p", "2025-12"});
    // A size past the limit of a smaller size's run would time out too.
    for (const SizeResult& r : results_) {
      for (const PeerRun& q : r.peers) {
        if (q.name == name && q.period == period && q.ok && !q.extrapolated && q.seconds * static_cast<double>(lines) /
                                                                 static_cast<double>(r.lines) >
                                                             peerTimeout * 3) {
          return Extrapolate(p, lines, "estimated to exceed the " + Fixed(peerTimeout, 0) + " s limit");
        }
      }
    }
    const ChildResult r = RunChild(argv, ChildOptions{"/dev/null", work / (name + ".stderr"), peerTimeout});
    p.ran = true;
    p.maxRssKb = r.maxRssKb;
    if (r.timedOut) return Extrapolate(p, lines, "stopped after " + Fixed(peerTimeout, 0) + " s");
    if (!r.ok()) {
      p.note = r.Failure() + " (see " + (work / (name + ".stderr")).string() + ")";
      return p;
    }
    p.ok = true;
    p.seconds = r.wallSeconds;
    return p;
  }

  // Linear in the lines from the largest size the peer finished.
  PeerRun Extrapolate(PeerRun p, long lines, const std::string& why) {
    const PeerRun* from = nullptr;
    long fromLines = 0;
    for (const SizeResult& r : results_) {
      for (const PeerRun& q : r.peers) {
        if (q.name == p.name && q.period == p.period && q.ok && !q.extrapolated && r.lines > fromLines) {
          from = &q;
          fromLines = r.lines;
        }
      }
    }
    if (from == nullptr) {
      p.note = why + ", nothing to extrapolate from";
      return p;
    }
    p.ok = true;
    p.extrapolated = true;
    p.seconds = from->seconds * static_cast<double>(lines) / static_cast<double>(fromLines);
    p.note = why + "; extrapolated linearly from " + Lines(fromLines) + " lines";
    return p;
  }

  SizeResult RunSize(long n) {
    SizeResult result;
    result.lines = n;
    const fs::path dir = work / std::to_string(n);
    fs::create_directories(dir / "data");
    for (const auto& e : fs::directory_iterator(dir / "data")) fs::remove(e.path());
    const fs::path journal = dir / "client.journal";
    std::printf("\n== %s transaction lines ==\n", Lines(n).c_str());

    Step g = Child("generate journal",
                   {gen.string(), "journal", "--lines", std::to_string(n), "--accounts", std::to_string(accounts),
                    "--out", journal.string()},
                   false);
    g.detail = Fixed(Number(details_, "bytes") / 1e6, 1) + " MB, " +
               std::to_string(static_cast<long>(Number(details_, "transactions"))) + " transactions";
    Show(g);
    result.steps.push_back(g);
    if (!g.ok) return result;

    Step post = Child("glpost posting", {gen.string(), "post", "--journal", journal.string(), "--period", "1225",
                                         "--dir", (dir / "data").string()},
                      true, "total_s");
    post.detail = "parse " + Time(Number(details_, "parse_s")) + ", post " + Time(Number(details_, "post_s")) +
                  ", write " + Time(Number(details_, "write_s")) + "; " +
                  std::to_string(static_cast<long>(Number(details_, "posted_lines"))) + " lines posted";
    Show(post);
    result.steps.push_back(post);
    if (!post.ok) return result;
    if (!glpost.empty() && fs::exists(glpost)) {
      // The executable itself, into a directory of its own (removed after).
      const fs::path to = dir / "glpost-data";
      fs::create_directories(to);
      Step exe = Child("glpost", {glpost.string(), journal.string(), "--to", to.string(), "--period", "1225",
                                  "--quiet"},
                       false);
      exe.detail = "`glpost JOURNAL --to DIR --period 1225`, the whole process";
      Show(exe);
      result.steps.push_back(exe);
      fs::remove_all(to);
    }

    for (const std::string& op : kp::bench::OpNames()) {
      if (op == "ytd-print") {
        const Step* build = result.Find("ytd-build");
        if (build != nullptr && !build->ok) {
          Step s;
          s.name = op;
          s.error = "not run: no Y-T-D files (the build failed)";
          Show(s);
          result.steps.push_back(s);
          continue;
        }
      }
      Step s = Op(op, dir, op == "noop" ? 1 : repeat);
      if (op == "audit-kv" && s.ok) {
        // What a user waits for, next to the same report on the bench service.
        if (const Step* bench = result.Find("audit"); bench != nullptr && bench->ok && bench->seconds > 0) {
          s.detail += "; bench service " + Time(bench->seconds) + ", " + Mb(bench->maxRssKb) + " (" +
                      Fixed(s.seconds / bench->seconds, 1) + "x the time)";
        }
      }
      Show(s);
      result.steps.push_back(s);
    }
    if (!keepReports) fs::remove_all(dir / "reports");

    for (const bool period : {false, true}) {
      if (period && !peerPeriod) continue;
      for (const std::string& name : peers) {
        const std::string label = name + (period ? " reg -p 2025-12" : " reg");
        std::printf("  %s ...\n", label.c_str());
        std::fflush(stdout);
        PeerRun p = Peer(name, period, journal, n);
        std::printf("  %-22s %12s %10s  %s\n", label.c_str(), p.ok ? Time(p.seconds).c_str() : "-",
                    p.ran ? Mb(p.maxRssKb).c_str() : "-", p.note.c_str());
        result.peers.push_back(p);
      }
    }
    return result;
  }

  void Show(const Step& s) {
    if (s.ok) {
      std::printf("  %-22s %12s %10s  %s\n", s.name.c_str(), Time(s.seconds).c_str(), Mb(s.maxRssKb).c_str(),
                  s.detail.c_str());
    } else {
      std::printf("  %-22s FAILED: %s\n", s.name.c_str(), s.error.c_str());
    }
    std::fflush(stdout);
  }

  static std::string StepName(const std::string& op) {
    static const std::map<std::string, std::string> names = {
        {"noop", "LEDREG start and leave (baseline)"},
        {"glpost posting", "glpost posting (library: parse, post, write)"},
        {"glpost", "glpost executable"},
        {"audit", "audit trail, period 12/25"},
        {"audit-kv", "audit trail, period 12/25, through the KV service"},
        {"audit-year", "audit trail, all 12 periods"},
        {"check", "check register, period 12/25"},
        {"ytd-build", "Y-T-D build (12 months)"},
        {"ytd-print", "Y-T-D print (entire ledger)"},
        {"export", "export (.PRN, all accounts)"},
    };
    auto it = names.find(op);
    return it == names.end() ? op : it->second;
  }

  std::string Report() const {
    std::ostringstream o;
    o << "# Kestrovan Plus benchmark: LEDREG, LEDYTD, LEDEXP\n\n";
    o << accounts << " accounts, 12 monthly periods of fiscal year 2025; the given number of transaction "
      << "lines spread evenly over the months (plus opening balances dated 2024-12-31). Times of the programs "
      << "are the option's own (menu choice to menu), best of " << repeat << "; peak RSS is ru_maxrss of the "
      << "child process that ran it (the baseline row is the process without any work). Reports go to a file.\n\n";
    o << "Machine: " << machine_ << ". Peers: " << peerVersions_ << ".\n\n";
    o << "| lines | step | time | peak RSS | process wall | notes |\n|---:|---|---:|---:|---:|---|\n";
    for (const SizeResult& r : results_) {
      for (const Step& s : r.steps) {
        o << "| " << Lines(r.lines) << " | " << StepName(s.name) << " | " << (s.ok ? Time(s.seconds) : "-")
          << " | " << (s.ok ? Mb(s.maxRssKb) : "-") << " | " << (s.ok ? Time(s.wallSeconds) : "-") << " | "
          << (s.ok ? s.detail : std::string("FAILED: ").append(s.error)) << " |\n";
      }
      for (const PeerRun& p : r.peers) {
        o << "| " << Lines(r.lines) << " | `" << p.name << " -f JOURNAL reg" << (p.period ? " -p 2025-12`" : "` (whole year)")
          << " | "
          << (p.ok ? Approx(p.extrapolated, Time(p.seconds)) : "-") << " | "
          << (p.ran && !p.extrapolated ? Mb(p.maxRssKb) : "-") << " | | " << p.note << " |\n";
      }
    }

    o << "\n## Audit trail against the peers' registers\n\n";
    o << "Like for like, two ways: the audit trail of all 12 periods (every transaction line of the year, one "
         "LEDREG run per period) against one `reg` of the whole journal; and the audit trail of period 12/25 "
         "against `reg -p 2025-12` (the peers still read the whole journal). Ratio = faster peer / LEDREG.\n\n";
    o << "| lines | ledger reg | hledger reg | audit trail, 12 periods | ratio | ledger reg -p | hledger reg -p "
         "| audit trail, 1 period | ratio |\n|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const SizeResult& r : results_) {
      o << "| " << Lines(r.lines) << " |";
      for (const bool period : {false, true}) {
        const PeerRun* best = BestPeer(r, period);
        for (const std::string& name : {std::string("ledger"), std::string("hledger")}) {
          const PeerRun* p = FindPeer(r, name, period);
          o << " " << (p && p->ok ? Approx(p->extrapolated, Time(p->seconds)) : "-") << " |";
        }
        const Step* ours = r.Find(period ? "audit" : "audit-year");
        o << " " << (ours && ours->ok ? Time(ours->seconds) : "-") << " | "
          << (best && ours && ours->ok && ours->seconds > 0
                  ? Approx(best->extrapolated, Fixed(best->seconds / ours->seconds, 0)) + "x (" + best->name + ")"
                  : "-")
          << " |";
      }
      o << "\n";
    }
    bool anyExtrapolated = false;
    for (const SizeResult& r : results_) {
      for (const PeerRun& p : r.peers) anyExtrapolated = anyExtrapolated || p.extrapolated;
    }
    if (anyExtrapolated) {
      o << "\n\"~\": the peer did not finish within the time limit (or would not have); its time is "
           "extrapolated linearly in the number of lines from the largest size it finished.\n";
    }

    o << "\n## Targets\n\n";
    const SizeResult* big = nullptr;
    for (const SizeResult& r : results_) {
      if (r.lines == 1000000) big = &r;
    }
    if (big == nullptr) {
      o << "No 1M-line run in this set of sizes; the targets are stated for 1M lines.\n";
      return o.str();
    }
    for (const bool period : {false, true}) {
      const Step* ours = big->Find(period ? "audit" : "audit-year");
      const PeerRun* best = BestPeer(*big, period);
      const std::string what = period ? "audit trail of period 12/25 (83k lines) against reg -p 2025-12"
                                      : "audit trail of all 12 periods (1M lines) against reg of the whole journal";
      if (ours && ours->ok && best) {
        const double ratio = best->seconds / ours->seconds;
        o << "- " << what << ", at least 50x faster than the faster peer: " << Fixed(ratio, 0) << "x ("
          << Time(ours->seconds) << " against " << best->name << " " << (best->extrapolated ? "~" : "")
          << Time(best->seconds) << (best->extrapolated ? ", extrapolated" : "") << ") -> "
          << (ratio >= 50 ? "MET" : "MISSED") << "\n";
      } else {
        o << "- " << what << ": not measured (" << (ours && ours->ok ? "no peer figure" : "audit trail failed")
          << ")\n";
      }
    }
    for (const char* op : {"audit-year", "audit"}) {
      const Step* s = big->Find(op);
      if (s && s->ok) {
        o << "- " << StepName(op) << ", peak memory under 200 MB: " << Mb(s->maxRssKb) << " -> "
          << (s->maxRssKb < 200 * 1024 ? "MET" : "MISSED") << "\n";
      }
    }
    const Step* ytd = big->Find("ytd-build");
    if (ytd && ytd->ok) {
      o << "- Y-T-D build of 1M lines under 1 s: " << Time(ytd->seconds) << " -> "
        << (ytd->seconds < 1 ? "MET" : "MISSED") << "\n";
    } else {
      o << "- Y-T-D build of 1M lines under 1 s: NOT MET, the build fails: " << (ytd ? ytd->error : "not run")
        << ".";
      // What the build costs per line where it runs, carried to 1M lines.
      const SizeResult* fit = nullptr;
      for (const SizeResult& r : results_) {
        const Step* s = r.Find("ytd-build");
        if (s && s->ok && (fit == nullptr || r.lines > fit->lines)) fit = &r;
      }
      if (fit != nullptr) {
        const Step* s = fit->Find("ytd-build");
        const double projected = s->seconds * 1e6 / static_cast<double>(fit->lines);
        o << " At " << Lines(fit->lines) << " lines it takes " << Time(s->seconds) << "; linearly that is ~"
          << Time(projected) << " for 1M lines (a projection, not a measurement; the fixed cost of 5000 "
          << "accounts makes it an upper bound).";
      }
      o << "\n";
    }
    return o.str();
  }

  static const PeerRun* FindPeer(const SizeResult& r, const std::string& name, bool period) {
    for (const PeerRun& q : r.peers) {
      if (q.name == name && q.period == period) return &q;
    }
    return nullptr;
  }
  static const PeerRun* BestPeer(const SizeResult& r, bool period) {
    const PeerRun* best = nullptr;
    for (const PeerRun& q : r.peers) {
      if (q.period == period && q.ok && (best == nullptr || q.seconds < best->seconds)) best = &q;
    }
    return best;
  }

  void Write() const {
    std::ofstream f(work / "results.md");
    f << Report();
  }

  // CPU model and count, for the report.
  static std::string Machine() {
    std::ifstream f("/proc/cpuinfo");
    std::string line, model;
    int cpus = 0;
    while (std::getline(f, line)) {
      if (line.rfind("model name", 0) == 0) {
        ++cpus;
        if (model.empty()) model = line.substr(line.find(':') + 2);
      }
    }
    return (model.empty() ? "unknown CPU" : model) + ", " + std::to_string(cpus) + " CPUs";
  }
  std::string PeerVersions() const {
    std::string all;
    for (const std::string& name : peers) {
      const ChildResult r = RunChild({"/usr/bin/" + name, "--version"}, ChildOptions{{}, "/dev/null", 30});
      std::string first = r.output.substr(0, r.output.find('\n'));
      if (!r.ok() || first.empty()) first = name + " (version unknown)";
      all += (all.empty() ? "" : "; ") + first;
    }
    return all.empty() ? "none" : all;
  }

  std::vector<SizeResult> results_;
  std::map<std::string, std::string> details_;
  std::string machine_ = Machine();
  std::string peerVersions_;
};

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--keep-reports") {
      keep = true;
    } else if (a == "--help" || a == "-h") {
      std::puts(
          "usage: kp_bench [--sizes 10000,100000,1000000] [--work DIR] [--accounts 5000] [--repeat 3]\n"
          "                [--peer-timeout 600] [--peers ledger,hledger|none] [--peer-period yes|no]\n"
          "                [--keep-reports]");
      return 0;
    } else if (i + 1 < argc) {
      args[a] = argv[++i];
    } else {
      std::fprintf(stderr, "kp_bench: %s needs a value\n", a.c_str());
      return 2;
    }
  }
  if (args.count("--op") != 0) {
    kp::bench::OpRequest r;
    r.op = args["--op"];
    r.dataDir = args["--data"];
    if (args.count("--out") != 0) r.outDir = args["--out"];
    if (args.count("--period") != 0) r.period = args["--period"];
    r.yearPeriods = YearPeriods();
    return kp::bench::RunOp(r);
  }
  Bench bench;
  bench.keepReports = keep;
  if (args.count("--work") != 0) bench.work = args["--work"];
  if (args.count("--accounts") != 0) bench.accounts = std::atoi(args["--accounts"].c_str());
  if (args.count("--repeat") != 0) bench.repeat = std::max(1, std::atoi(args["--repeat"].c_str()));
  if (args.count("--peer-timeout") != 0) bench.peerTimeout = std::atof(args["--peer-timeout"].c_str());
  if (args.count("--peer-period") != 0) bench.peerPeriod = args["--peer-period"] != "no";
  if (args.count("--peers") != 0) {
    bench.peers.clear();
    std::stringstream s(args["--peers"]);
    std::string item;
    while (std::getline(s, item, ',')) {
      if (!item.empty() && item != "none") bench.peers.push_back(item);
    }
  }
  const std::vector<long> sizes = ParseSizes(args.count("--sizes") ? args["--sizes"] : "10000,100000,1000000");
  if (sizes.empty()) {
    std::fprintf(stderr, "kp_bench: no sizes\n");
    return 2;
  }
  return bench.Main(sizes);
}
