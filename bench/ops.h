// The operations kp_bench measures, each run in a child process of its own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kp::bench {

struct OpRequest {
  std::string op;
  std::filesystem::path dataDir;  // the client's ledger files (drive A:)
  std::filesystem::path outDir;   // report files; empty: reports are not kept
  std::string client = "BM";
  std::string period = "1225";           // MMYY of the current period
  std::vector<std::string> yearPeriods;  // audit-year: every period of the year
};

// Runs one of: noop (start-up and leave: the baseline), audit (audit trail
// of the current period), audit-kv (the same through the KV service),
// audit-year (the audit trail of every period), check (check register),
// ytd-build, ytd-print, export. Prints "key=value" lines (op_s, run_s,
// output_bytes, ...) on stdout. Returns the exit code: 0 done, 3 the program failed or the
// script did not fit (an "error=" line says why).
int RunOp(const OpRequest& request);

}  // namespace kp::bench
