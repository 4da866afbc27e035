/*
 * Times the registers of ledger and hledger on the benchmark's journal and sets each beside our
 * audit trail. Peer decides whether a run is worth starting: it asks Finished for an earlier run,
 * scales that run's memory and time to the new size, then runs the peer, skips it or has
 * Extrapolate estimate it. The results of other sizes and probes_ are the shared history, so
 * smaller sizes have to come first for the estimates to work.
 */
#include <cstdio>

#include "bench/bench.h"

namespace kp::bench {

void Bench::RunPeers(SizeResult& result, const fs::path& journal, long n) {
  for (const bool period : {false, true}) {
    if (period && !peerPeriod) continue;
    const Series* ours = result.Find(period ? "audit" : "audit-year");
    for (const std::string& name : peers) {
      const std::string label = name + (period ? " reg -p 2025-12" : " reg");
      std::printf("  %s ...\n", label.c_str());
      std::fflush(stdout);
      PeerRun p = Peer(name, period, journal, n);
      // Only a good last round sets p.ours; Report shows a ratio only where it is above 0.
      if (ours != nullptr && !ours->program.empty() && ours->program.back().ok)
        p.ours = ours->program.back().wall;
      std::printf("  %-36s %10s %10s  %s\n", label.c_str(), p.ok ? Time(p.seconds).c_str() : "-",
                  p.ran ? Mb(p.maxRssKb).c_str() : "-", p.note.c_str());
      result.peers.push_back(p);
    }
  }
}

// `lines` goes in as the lowest size to accept and comes out as the size found, so callers set it
// to 0 first. Null when nothing matches. The pointer leads into results_ or probes_ and may not be
// kept once they grow.
const PeerRun* Bench::Finished(const std::string& name, bool period, long* lines) const {
  const PeerRun* from = nullptr;
  auto consider = [&](const PeerRun& q, long n) {
    // Estimates are left out, so no estimate rests on another.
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

PeerRun Bench::RunPeer(const std::string& name, bool period, const fs::path& journal) {
  PeerRun p;
  p.name = name;
  p.period = period;
  std::vector<std::string> argv = {"/usr/bin/" + name};
  // Keeps the user's ledger settings from the init file and the environment out of the timing.
  if (name == "ledger") argv.emplace_back("--args-only");
  argv.insert(argv.end(), {"-f", journal.string(), "reg"});
  if (period) argv.insert(argv.end(), {"-p", "2025-12"});
  const ChildResult r =
      RunChild(argv, ChildOptions{"/dev/null", work / (name + ".stderr"), peerTimeout});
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

PeerRun Bench::Peer(const std::string& name, bool period, const fs::path& journal, long lines) {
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
    const fs::path probe =
        journal.parent_path() / ("probe-" + std::to_string(probeLines) + ".journal");
    const Sample g = Child({gen.string(), "journal", "--lines", std::to_string(probeLines),
                            "--accounts", std::to_string(accounts), "--out", probe.string()});
    if (g.ok) {
      PeerRun q = RunPeer(name, period, probe);
      std::printf("  %-36s %10s %10s  on a probe journal of %s lines\n", name.c_str(),
                  q.ok ? Time(q.seconds).c_str() : "-", Mb(q.maxRssKb).c_str(),
                  Lines(probeLines).c_str());
      if (q.ok) probes_.emplace_back(probeLines, q);
    }
    fs::remove(probe);
    // The probe may have added to probes_, which can move its elements, so `from` is looked up
    // afresh, starting from 0 again.
    fromLines = 0;
    from = Finished(name, period, &fromLines);
  }
  if (from != nullptr && fromLines < lines) {
    // From 1M to 10M lines the scale is 10: a peer that took 500 MB and 70 s is expected to need
    // 5000 MB and 700 s, and with a 600 s limit it is estimated instead of run.
    const double scale = static_cast<double>(lines) / static_cast<double>(fromLines);
    // Memory grows with the journal: a run that would need more than the
    // machine has is not started.
    const double needKb = static_cast<double>(from->maxRssKb) * scale;
    const long availableKb = AvailableMemoryKb();
    if (needKb > static_cast<double>(availableKb)) {
      p.note = "skipped: would need about " + Mb(static_cast<long>(needKb)) + " (linear from " +
               Mb(from->maxRssKb) + " at " + Lines(fromLines) + " lines), more than the " +
               Mb(availableKb) + " of memory this machine has free";
      return p;
    }
    if (from->seconds * scale > peerTimeout) {
      return Extrapolate(p, lines,
                         "not run: estimated to exceed the " + Fixed(peerTimeout, 0) + " s limit");
    }
  }
  p = RunPeer(name, period, journal);
  // The test relies on the wording RunPeer gives a timeout. Any other failure is returned as it
  // is, without an estimate.
  if (!p.ok && p.note.starts_with("stopped")) return Extrapolate(p, lines, p.note);
  return p;
}

// Works on its own copy of p, so the peak memory of a stopped run stays in the result. 40 s at 1M
// lines gives 400 s at 10M.
PeerRun Bench::Extrapolate(PeerRun p, long lines, const std::string& why) {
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

std::string Bench::PeerVersions() const {
  std::string all;
  for (const std::string& name : peers) {
    const ChildResult r =
        RunChild({"/usr/bin/" + name, "--version"}, ChildOptions{{}, "/dev/null", 30});
    std::string first = r.output.substr(0, r.output.find('\n'));
    if (!r.ok() || first.empty()) first = name + " (version unknown)";
    all += (all.empty() ? "" : "; ") + first;
  }
  return all.empty() ? "none" : all;
}

}  // namespace kp::bench
