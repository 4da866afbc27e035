/*
 * Takes each size through the whole benchmark: a journal is generated, posted into a data
 * directory, and then read by timed operations, each program run paired with a limit run. Every
 * such run is a child process whose key=value output and resource figures Child turns into a
 * Sample; samples gather in a Series, and these in a SizeResult. The steps are tied together by
 * the files under the work directory, so their order matters: posting needs the journal, and the
 * operations need the posted data. A failed run is kept as a sample and ends its own series, not
 * the benchmark.
 */
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "bench/bench.h"

namespace kp::bench {

// Returns 0 even when runs failed; a failure is recorded in its Sample, not in the exit status.
int Bench::Main(const std::vector<long>& sizes) {
  fs::create_directories(work);
  // Later paths are built on this one, so the children get absolute paths in their arguments.
  work = fs::absolute(work);
  peerVersions_ = PeerVersions();
  std::printf("kp_bench: %zu sizes, %d accounts, 12 months, %d rounds; work directory %s\n",
              sizes.size(), accounts, repeat, work.c_str());
  for (long n : sizes) {
    results_.push_back(RunSize(n));
    Write();  // after every size, so a long run leaves figures behind
  }
  const std::string text = Report();
  std::fputs(text.c_str(), stdout);
  std::printf("\nwritten to %s\n", (work / "results.md").c_str());
  return 0;
}

// A non-empty timeKey names the key in the child's output whose number becomes optionSeconds;
// otherwise that stays 0.
Sample Bench::Child(const std::vector<std::string>& argv, const std::string& timeKey) {
  Sample s;
  const ChildResult r = RunChild(argv, ChildOptions{{}, work / "stderr.log", 0});
  s.kv = KeyValues(r.output);
  s.ok = r.ok();
  s.wall = r.wallSeconds;
  s.cpu = r.userSeconds + r.systemSeconds;
  s.rssKb = r.maxRssKb;
  if (!timeKey.empty()) s.optionSeconds = Number(s.kv, timeKey);
  if (!s.ok) {
    // The child's own "error" value wins. Without one, the message is the way the process failed,
    // the log's path and up to 300 characters of the log, its lines joined by " | ".
    auto e = s.kv.find("error");
    s.error =
        e != s.kv.end() ? e->second : r.Failure() + " (see " + (work / "stderr.log").string() + ")";
    std::ifstream f(work / "stderr.log");
    std::string line, all;
    while (std::getline(f, line)) all += line + " | ";
    if (!all.empty() && e == s.kv.end()) s.error += ": " + all.substr(0, 300);
  }
  return s;
}

// For the year, CBM0125.GL2 to CBM1225.GL2 in period order; otherwise CBM1225.GL2 alone.
std::vector<std::string> Bench::Gl2Files(const fs::path& data, bool year) {
  std::vector<std::string> files;
  for (const std::string& p : year ? YearPeriods() : std::vector<std::string>{"1225"}) {
    files.push_back((data / ("CBM" + p + ".GL2")).string());
  }
  return files;
}

Sample Bench::RunProgram(const std::string& op, const fs::path& dir, const fs::path& journal,
                         std::string* digest) {
  Sample s;
  if (op == "glpost") {
    // The executable itself, into a directory of its own (removed after).
    const fs::path to = dir / "glpost-data";
    // Leftovers of an interrupted run would be listed by Outputs and end up in the digest.
    fs::remove_all(to);
    fs::create_directories(to);
    s = Child(
        {glpost.string(), journal.string(), "--to", to.string(), "--period", "1225", "--quiet"});
  } else {
    std::vector<std::string> argv = {self.string(), "--op", op, "--data", (dir / "data").string()};
    if (op != "noop") argv.insert(argv.end(), {"--out", (dir / "reports").string()});
    s = Child(argv, op == "noop" ? "run_s" : "op_s");
  }
  // Must come before glpost's directory is removed below. Operations without listed outputs, such
  // as noop and audit-kv, leave the digest untouched.
  const std::vector<fs::path> files = Outputs(op, dir);
  if (digest != nullptr && s.ok && !files.empty()) *digest = Digest(files);
  if (op == "glpost") fs::remove_all(dir / "glpost-data");
  return s;
}

// Writes under "limit", so the limit's files never replace the program's, even where both are
// called CBM.AA1.
Sample Bench::RunLimit(const std::string& op, const fs::path& dir, const fs::path& journal) {
  const fs::path data = dir / "data";
  const fs::path out = dir / "limit";
  fs::create_directories(out);
  std::vector<std::string> argv = {limit.string()};
  if (op == "noop") {
    argv.emplace_back("noop");
  } else if (op == "glpost") {
    argv.insert(argv.end(), {"journal", journal.string()});
  } else if (op == "audit" || op == "audit-kv" || op == "audit-year" || op == "check") {
    argv.emplace_back("gl2");
    if (op == "check") argv.emplace_back("--checks");
    argv.push_back((out / (op + ".txt")).string());
    for (const std::string& f : Gl2Files(data, op == "audit-year")) argv.push_back(f);
  } else if (op == "ytd-build") {
    argv.insert(argv.end(),
                {"ytd-build", (data / "CBM1225.GL1").string(), (data / "CBM0125.GL1").string(),
                 (out / "CBM.AA1").string(), (out / "CBM.AA2").string()});
    for (const std::string& f : Gl2Files(data, true)) argv.push_back(f);
  } else if (op == "ytd-print") {
    // Reads the files that the program's ytd-build left in the data directory, not the limit's
    // copies.
    argv.insert(argv.end(), {"ytd-print", (data / "CBM.AA1").string(), (data / "CBM.AA2").string(),
                             (out / "ytd-print.txt").string()});
  } else if (op == "export") {
    argv.insert(argv.end(),
                {"chart", (data / "CBM1225.GL1").string(), (out / "export.txt").string()});
  }
  return Child(argv);
}

std::vector<fs::path> Bench::Outputs(const std::string& op, const fs::path& dir) {
  const fs::path reports = dir / "reports";
  const fs::path data = dir / "data";
  std::vector<fs::path> files;
  if (op == "audit" || op == "audit-year" || op == "check" || op == "ytd-print") {
    files.push_back(reports / (op + ".txt"));
  } else if (op == "ytd-build") {
    files = {data / "CBM.AA1", data / "CBM.AA2"};
  } else if (op == "export") {
    files.push_back(data / "C1225BM.PRN");
  } else if (op == "glpost") {
    const fs::path to = dir / "glpost-data";
    if (fs::is_directory(to)) {
      for (const auto& e : fs::directory_iterator(to)) files.push_back(e.path());
      // The order of a directory listing is unspecified; sorting hands Digest the same sequence
      // each time.
      std::sort(files.begin(), files.end());
    }
  }
  return files;
}

// A file that cannot be opened counts as different. Giving both ends to std::equal makes a shorter
// file differ from a longer one that starts with the same bytes.
bool Bench::SameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  std::istreambuf_iterator<char> ia(fa), ib(fb), end;
  return std::equal(ia, end, ib, end);
}

