/*
 * Holds the fixed tables of the benchmark: the period codes of the year, the operations in their
 * run order, and the wording for each operation and its limit program. The operation's code is the
 * key throughout, so a new one needs an entry in AllOps and in both name tables; without a name
 * the bare code is shown.
 */
#include <cstdio>

#include "bench/bench_results.h"

namespace kp::bench {

std::vector<std::string> YearPeriods() {
  std::vector<std::string> p;
  for (int m = 1; m <= 12; ++m) {
    char code[8];
    // Month first, then the year: March gives "0325".
    std::snprintf(code, sizeof code, "%02d25", m);
    p.emplace_back(code);
  }
  return p;
}

// Built once and handed out by reference: bench.cpp takes begin() from one call and end() from
// another, which works only on the same vector. ytd-build has to stand before ytd-print, which
// reads its files.
const std::vector<std::string>& AllOps() {
  static const std::vector<std::string> ops = {"noop",      "glpost",     "audit",
                                               "audit-kv",  "audit-year", "check",
                                               "ytd-build", "ytd-print",  "export"};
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

}  // namespace kp::bench
