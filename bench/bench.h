// The benchmark runner: for each size the client data, then the rounds of
// every operation and its limit, the peers, and the report of it all.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_results.h"
#include "bench/process.h"

namespace kp::bench {

namespace fs = std::filesystem;

class Bench {
 public:
  fs::path self = SelfPath();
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

  // Runs every size and writes the report; the exit status.
  int Main(const std::vector<long>& sizes);

 private:
  // Running the processes (bench_run.cpp).
  Sample Child(const std::vector<std::string>& argv, const std::string& timeKey = "");
  static std::vector<std::string> Gl2Files(const fs::path& data, bool year);
  // Runs it; `digest`, when given, gets the digest of what it wrote.
  Sample RunProgram(const std::string& op, const fs::path& dir, const fs::path& journal,
                    std::string* digest);
  Sample RunLimit(const std::string& op, const fs::path& dir, const fs::path& journal);
  // The files an operation writes: its reports or data files. The KV
  // service's report is left out: its page headings carry the day's date.
  static std::vector<fs::path> Outputs(const std::string& op, const fs::path& dir);
  static bool SameBytes(const fs::path& a, const fs::path& b);
  // What the program wrote, from its first round.
  static std::string ProgramDetail(const std::string& op, const Sample& s);
  SizeResult RunSize(long n);
  // The client data of a size: the journal generated, then posted as glpost
  // posts it. False when either fails.
  bool MakeData(SizeResult& result, const fs::path& dir, const fs::path& journal);
  // One round of an operation: the program and its limit back to back.
  void RunRound(Series& s, const SizeResult& result, int round, const fs::path& dir,
                const fs::path& journal);
  // The outputs' digests, and how they compare with an earlier run's.
  void CompareDigests(SizeResult& result, const fs::path& dir, long n);

  // The peers' registers (bench_peers.cpp).
  void RunPeers(SizeResult& result, const fs::path& journal, long n);
  // The largest finished run of a peer, at a size of this run or on a probe.
  const PeerRun* Finished(const std::string& name, bool period, long* lines) const;
  PeerRun RunPeer(const std::string& name, bool period, const fs::path& journal);
  PeerRun Peer(const std::string& name, bool period, const fs::path& journal, long lines);
  // Linear in the lines from the largest size the peer finished.
  PeerRun Extrapolate(PeerRun p, long lines, const std::string& why);
  std::string PeerVersions() const;

  // The figures on the terminal and in results.md (bench_report.cpp).
  void ShowSetup(const char* name, const Sample& s, const std::string& detail);
  void Show(const Series& s, const Sample& program, const Sample& limitRun);
  static std::string RatioCell(const Series& s);
  std::string Report() const;
  const SizeResult* Size(long lines) const;
  // The three targets, judged on the sizes of this run.
  std::string Targets() const;
  // Bounded memory: peak RSS at 10M lines, and its growth for each further line.
  std::string MemoryTarget() const;
  // Linear time: ten times the lines in about ten times the time.
  std::string LinearTarget() const;
  // Close to the disk: the ratio to the limit at 1M lines.
  std::string DiskTarget() const;
  void Write() const;
  // CPU model and count, and the memory, for the report.
  static std::string Machine();

  std::vector<SizeResult> results_;
  std::vector<std::pair<long, PeerRun>> probes_;  // peer runs on probe journals, by their lines
  std::string machine_ = Machine();
  std::string peerVersions_;
};

}  // namespace kp::bench