std::string Bench::ProgramDetail(const std::string& op, const Sample& s) {
  if (op == "glpost") return "`glpost JOURNAL --to DIR --period 1225`";
  // Megabytes of 1,000,000 bytes: 12,340,000 gives "output 12.3 MB", and zero gives no detail.
  const double out = Number(s.kv, "output_bytes");
  return out > 0 ? "output " + Fixed(out / 1e6, 1) + " MB" : "";
}

SizeResult Bench::RunSize(long n) {
  SizeResult result;
  result.lines = n;
  const fs::path dir = work / std::to_string(n);
  fs::create_directories(dir / "data");
  // Charts and year-to-date files of an earlier run must not mix with the new ones.
  for (const auto& e : fs::directory_iterator(dir / "data")) fs::remove(e.path());
  const fs::path journal = dir / "client.journal";
  std::printf("\n== %s transaction lines ==\n", Lines(n).c_str());

  if (!MakeData(result, dir, journal)) return result;

  for (const std::string& op : ops) {
    // Without the executable the operation is left out, rather than shown as failed.
    if (op == "glpost" && (glpost.empty() || !fs::exists(glpost))) continue;
    result.series.push_back(Series{op, {}, {}, "", "", "", ""});
  }
  for (int round = 1; round <= repeat; ++round) {
    std::printf("  round %d of %d\n", round, repeat);
    // Each round passes through all the series, so a slow spell of the machine is spread over
    // operations instead of hitting every sample of one.
    for (Series& s : result.series) RunRound(s, result, round, dir, journal);
    if (round <= peerRounds) RunPeers(result, journal, n);
  }
  // The digests are already held in the series, so the comparison below does not need these files.
  if (!keepReports) {
    fs::remove_all(dir / "reports");
    fs::remove_all(dir / "limit");
  }
  CompareDigests(result, dir, n);
  return result;
}

