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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/ops.h"

using kp::bench::AllOps;
using kp::bench::Bench;
using kp::bench::ParseSizes;
using kp::bench::SplitList;
using kp::bench::YearPeriods;

namespace fs = std::filesystem;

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
  if (args.count("--peer-timeout") != 0)
    bench.peerTimeout = std::atof(args["--peer-timeout"].c_str());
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
    if (std::find(wanted.begin(), wanted.end(), "ytd-print") != wanted.end())
      wanted.emplace_back("ytd-build");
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
