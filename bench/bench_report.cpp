/*
 * Prints a line for each measurement on the terminal and builds the Markdown report kept in
 * results.md. Show and ShowSetup take single samples, while Report works on results_ and gives
 * medians over the rounds. Report ends with Targets, which joins three judgements. MemoryTarget
 * and DiskTarget look up one fixed size through Size and say so when it was not run. MemoryTarget
 * and LinearTarget also compare neighbouring entries of results_, so these have to stand in
 * ascending order of lines.
 */
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "bench/bench.h"

namespace kp::bench {

namespace {

std::string Verdict(bool met) { return met ? "MET" : "MISSED"; }

}  // namespace

void Bench::ShowSetup(const char* name, const Sample& s, const std::string& detail) {
  if (s.ok) {
    std::printf("  %-36s %10s %10s  %s\n", name, Time(s.wall).c_str(), Mb(s.rssKb).c_str(),
                detail.c_str());
  } else {
    std::printf("  %-36s FAILED: %s\n", name, s.error.c_str());
  }
  // stdout is buffered when it goes to a pipe or a file; flushing shows the line before the next
  // long run starts.
  std::fflush(stdout);
}

// A failed limit run still shows the program's figures, with the limit's error in place of the
// comparison; a failed program shows only its error. The ratio is this round's alone.
void Bench::Show(const Series& s, const Sample& program, const Sample& limitRun) {
  if (!program.ok) {
    std::printf("  %-36s FAILED: %s\n", s.op.c_str(), program.error.c_str());
  } else if (!limitRun.ok) {
    std::printf("  %-36s %10s %10s  %s\n", s.op.c_str(), Time(program.wall).c_str(),
                Mb(program.rssKb).c_str(), limitRun.error.c_str());
  } else {
    std::printf("  %-36s %10s %10s  limit %s %s: %s\n", s.op.c_str(), Time(program.wall).c_str(),
                Mb(program.rssKb).c_str(), Time(limitRun.wall).c_str(), Mb(limitRun.rssKb).c_str(),
                Ratio(program.wall / limitRun.wall).c_str());
  }
  std::fflush(stdout);
}

// Ratios of 2.0, 2.2 and 2.6 give "2.20x (2.00-2.60)"; with none to show, a dash.
std::string Bench::RatioCell(const Series& s) {
  const std::vector<double> r = s.Ratios();
  if (r.empty()) return "-";
  const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
  return Ratio(Median(r)) + " (" + Fixed(*lo, 2) + "-" + Fixed(*hi, 2) + ")";
}

// Changes no member and builds the text anew on each call, so it can be called at any point and
// covers what results_ holds by then.
std::string Bench::Report() const {
  std::ostringstream o;
  o << "# Kestrovan Plus benchmark: glpost, LEDREG, LEDYTD, LEDEXP\n\n";
  o << accounts
    << " accounts, 12 monthly periods of fiscal year 2025; the given number of transaction "
    << "lines spread evenly over the months (plus opening balances dated 2024-12-31). Every time is a whole "
    << "process, from its start to its end, with what it wrote synced to the disk; the median of "
    << repeat
    << " rounds. In each round the program and its limit program (the least work of the same job on the same "
    << "files, bench/limit.c) run back to back, and the ratio is program time / limit time within the round: "
    << "median (lowest-highest). Peak RSS is ru_maxrss of the process, the highest of the rounds; CPU is user + "
       "system time, the median (the rest of a process's time is mostly waiting for the disk).\n\n";
  o << "Machine: " << machine_ << ". Peers: " << peerVersions_ << ".\n\n";
  o << "| lines | operation | time | peak RSS | limit | limit RSS | ratio to the limit | notes |\n"
       "|---:|---|---:|---:|---:|---:|---:|---|\n";
  for (const SizeResult& r : results_) {
    const std::string n = Lines(r.lines);
    // Setup steps have no limit program, so the cells for the limit, its memory and the ratio stay
    // empty; the row must still have eight cells to fit the header.
    auto setup = [&](const char* name, const Sample& s, const std::string& detail) {
      o << "| " << n << " | " << name << " | " << (s.ok ? Time(s.wall) : "-") << " | "
        << (s.ok ? Mb(s.rssKb) : "-") << " | | | | " << (s.ok ? detail : "FAILED: " + s.error)
        << " |\n";
    };
    setup("generate journal (setup)", r.generate, r.generateDetail);
    if (r.generate.ok) setup("posting for the data (library, setup)", r.post, r.postDetail);
    for (const Series& s : r.series) {
      if (!s.ok()) {
        o << "| " << n << " | " << OpName(s.op) << " | - | - | | | | FAILED: " << s.Error()
          << " |\n";
        continue;
      }
      std::string notes = s.detail;
      // glpost gets no option time; for the others the median of optionSeconds over the rounds
      // comes first in the notes.
      if (s.op != "glpost") {
        std::vector<double> option;
        for (const Sample& p : s.program) option.push_back(p.optionSeconds);
        notes = "option " + Time(Median(option)) + (notes.empty() ? "" : ", ") + notes;
      }
      if (s.limitOk()) {
        notes += "; CPU " + Time(Median(Series::Cpus(s.program))) + ", limit " +
                 Time(Median(Series::Cpus(s.limit)));
      }
      if (!s.check.empty()) notes += "; " + s.check;
      o << "| " << n << " | " << OpName(s.op) << " | " << Time(s.Time()) << " | " << Mb(s.Rss())
        << " | " << (s.limitOk() ? Time(s.LimitTime()) : "-") << " | "
        << (s.limitOk() ? Mb(s.LimitRss()) : "-") << " | " << RatioCell(s) << " | " << notes
        << " |\n";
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
      o << "| " << Lines(r.lines) << " | `" << p.name << " reg"
        << (p.period ? " -p 2025-12`" : "` (whole year)") << " | "
        << (p.ok ? (p.extrapolated ? "~" : "") + Time(p.seconds) : "-") << " | "
        << (p.ran && !p.extrapolated ? Mb(p.maxRssKb) : "-") << " | "
        << (p.ours > 0 ? Time(p.ours) : "-") << " | "
        << (p.ok && p.ours > 0 ? (p.extrapolated ? "~" : "") + Fixed(p.seconds / p.ours, 0) + "x"
                               : "-")
        << " | " << p.note << " |\n";
    }
  }
  o << "\n\"~\": extrapolated linearly in the number of lines from the largest size the peer finished.\n";
  o << Targets();
  return o.str();
}

// Matches the number of lines exactly; null when that size is not in results_. The pointer holds
// only while results_ is not changed.
const SizeResult* Bench::Size(long lines) const {
  for (const SizeResult& r : results_) {
    if (r.lines == lines) return &r;
  }
  return nullptr;
}

std::string Bench::Targets() const {
  return "\n## Targets\n\n" + MemoryTarget() + LinearTarget() + DiskTarget();
}

std::string Bench::MemoryTarget() const {
  std::ostringstream o;
  o << "Bounded memory, peak RSS at 10M lines:\n\n";
  if (const SizeResult* big = Size(10000000)) {
    const std::pair<const char*, long> bounds[] = {{"glpost", 300},     {"ytd-build", 200},
                                                   {"ytd-print", 100},  {"audit", 100},
                                                   {"audit-year", 100}, {"check", 100}};
    for (const auto& [op, mb] : bounds) {
      const Series* s = big->Find(op);
      // An operation left out of the run is passed over in silence, but one that failed counts as
      // MISSED.
      if (s == nullptr) continue;
      if (!s->ok()) {
        o << "- " << OpName(op) << " under " << mb << " MB: not measured (" << s->Error()
          << ") -> MISSED\n";
        continue;
      }
      // Rss is in kB, so a bound of 300 MB is 307200; reaching the bound exactly is already
      // MISSED.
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
    o << "\nPeak memory for each further line, " << Lines(a.lines) << " to " << Lines(b.lines)
      << ": ";
    std::string list;
    for (const char* op : {"glpost", "audit", "audit-year", "check", "ytd-build", "ytd-print"}) {
      const Series* sa = a.Find(op);
      const Series* sb = b.Find(op);
      if (sa == nullptr || sb == nullptr || !sa->ok() || !sb->ok()) continue;
      // kB to bytes, over the added lines: 36000 kB more from 1M to 10M lines is 36864000 /
      // 9000000, about 4 bytes a line.
      const double perLine = static_cast<double>(sb->Rss() - sa->Rss()) * 1024.0 /
                             static_cast<double>(b.lines - a.lines);
      list += (list.empty() ? "" : ", ") + OpName(op) + " " + Fixed(perLine, 0) + " bytes";
    }
    o << (list.empty() ? "not measured" : list) << ".\n";
  }
  return o.str();
}

std::string Bench::LinearTarget() const {
  std::ostringstream o;
  o << "\nLinear time: the time for ten times the lines (median process times; 10.0 is linear, above 12 "
       "counts as superlinear):\n\n";
  for (const std::string& op : ops) {
    std::string factors;
    bool linear = true;
    int pairs = 0;
    for (std::size_t i = 0; i + 1 < results_.size(); ++i) {
      const SizeResult& a = results_[i];
      const SizeResult& b = results_[i + 1];
      // Only neighbours exactly ten times apart make a pair: 10k, 100k, 1M gives two, while 1M,
      // 5M, 10M gives none.
      if (b.lines != a.lines * 10) continue;
      const Series* sa = a.Find(op);
      const Series* sb = b.Find(op);
      if (sa == nullptr || sb == nullptr || !sa->ok() || !sb->ok() || sa->Time() <= 0) continue;
      const double f = sb->Time() / sa->Time();
      factors += (factors.empty() ? "" : ", ") + Lines(a.lines) + " to " + Lines(b.lines) + " " +
                 Fixed(f, 1);
      // One pair above 12 settles the verdict for the operation: 0.5 s to 5.5 s is 11.0 and
      // passes, 0.5 s to 6.5 s is 13.0 and does not.
      if (f > 12) linear = false;
      ++pairs;
    }
    // These get their factors without a verdict; glpost, audit-year, ytd-build and ytd-print, the
    // ones DiskTarget bounds, are judged.
    if (op == "noop" || op == "audit" || op == "audit-kv" || op == "check" || op == "export") {
      if (pairs > 0) o << "- " << OpName(op) << ": " << factors << "\n";
      continue;
    }
    if (pairs == 0) continue;
    o << "- " << OpName(op) << ": " << factors << " -> " << Verdict(linear) << "\n";
  }
  return o.str();
}

std::string Bench::DiskTarget() const {
  std::ostringstream o;
  o << "\nClose to the disk at 1M lines, the median per-round ratio to the limit:\n\n";
  if (const SizeResult* mid = Size(1000000)) {
    const std::pair<const char*, double> bounds[] = {
        {"audit-year", 3}, {"ytd-build", 3}, {"ytd-print", 3}, {"glpost", 5}};
    for (const auto& [op, most] : bounds) {
      const Series* s = mid->Find(op);
      if (s == nullptr) continue;
      const std::vector<double> r = s->Ratios();
      if (r.empty()) {
        o << "- " << OpName(op) << " within " << most << "x: not measured (" << s->Error()
          << ") -> MISSED\n";
        continue;
      }
      // The bound itself passes here, unlike in MemoryTarget. The verdict takes the unrounded
      // median, so 3.004 prints as "3.00x" and is still MISSED against 3.
      o << "- " << OpName(op) << " within " << Fixed(most, 0) << "x of the limit: " << RatioCell(*s)
        << " (" << Time(s->Time()) << " against " << Time(s->LimitTime()) << ") -> "
        << Verdict(Median(r) <= most) << "\n";
    }
  } else {
    o << "- no 1M-line run in this set of sizes\n";
  }
  return o.str();
}

// Opening the stream truncates the file, so a later call replaces the earlier report as a whole.
void Bench::Write() const {
  std::ofstream f(work / "results.md");
  f << Report();
}

// Called by the initializer of machine_, and static, so it depends on no other member. Without a
// "model name" line the result reads "unknown CPU" and 0 CPUs.
std::string Bench::Machine() {
  std::ifstream f("/proc/cpuinfo");
  std::string line, model;
  int cpus = 0;
  while (std::getline(f, line)) {
    // Linux on x86 writes this line once for each logical CPU, so the count is of hardware
    // threads, not cores. The + 2 below skips the colon and the space after it.
    if (line.rfind("model name", 0) == 0) {
      ++cpus;
      if (model.empty()) model = line.substr(line.find(':') + 2);
    }
  }
  std::ifstream m("/proc/meminfo");
  std::string key, unit;
  long total = 0;
  // MemTotal is the first line of /proc/meminfo, so a single read is enough; AvailableMemoryKb has
  // to search for its key.
  m >> key >> total >> unit;
  return (model.empty() ? "unknown CPU" : model) + ", " + std::to_string(cpus) + " CPUs, " +
         Mb(total) + " of memory";
}

}  // namespace kp::bench
