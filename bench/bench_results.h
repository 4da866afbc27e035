// What the benchmark measures: runs of processes, an operation and its
// limit round by round, the peers' runs, and all of one size.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_figures.h"

namespace kp::bench {

// One run of one process.
struct Sample {
  bool ok = false;
  std::string error;
  double wall = 0;           // start of the process to its end
  double optionSeconds = 0;  // the option's own time inside it (programs)
  double cpu = 0;            // user + system
  long rssKb = 0;
  std::map<std::string, std::string> kv;
};

// A program operation and its limit, round by round.
struct Series {
  std::string op;
  std::vector<Sample> program;  // one a round (a failed round ends the series)
  std::vector<Sample> limit;
  std::string detail;  // what the program wrote, from the first round
  std::string limitDetail;
  std::string check;   // the outputs compared, when they are
  std::string digest;  // of the program's outputs in the first round

  bool ok() const {
    return !program.empty() &&
           std::all_of(program.begin(), program.end(), [](const Sample& s) { return s.ok; });
  }
  bool limitOk() const {
    return !limit.empty() &&
           std::all_of(limit.begin(), limit.end(), [](const Sample& s) { return s.ok; });
  }
  std::string Error() const {
    for (const Sample& s : program) {
      if (!s.ok) return s.error;
    }
    return program.empty() ? "not run" : "";
  }
  static std::vector<double> Walls(const std::vector<Sample>& v) {
    std::vector<double> w;
    w.reserve(v.size());
    for (const Sample& s : v) w.push_back(s.wall);
    return w;
  }
  static std::vector<double> Cpus(const std::vector<Sample>& v) {
    std::vector<double> c;
    c.reserve(v.size());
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
      if (program[i].ok && limit[i].ok && limit[i].wall > 0)
        r.push_back(program[i].wall / limit[i].wall);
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

// The twelve periods of the benchmark's fiscal year: "0125" to "1225".
std::vector<std::string> YearPeriods();
// Every operation the benchmark can time, in the order it runs them.
const std::vector<std::string>& AllOps();
// What an operation is, and what its limit program does, for the report.
std::string OpName(const std::string& op);
std::string LimitName(const std::string& op);

}  // namespace kp::bench
