// kp_bench: times glpost, LEDREG, LEDYTD and LEDEXP on generated clients,
// each next to the least work its job needs on the same files (the limit
// programs of kp_bench_limit) and the registers of ledger and hledger.
//
//   kp_bench [--sizes 10k,100k,1M] [--work DIR] [--accounts 5000]
//            [--repeat 3] [--ops LIST] [--peer-timeout 600]
//            [--peers ledger,hledger] [--peer-rounds 1] [--compare DIR]
//            [--keep-reports]
//
// For each size: kp_bench_gen writes the journal, then posts it the way
// glpost does. Then come the rounds: in each, every operation runs as a
// process of its own (kp_bench --op NAME ..., glpost itself, a limit
// program), timed from the start of the process to its end, with its report
// synced to the disk; the program and its limit run back to back (in turns
// which goes first), and their ratio is taken within the round. Peak
// memory is ru_maxrss of the reaped child. The digests of the programs'
// outputs go to DIR/SIZE/digests.txt and are compared with those of an
// earlier run (--compare) when one is given. Figures go to stdout and to
// DIR/results.md.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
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

// "10000", "10k", "1M".
long ParseSize(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  double scale = 1;
  if (end != nullptr && (*end == 'k' || *end == 'K')) scale = 1e3;
  if (end != nullptr && (*end == 'm' || *end == 'M')) scale = 1e6;
  return static_cast<long>(std::llround(v * scale));
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream s(text);
  std::string item;
  while (std::getline(s, item, ',')) {
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

std::vector<long> ParseSizes(const std::string& text) {
  std::vector<long> sizes;
  for (const std::string& item : SplitList(text)) {
    const long n = ParseSize(item);
    if (n > 0) sizes.push_back(n);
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

std::string Mb(long kb) {
  if (kb >= 1024 * 1024) return Fixed(static_cast<double>(kb) / 1024.0 / 1024.0, 2) + " GB";
  return Fixed(static_cast<double>(kb) / 1024.0, 1) + " MB";
}

std::string Lines(long n) {
  if (n >= 1000000 && n % 1000000 == 0) return std::to_string(n / 1000000) + "M";
  if (n >= 1000 && n % 1000 == 0) return std::to_string(n / 1000) + "k";
  return std::to_string(n);
}

std::string Ratio(double r) { return Fixed(r, r < 10 ? 2 : 1) + "x"; }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// kB of memory the machine can give now (MemAvailable).
long AvailableMemoryKb() {
  std::ifstream f("/proc/meminfo");
  std::string key;
  long value = 0;
  std::string unit;
  while (f >> key >> value >> unit) {
    if (key == "MemAvailable:") return value;
  }
  return 0;
}

// FNV-1a (64 bits) over the files in order, each name included: a digest of
// an operation's outputs, to compare runs without keeping their files.
std::string Digest(const std::vector<fs::path>& files) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
  };
  std::vector<char> buffer(1 << 20);
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    if (!in) return "";
    const std::string name = f.filename().string();
    mix(name.data(), name.size() + 1);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      mix(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
  }
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// "op digest" lines of a digests file; empty when there is none.
std::map<std::string, std::string> ReadDigests(const fs::path& path) {
  std::map<std::string, std::string> d;
  std::ifstream in(path);
  std::string op, digest;
  while (in >> op >> digest) d[op] = digest;
  return d;
}

// One run of one process.
struct Sample {
  bool ok = false;
  std::string error;
  double wall = 0;       // start of the process to its end
  double optionSeconds = 0;  // the option's own time inside it (programs)
  double cpu = 0;        // user + system
  long rssKb = 0;
  std::map<std::string, std::string> kv;
};

// A program operation and its limit, round by round.
struct Series {
  std::string op;
  std::vector<Sample> program;   // one a round (a failed round ends the series)
  std::vector<Sample> limit;
  std::string detail;            // what the program wrote, from the first round
  std::string limitDetail;
  std::string check;             // the outputs compared, when they are
  std::string digest;            // of the program's outputs in the first round

  bool ok() const {
    return !program.empty() && std::all_of(program.begin(), program.end(), [](const Sample& s) { return s.ok; });
  }
  bool limitOk() const {
    return !limit.empty() && std::all_of(limit.begin(), limit.end(), [](const Sample& s) { return s.ok; });
  }
  std::string Error() const {
    for (const Sample& s : program) {
      if (!s.ok) return s.error;
    }
    return program.empty() ? "not run" : "";
  }
  static std::vector<double> Walls(const std::vector<Sample>& v) {
    std::vector<double> w;
    for (const Sample& s : v) w.push_back(s.wall);
    return w;
  }
  static std::vector<double> Cpus(const std::vector<Sample>& v) {
    std::vector<double> c;
    for (const Sample& s : v) c.push_back(s.cpu);
    return c;
  }
  double Time() const { return Median(Walls(program)); }
  double LimitTime() const { return Median(Walls(limit)); }
  long Rss() const {
    long m = 0;
    for (const Sample& s : program) m = std::max(m, s.rssKb);
    return m;
  }
  long LimitRss() const {
    long m = 0;
    for (const Sample& s : limit) m = std::max(m, s.rssKb);
    return m;
  }
  // Program time over limit time, round by round.
  std::vector<double> Ratios() const {
    std::vector<double> r;
    for (std::size_t i = 0; i < program.size() && i < limit.size(); ++i) {
      if (program[i].ok && limit[i].ok && limit[i].wall > 0) r.push_back(program[i].wall / limit[i].wall);
    }
    return r;
  }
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
  double ours = 0;  // the audit trail's time in the same round
};

struct SizeResult {
  long lines = 0;
  Sample generate;
  std::string generateDetail;
  Sample post;  // the library posting that makes the data
  std::string postDetail;
  std::vector<Series> series;
  std::vector<PeerRun> peers;
  const Series* Find(const std::string& op) const {
    for (const Series& s : series) {
      if (s.op == op) return &s;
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

const std::vector<std::string>& AllOps() {
  static const std::vector<std::string> ops = {"noop",  "glpost",    "audit",     "audit-kv", "audit-year",
                                               "check", "ytd-build", "ytd-print", "export"};
  return ops;
}

std::string OpName(const std::string& op) {
  static const std::map<std::string, std::string> names = {
      {"noop", "LEDREG start and leave (baseline)"},
      {"glpost", "glpost (parse, post, write 24 files)"},
      {"audit", "audit trail, period 12/25"},
      {"audit-kv", "audit trail, period 12/25, KV service"},
      {"audit-year", "audit trail, all 12 periods"},
      {"check", "check register, period 12/25"},
      {"ytd-build", "Y-T-D build (12 months)"},
      {"ytd-print", "Y-T-D print (entire ledger)"},
      {"export", "export (.PRN, all accounts)"},
  };
  auto it = names.find(op);
  return it == names.end() ? op : it->second;
}

std::string LimitName(const std::string& op) {
  static const std::map<std::string, std::string> names = {
      {"noop", "a C process that exits"},
      {"glpost", "journal parse: fields, names hashed, cents, balance"},
      {"audit", "GL2 of 12/25 decoded, a line per posting"},
      {"audit-kv", "GL2 of 12/25 decoded, a line per posting"},
      {"audit-year", "12 GL2 files decoded, a line per posting"},
      {"check", "GL2 of 12/25, a line per check posting"},
      {"ytd-build", "AA1 and AA2 built and written"},
      {"ytd-print", "every chain walked, a line per record"},
      {"export", "chart read, a line per account"},
  };
  auto it = names.find(op);
  return it == names.end() ? op : it->second;
}

class Bench {
 public:
  fs::path self = kp::bench::SelfPath();
  fs::path gen = self.parent_path() / "kp_bench_gen";
  fs::path limit = self.parent_path() / "kp_bench_limit";
#ifdef KP_GLPOST
  fs::path glpost = KP_GLPOST;
#else
  fs::path glpost;
#endif
  fs::path work = self.parent_path() / "work";
  fs::path earlier;  // --compare: the work directory of an earlier run
  int accounts = 5000;
  int repeat = 3;
  int peerRounds = 1;
  double peerTimeout = 600;
  bool keepReports = false;
  bool peerPeriod = true;  // also the peers' register of the current period
  std::vector<std::string> peers = {"ledger", "hledger"};
  std::vector<std::string> ops = AllOps();

  int Main(const std::vector<long>& sizes) {
    fs::create_directories(work);
    work = fs::absolute(work);
    peerVersions_ = PeerVersions();
    std::printf("kp_bench: %zu sizes, %d accounts, 12 months, %d rounds; work directory %s\n", sizes.size(),
                accounts, repeat, work.c_str());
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
  Sample Child(const std::vector<std::string>& argv, const std::string& timeKey = "") {
    Sample s;
    const ChildResult r = RunChild(argv, ChildOptions{{}, work / "stderr.log", 0});
    s.kv = KeyValues(r.output);
    s.ok = r.ok();
    s.wall = r.wallSeconds;
    s.cpu = r.userSeconds + r.systemSeconds;
    s.rssKb = r.maxRssKb;
    if (!timeKey.empty()) s.optionSeconds = Number(s.kv, timeKey);
    if (!s.ok) {
      auto e = s.kv.find("error");
      s.error = e != s.kv.end() ? e->second : r.Failure() + " (see " + (work / "stderr.log").string() + ")";
      std::ifstream f(work / "stderr.log");
      std::string line, all;
      while (std::getline(f, line)) all += line + " | ";
      if (!all.empty() && e == s.kv.end()) s.error += ": " + all.substr(0, 300);
    }
    return s;
  }

  static std::vector<std::string> Gl2Files(const fs::path& data, bool year) {
    std::vector<std::string> files;
    for (const std::string& p : year ? YearPeriods() : std::vector<std::string>{"1225"}) {
      files.push_back((data / ("CBM" + p + ".GL2")).string());
    }
    return files;
  }

  // Runs it; `digest`, when given, gets the digest of what it wrote.
  Sample RunProgram(const std::string& op, const fs::path& dir, const fs::path& journal, std::string* digest) {
    Sample s;
    if (op == "glpost") {
      // The executable itself, into a directory of its own (removed after).
      const fs::path to = dir / "glpost-data";
      fs::remove_all(to);
      fs::create_directories(to);
      s = Child({glpost.string(), journal.string(), "--to", to.string(), "--period", "1225", "--quiet"});
    } else {
      std::vector<std::string> argv = {self.string(), "--op", op, "--data", (dir / "data").string()};
      if (op != "noop") argv.insert(argv.end(), {"--out", (dir / "reports").string()});
      s = Child(argv, op == "noop" ? "run_s" : "op_s");
    }
    const std::vector<fs::path> files = Outputs(op, dir);
    if (digest != nullptr && s.ok && !files.empty()) *digest = Digest(files);
    if (op == "glpost") fs::remove_all(dir / "glpost-data");
    return s;
  }

  Sample RunLimit(const std::string& op, const fs::path& dir, const fs::path& journal) {
    const fs::path data = dir / "data";
    const fs::path out = dir / "limit";
    fs::create_directories(out);
    std::vector<std::string> argv = {limit.string()};
    if (op == "noop") {
      argv.push_back("noop");
    } else if (op == "glpost") {
      argv.insert(argv.end(), {"journal", journal.string()});
    } else if (op == "audit" || op == "audit-kv" || op == "audit-year" || op == "check") {
      argv.push_back("gl2");
      if (op == "check") argv.push_back("--checks");
      argv.push_back((out / (op + ".txt")).string());
      for (const std::string& f : Gl2Files(data, op == "audit-year")) argv.push_back(f);
    } else if (op == "ytd-build") {
      argv.insert(argv.end(), {"ytd-build", (data / "CBM1225.GL1").string(), (data / "CBM0125.GL1").string(),
                               (out / "CBM.AA1").string(), (out / "CBM.AA2").string()});
      for (const std::string& f : Gl2Files(data, true)) argv.push_back(f);
    } else if (op == "ytd-print") {
      argv.insert(argv.end(), {"ytd-print", (data / "CBM.AA1").string(), (data / "CBM.AA2").string(),
                               (out / "ytd-print.txt").string()});
    } else if (op == "export") {
      argv.insert(argv.end(), {"chart", (data / "CBM1225.GL1").string(), (out / "export.txt").string()});
    }
    return Child(argv);
  }

  // The files an operation writes: its reports or data files. The KV
  // service's report is left out: its page headings carry the day's date.
  static std::vector<fs::path> Outputs(const std::string& op, const fs::path& dir) {
    const fs::path reports = dir / "reports";
    const fs::path data = dir / "data";
    std::vector<fs::path> files;
    if (op == "audit" || op == "check" || op == "ytd-print") {
      files.push_back(reports / (op + ".txt"));
    } else if (op == "audit-year") {
      for (const std::string& p : YearPeriods()) files.push_back(reports / ("audit-year-" + p + ".txt"));
    } else if (op == "ytd-build") {
      files = {data / "CBM.AA1", data / "CBM.AA2"};
    } else if (op == "export") {
      files.push_back(data / "C1225BM.PRN");
    } else if (op == "glpost") {
      const fs::path to = dir / "glpost-data";
      if (fs::is_directory(to)) {
        for (const auto& e : fs::directory_iterator(to)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
      }
    }
    return files;
  }

  static bool SameBytes(const fs::path& a, const fs::path& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    std::istreambuf_iterator<char> ia(fa), ib(fb), end;
    return std::equal(ia, end, ib, end);
  }

  // What the program wrote, from its first round.
  static std::string ProgramDetail(const std::string& op, const Sample& s) {
    if (op == "glpost") return "`glpost JOURNAL --to DIR --period 1225`";
    const double out = Number(s.kv, "output_bytes");
    return out > 0 ? "output " + Fixed(out / 1e6, 1) + " MB" : "";
  }

  SizeResult RunSize(long n) {
    SizeResult result;
    result.lines = n;
    const fs::path dir = work / std::to_string(n);
    fs::create_directories(dir / "data");
    for (const auto& e : fs::directory_iterator(dir / "data")) fs::remove(e.path());
    const fs::path journal = dir / "client.journal";
    std::printf("\n== %s transaction lines ==\n", Lines(n).c_str());

    result.generate = Child({gen.string(), "journal", "--lines", std::to_string(n), "--accounts",
                             std::to_string(accounts), "--out", journal.string()});
    result.generateDetail = Fixed(Number(result.generate.kv, "bytes") / 1e6, 1) + " MB, " +
                            std::to_string(static_cast<long>(Number(result.generate.kv, "transactions"))) +
                            " transactions";
    ShowSetup("generate journal", result.generate, result.generateDetail);
    if (!result.generate.ok) return result;

    result.post = Child({gen.string(), "post", "--journal", journal.string(), "--period", "1225", "--dir",
                         (dir / "data").string()},
                        "total_s");
    const auto& kv = result.post.kv;
    result.postDetail = "parse " + Time(Number(kv, "parse_s")) + ", post " + Time(Number(kv, "post_s")) +
                        ", write " + Time(Number(kv, "write_s")) + "; " +
                        std::to_string(static_cast<long>(Number(kv, "posted_lines"))) + " lines posted";
    ShowSetup("posting (library)", result.post, result.postDetail);
    if (!result.post.ok) return result;

    std::vector<std::string> todo;
    for (const std::string& op : ops) {
      if (op == "glpost" && (glpost.empty() || !fs::exists(glpost))) continue;
      todo.push_back(op);
      result.series.push_back(Series{op, {}, {}, "", "", "", ""});
    }
    for (int round = 1; round <= repeat; ++round) {
      std::printf("  round %d of %d\n", round, repeat);
      for (Series& s : result.series) {
        if (!s.program.empty() && !s.program.back().ok) continue;  // failed before
        if (s.op == "ytd-print") {
          const Series* build = result.Find("ytd-build");
          if (build != nullptr && !build->ok()) {
            Sample skipped;
            skipped.error = "not run: no Y-T-D files (the build failed)";
            s.program.push_back(skipped);
            continue;
          }
        }
        // The program and its limit back to back, in turns which goes first.
        Sample program, limitRun;
        std::string* digest = round == 1 ? &s.digest : nullptr;
        if (round % 2 == 1) {
          program = RunProgram(s.op, dir, journal, digest);
          limitRun = RunLimit(s.op, dir, journal);
        } else {
          limitRun = RunLimit(s.op, dir, journal);
          program = RunProgram(s.op, dir, journal, digest);
        }
        if (round == 1) {
          s.detail = ProgramDetail(s.op, program);
          s.limitDetail = LimitName(s.op);
          if (s.op == "ytd-build" && program.ok && limitRun.ok) {
            const bool same = SameBytes(dir / "data" / "CBM.AA1", dir / "limit" / "CBM.AA1") &&
                              SameBytes(dir / "data" / "CBM.AA2", dir / "limit" / "CBM.AA2");
            s.check = same ? "the limit's AA1 and AA2 are byte for byte LEDYTD's"
                           : "the limit's AA1 and AA2 DIFFER from LEDYTD's";
          }
        }
        if (!limitRun.ok) limitRun.error = "limit: " + limitRun.error;
        s.program.push_back(program);
        s.limit.push_back(limitRun);
        Show(s, program, limitRun);
      }
      if (round <= peerRounds) RunPeers(result, journal, n);
    }
    if (!keepReports) {
      fs::remove_all(dir / "reports");
      fs::remove_all(dir / "limit");
    }
    // The outputs' digests, and how they compare with an earlier run's.
    {
      std::ofstream out(dir / "digests.txt");
      for (const Series& s : result.series) {
        if (!s.digest.empty()) out << s.op << ' ' << s.digest << '\n';
      }
    }
    if (!earlier.empty()) {
      const std::map<std::string, std::string> before = ReadDigests(earlier / std::to_string(n) / "digests.txt");
      for (Series& s : result.series) {
        auto it = before.find(s.op);
        if (s.digest.empty() || it == before.end()) continue;
        const std::string verdict = it->second == s.digest ? "output the same as the earlier run's"
                                                           : "output DIFFERS from the earlier run's";
        s.check += (s.check.empty() ? "" : "; ") + verdict;
        std::printf("  %-36s %s\n", s.op.c_str(), verdict.c_str());
      }
    }
    return result;
  }

  void RunPeers(SizeResult& result, const fs::path& journal, long n) {
    for (const bool period : {false, true}) {
      if (period && !peerPeriod) continue;
      const Series* ours = result.Find(period ? "audit" : "audit-year");
      for (const std::string& name : peers) {
        const std::string label = name + (period ? " reg -p 2025-12" : " reg");
        std::printf("  %s ...\n", label.c_str());
        std::fflush(stdout);
        PeerRun p = Peer(name, period, journal, n);
        if (ours != nullptr && !ours->program.empty() && ours->program.back().ok) p.ours = ours->program.back().wall;
        std::printf("  %-36s %10s %10s  %s\n", label.c_str(), p.ok ? Time(p.seconds).c_str() : "-",
                    p.ran ? Mb(p.maxRssKb).c_str() : "-", p.note.c_str());
        result.peers.push_back(p);
      }
    }
  }

  // The largest finished run of a peer, at a size of this run or on a probe.
  const PeerRun* Finished(const std::string& name, bool period, long* lines) const {
    const PeerRun* from = nullptr;
    auto consider = [&](const PeerRun& q, long n) {
      if (q.name == name && q.period == period && q.ok && !q.extrapolated && n >= *lines) {
        from = &q;
        *lines = n;
      }
    };
    for (const SizeResult& r : results_) {
      for (const PeerRun& q : r.peers) consider(q, r.lines);
    }
    for (const auto& [n, q] : probes_) consider(q, n);
    return from;
  }

  PeerRun RunPeer(const std::string& name, bool period, const fs::path& journal) {
    PeerRun p;
    p.name = name;
    p.period = period;
    std::vector<std::string> argv = {"/usr/bin/" + name};
    if (name == "ledger") argv.push_back("--args-only");
    argv.insert(argv.end(), {"-f", journal.string(), "reg"});
    if (period) argv.insert(argv.end(), {"-p", "2025-12"});
    const ChildResult r = RunChild(argv, ChildOptions{"/dev/null", work / (name + ".stderr"), peerTimeout});
    p.ran = true;
    p.maxRssKb = r.maxRssKb;
    if (r.timedOut) {
      p.note = "stopped after " + Fixed(peerTimeout, 0) + " s";
    } else if (!r.ok()) {
      p.note = r.Failure() + " (see " + (work / (name + ".stderr")).string() + ")";
    } else {
      p.ok = true;
      p.seconds = r.wallSeconds;
    }
    return p;
  }

  PeerRun Peer(const std::string& name, bool period, const fs::path& journal, long lines) {
    PeerRun p;
    p.name = name;
    p.period = period;
    if (!fs::exists("/usr/bin/" + name)) {
      p.note = "not installed";
      return p;
    }
    long fromLines = 0;
    const PeerRun* from = Finished(name, period, &fromLines);
    if ((from == nullptr || fromLines >= lines) && lines > 1000000) {
      // Nothing smaller to go by: a run on a journal of a hundredth of the
      // lines first, so a peer that would not fit is never started.
      const long probeLines = lines / 100;
      const fs::path probe = journal.parent_path() / ("probe-" + std::to_string(probeLines) + ".journal");
      const Sample g = Child({gen.string(), "journal", "--lines", std::to_string(probeLines), "--accounts",
                              std::to_string(accounts), "--out", probe.string()});
      if (g.ok) {
        PeerRun q = RunPeer(name, period, probe);
        std::printf("  %-36s %10s %10s  on a probe journal of %s lines\n", name.c_str(),
                    q.ok ? Time(q.seconds).c_str() : "-", Mb(q.maxRssKb).c_str(), Lines(probeLines).c_str());
        if (q.ok) probes_.emplace_back(probeLines, q);
      }
      fs::remove(probe);
      fromLines = 0;
      from = Finished(name, period, &fromLines);
    }
    if (from != nullptr && fromLines < lines) {
      const double scale = static_cast<double>(lines) / static_cast<double>(fromLines);
      // Memory grows with the journal: a run that would need more than the
      // machine has is not started.
      const double needKb = static_cast<double>(from->maxRssKb) * scale;
      const long availableKb = AvailableMemoryKb();
      if (needKb > static_cast<double>(availableKb)) {
        p.note = "skipped: would need about " + Mb(static_cast<long>(needKb)) + " (linear from " +
                 Mb(from->maxRssKb) + " at " + Lines(fromLines) + " lines), more than the " + Mb(availableKb) +
                 " of memory this machine has free";
        return p;
      }
      if (from->seconds * scale > peerTimeout) {
        return Extrapolate(p, lines, "not run: estimated to exceed the " + Fixed(peerTimeout, 0) + " s limit");
      }
    }
    p = RunPeer(name, period, journal);
    if (!p.ok && p.note.starts_with("stopped")) return Extrapolate(p, lines, p.note);
    return p;
  }

  // Linear in the lines from the largest size the peer finished.
  PeerRun Extrapolate(PeerRun p, long lines, const std::string& why) {
    long fromLines = 0;
    const PeerRun* from = Finished(p.name, p.period, &fromLines);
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

  void ShowSetup(const char* name, const Sample& s, const std::string& detail) {
    if (s.ok) {
      std::printf("  %-36s %10s %10s  %s\n", name, Time(s.wall).c_str(), Mb(s.rssKb).c_str(), detail.c_str());
    } else {
      std::printf("  %-36s FAILED: %s\n", name, s.error.c_str());
    }
    std::fflush(stdout);
  }

  void Show(const Series& s, const Sample& program, const Sample& limitRun) {
    if (!program.ok) {
      std::printf("  %-36s FAILED: %s\n", s.op.c_str(), program.error.c_str());
    } else if (!limitRun.ok) {
      std::printf("  %-36s %10s %10s  %s\n", s.op.c_str(), Time(program.wall).c_str(), Mb(program.rssKb).c_str(),
                  limitRun.error.c_str());
    } else {
      std::printf("  %-36s %10s %10s  limit %s %s: %s\n", s.op.c_str(), Time(program.wall).c_str(),
                  Mb(program.rssKb).c_str(), Time(limitRun.wall).c_str(), Mb(limitRun.rssKb).c_str(),
                  Ratio(program.wall / limitRun.wall).c_str());
    }
    std::fflush(stdout);
  }

  static std::string RatioCell(const Series& s) {
    const std::vector<double> r = s.Ratios();
    if (r.empty()) return "-";
    const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
    return Ratio(Median(r)) + " (" + Fixed(*lo, 2) + "-" + Fixed(*hi, 2) + ")";
  }

  std::string Report() const {
    std::ostringstream o;
    o << "# Kestrovan Plus benchmark: glpost, LEDREG, LEDYTD, LEDEXP\n\n";
    o << accounts << " accounts, 12 monthly periods of fiscal year 2025; the given number of transaction "
      << "lines spread evenly over the months (plus opening balances dated 2024-12-31). Every time is a whole "
      << "process, from its start to its end, with what it wrote synced to the disk; the median of " << repeat
      << " rounds. In each round the program and its limit program (the least work of the same job on the same "
      << "files, bench/limit.c) run back to back, and the ratio is program time / limit time within the round: "
      << "median (lowest-highest). Peak RSS is ru_maxrss of the process, the highest of the rounds; CPU is user + "
         "system time, the median (the rest of a process's time is mostly waiting for the disk).\n\n";
    o << "Machine: " << machine_ << ". Peers: " << peerVersions_ << ".\n\n";
    o << "| lines | operation | time | peak RSS | limit | limit RSS | ratio to the limit | notes |\n"
         "|---:|---|---:|---:|---:|---:|---:|---|\n";
    for (const SizeResult& r : results_) {
      const std::string n = Lines(r.lines);
      auto setup = [&](const char* name, const Sample& s, const std::string& detail) {
        o << "| " << n << " | " << name << " | " << (s.ok ? Time(s.wall) : "-") << " | "
          << (s.ok ? Mb(s.rssKb) : "-") << " | | | | " << (s.ok ? detail : "FAILED: " + s.error) << " |\n";
      };
      setup("generate journal (setup)", r.generate, r.generateDetail);
      if (r.generate.ok) setup("posting for the data (library, setup)", r.post, r.postDetail);
      for (const Series& s : r.series) {
        if (!s.ok()) {
          o << "| " << n << " | " << OpName(s.op) << " | - | - | | | | FAILED: " << s.Error() << " |\n";
          continue;
        }
        std::string notes = s.detail;
        if (s.op != "glpost") {
          std::vector<double> option;
          for (const Sample& p : s.program) option.push_back(p.optionSeconds);
          notes = "option " + Time(Median(option)) + (notes.empty() ? "" : ", ") + notes;
        }
        if (s.limitOk()) {
          notes += "; CPU " + Time(Median(Series::Cpus(s.program))) + ", limit " + Time(Median(Series::Cpus(s.limit)));
        }
        if (!s.check.empty()) notes += "; " + s.check;
        o << "| " << n << " | " << OpName(s.op) << " | " << Time(s.Time()) << " | " << Mb(s.Rss()) << " | "
          << (s.limitOk() ? Time(s.LimitTime()) : "-") << " | " << (s.limitOk() ? Mb(s.LimitRss()) : "-") << " | "
          << RatioCell(s) << " | " << notes << " |\n";
      }
    }

    o << "\nLimit programs: ";
    for (const std::string& op : ops) o << OpName(op) << ": " << LimitName(op) << "; ";
    o << "each writes its text through one buffer and syncs it.\n";

    o << "\n## Audit trail against the peers' registers\n\n";
    o << "Like for like, two ways: the audit trail of all 12 periods against one `reg` of the whole journal; "
         "the audit trail of period 12/25 against `reg -p 2025-12` (the peers still read the whole journal). "
         "Whole processes, output to a file (ours) or /dev/null (theirs); the ratio is peer / audit trail of the "
         "same round.\n\n";
    o << "| lines | peer | time | peak RSS | audit trail, same round | ratio | notes |\n"
         "|---:|---|---:|---:|---:|---:|---|\n";
    for (const SizeResult& r : results_) {
      for (const PeerRun& p : r.peers) {
        o << "| " << Lines(r.lines) << " | `" << p.name << " reg" << (p.period ? " -p 2025-12`" : "` (whole year)")
          << " | " << (p.ok ? (p.extrapolated ? "~" : "") + Time(p.seconds) : "-") << " | "
          << (p.ran && !p.extrapolated ? Mb(p.maxRssKb) : "-") << " | " << (p.ours > 0 ? Time(p.ours) : "-")
          << " | " << (p.ok && p.ours > 0 ? (p.extrapolated ? "~" : "") + Fixed(p.seconds / p.ours, 0) + "x" : "-")
          << " | " << p.note << " |\n";
      }
    }
    o << "\n\"~\": extrapolated linearly in the number of lines from the largest size the peer finished.\n";
    o << Targets();
    return o.str();
  }

  const SizeResult* Size(long lines) const {
    for (const SizeResult& r : results_) {
      if (r.lines == lines) return &r;
    }
    return nullptr;
  }

  static std::string Verdict(bool met) { return met ? "MET" : "MISSED"; }

  // The three targets, judged on the sizes of this run.
  std::string Targets() const {
    std::ostringstream o;
    o << "\n## Targets\n\n";
    o << "Bounded memory, peak RSS at 10M lines:\n\n";
    if (const SizeResult* big = Size(10000000)) {
      const std::pair<const char*, long> bounds[] = {{"glpost", 300}, {"ytd-build", 200}, {"ytd-print", 100},
                                                     {"audit", 100},  {"audit-year", 100}, {"check", 100}};
      for (const auto& [op, mb] : bounds) {
        const Series* s = big->Find(op);
        if (s == nullptr) continue;
        if (!s->ok()) {
          o << "- " << OpName(op) << " under " << mb << " MB: not measured (" << s->Error() << ") -> MISSED\n";
          continue;
        }
        o << "- " << OpName(op) << " under " << mb << " MB: " << Mb(s->Rss()) << " -> "
          << Verdict(s->Rss() < mb * 1024) << "\n";
      }
    } else {
      o << "- no 10M-line run in this set of sizes (`bench/run.sh --size 10M`)\n";
    }
    // Growth between the two largest sizes: near 0 for a bounded path.
    if (results_.size() >= 2) {
      const SizeResult& a = results_[results_.size() - 2];
      const SizeResult& b = results_.back();
      o << "\nPeak memory for each further line, " << Lines(a.lines) << " to " << Lines(b.lines) << ": ";
      std::string list;
      for (const char* op : {"glpost", "audit", "audit-year", "check", "ytd-build", "ytd-print"}) {
        const Series* sa = a.Find(op);
        const Series* sb = b.Find(op);
        if (sa == nullptr || sb == nullptr || !sa->ok() || !sb->ok()) continue;
        const double perLine = static_cast<double>(sb->Rss() - sa->Rss()) * 1024.0 /
                               static_cast<double>(b.lines - a.lines);
        list += (list.empty() ? "" : ", ") + OpName(op) + " " + Fixed(perLine, 0) + " bytes";
      }
      o << (list.empty() ? "not measured" : list) << ".\n";
    }

    o << "\nLinear time: the time for ten times the lines (median process times; 10.0 is linear, above 12 "
         "counts as superlinear):\n\n";
    for (const std::string& op : ops) {
      std::string factors;
      bool linear = true;
      int pairs = 0;
      for (std::size_t i = 0; i + 1 < results_.size(); ++i) {
        const SizeResult& a = results_[i];
        const SizeResult& b = results_[i + 1];
        if (b.lines != a.lines * 10) continue;
        const Series* sa = a.Find(op);
        const Series* sb = b.Find(op);
        if (sa == nullptr || sb == nullptr || !sa->ok() || !sb->ok() || sa->Time() <= 0) continue;
        const double f = sb->Time() / sa->Time();
        factors += (factors.empty() ? "" : ", ") + Lines(a.lines) + " to " + Lines(b.lines) + " " + Fixed(f, 1);
        if (f > 12) linear = false;
        ++pairs;
      }
      if (op == "noop" || op == "audit" || op == "audit-kv" || op == "check" || op == "export") {
        if (pairs > 0) o << "- " << OpName(op) << ": " << factors << "\n";
        continue;
      }
      if (pairs == 0) continue;
      o << "- " << OpName(op) << ": " << factors << " -> " << Verdict(linear) << "\n";
    }

    o << "\nClose to the disk at 1M lines, the median per-round ratio to the limit:\n\n";
    if (const SizeResult* mid = Size(1000000)) {
      const std::pair<const char*, double> bounds[] = {
          {"audit-year", 3}, {"ytd-build", 3}, {"ytd-print", 3}, {"glpost", 5}};
      for (const auto& [op, most] : bounds) {
        const Series* s = mid->Find(op);
        if (s == nullptr) continue;
        const std::vector<double> r = s->Ratios();
        if (r.empty()) {
          o << "- " << OpName(op) << " within " << most << "x: not measured (" << s->Error() << ") -> MISSED\n";
          continue;
        }
        o << "- " << OpName(op) << " within " << Fixed(most, 0) << "x of the limit: " << RatioCell(*s) << " ("
          << Time(s->Time()) << " against " << Time(s->LimitTime()) << ") -> " << Verdict(Median(r) <= most)
          << "\n";
      }
    } else {
      o << "- no 1M-line run in this set of sizes\n";
    }
    return o.str();
  }

  void Write() const {
    std::ofstream f(work / "results.md");
    f << Report();
  }

  // CPU model and count, and the memory, for the report.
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
    std::ifstream m("/proc/meminfo");
    std::string key, unit;
    long total = 0;
    m >> key >> total >> unit;
    return (model.empty() ? "unknown CPU" : model) + ", " + std::to_string(cpus) + " CPUs, " + Mb(total) +
           " of memory";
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
  std::vector<std::pair<long, PeerRun>> probes_;  // peer runs on probe journals, by their lines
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
          "usage: kp_bench [--sizes 10k,100k,1M | --size 10M] [--work DIR] [--accounts 5000] [--repeat 3]\n"
          "                [--ops noop,glpost,audit,audit-kv,audit-year,check,ytd-build,ytd-print,export]\n"
          "                [--peer-timeout 600] [--peers ledger,hledger|none] [--peer-period yes|no]\n"
          "                [--peer-rounds 1] [--compare WORKDIR] [--keep-reports]");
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
  if (args.count("--compare") != 0) bench.earlier = fs::absolute(args["--compare"]);
  if (args.count("--accounts") != 0) bench.accounts = std::atoi(args["--accounts"].c_str());
  if (args.count("--repeat") != 0) bench.repeat = std::max(1, std::atoi(args["--repeat"].c_str()));
  if (args.count("--peer-timeout") != 0) bench.peerTimeout = std::atof(args["--peer-timeout"].c_str());
  if (args.count("--peer-period") != 0) bench.peerPeriod = args["--peer-period"] != "no";
  if (args.count("--peer-rounds") != 0) bench.peerRounds = std::atoi(args["--peer-rounds"].c_str());
  if (args.count("--peers") != 0) {
    bench.peers.clear();
    for (const std::string& item : SplitList(args["--peers"])) {
      if (item != "none") bench.peers.push_back(item);
    }
  }
  if (args.count("--ops") != 0) {
    std::vector<std::string> wanted = SplitList(args["--ops"]);
    // The print reads what the build writes.
    if (std::find(wanted.begin(), wanted.end(), "ytd-print") != wanted.end()) wanted.push_back("ytd-build");
    const std::set<std::string> known(AllOps().begin(), AllOps().end());
    for (const std::string& op : wanted) {
      if (known.count(op) == 0) {
        std::fprintf(stderr, "kp_bench: unknown operation %s\n", op.c_str());
        return 2;
      }
    }
    bench.ops.clear();
    // In the run order, whatever the order given.
    for (const std::string& op : AllOps()) {
      if (std::find(wanted.begin(), wanted.end(), op) != wanted.end()) bench.ops.push_back(op);
    }
  }
  std::string sizeText = "10000,100000,1000000";
  if (args.count("--sizes") != 0) sizeText = args["--sizes"];
  if (args.count("--size") != 0) sizeText = args["--size"];
  const std::vector<long> sizes = ParseSizes(sizeText);
  if (sizes.empty()) {
    std::fprintf(stderr, "kp_bench: no sizes\n");
    return 2;
  }
  return bench.Main(sizes);
}