// Two children in sequence, the second reading the journal the first wrote. The details are filled
// in before the check, so a failed step is still shown.
bool Bench::MakeData(SizeResult& result, const fs::path& dir, const fs::path& journal) {
  result.generate = Child({gen.string(), "journal", "--lines", std::to_string(result.lines),
                           "--accounts", std::to_string(accounts), "--out", journal.string()});
  result.generateDetail =
      Fixed(Number(result.generate.kv, "bytes") / 1e6, 1) + " MB, " +
      std::to_string(static_cast<long>(Number(result.generate.kv, "transactions"))) +
      " transactions";
  ShowSetup("generate journal", result.generate, result.generateDetail);
  if (!result.generate.ok) return false;

  result.post = Child({gen.string(), "post", "--journal", journal.string(), "--period", "1225",
                       "--dir", (dir / "data").string()},
                      "total_s");
  const auto& kv = result.post.kv;
  result.postDetail = "parse " + Time(Number(kv, "parse_s")) + ", post " +
                      Time(Number(kv, "post_s")) + ", write " + Time(Number(kv, "write_s")) + "; " +
                      std::to_string(static_cast<long>(Number(kv, "posted_lines"))) +
                      " lines posted";
  ShowSetup("posting (library)", result.post, result.postDetail);
  if (!result.post.ok) return false;
  return true;
}

void Bench::RunRound(Series& s, const SizeResult& result, int round, const fs::path& dir,
                     const fs::path& journal) {
  // Only the last program sample can therefore be a failed one. A failed limit does not stop the
  // series.
  if (!s.program.empty() && !s.program.back().ok) return;  // failed before
  if (s.op == "ytd-print") {
    const Series* build = result.Find("ytd-build");
    // ok() is false for a series with no samples yet, so ytd-build has to stand before ytd-print
    // in the list of operations.
    if (build != nullptr && !build->ok()) {
      Sample skipped;
      skipped.error = "not run: no Y-T-D files (the build failed)";
      // No limit sample goes with this one; Ratios stops at the shorter of the two lists.
      s.program.push_back(skipped);
      return;
    }
  }
  // The program and its limit back to back, in turns which goes first.
  Sample program, limitRun;
  std::string* digest = round == 1 ? &s.digest : nullptr;
  // Whichever runs second may find its input already in the system's file cache, so the advantage
  // has to change sides.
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
    // Compared only when both succeeded, since a failed run may leave its files missing or
    // incomplete.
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

void Bench::CompareDigests(SizeResult& result, const fs::path& dir, long n) {
  {
    // One line an operation, its name and digest, in the place where a later run looks when this
    // work directory is its earlier one.
    std::ofstream out(dir / "digests.txt");
    for (const Series& s : result.series) {
      if (!s.digest.empty()) out << s.op << ' ' << s.digest << '\n';
    }
  }
  if (!earlier.empty()) {
    const std::map<std::string, std::string> before =
        ReadDigests(earlier / std::to_string(n) / "digests.txt");
    for (Series& s : result.series) {
      auto it = before.find(s.op);
      if (s.digest.empty() || it == before.end()) continue;
      const std::string verdict = it->second == s.digest ? "output the same as the earlier run's"
                                                         : "output DIFFERS from the earlier run's";
      // Added after any verdict already there, as ytd-build has from its byte comparison.
      s.check += (s.check.empty() ? "" : "; ") + verdict;
      std::printf("  %-36s %s\n", s.op.c_str(), verdict.c_str());
    }
  }
}

}  // namespace kp::bench
