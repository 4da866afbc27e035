// Gathering the fiscal year so far into the year-to-date index and line
// files, in memory: the index from the current chart, the beginning-of-year
// balances from the first month's chart, then every transaction line of each
// month chained to its account (or to the catch-all record). Linear in the
// number of lines; the files are written whole afterwards.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ledger/chart.h"
#include "ledger/transactions.h"
#include "ledger/ytd.h"

namespace kp {

// Told about every block and entry while a month is read (the progress
// display).
class YtdBuildProgress {
 public:
  virtual ~YtdBuildProgress() = default;
  virtual void Block(long /*block*/, long /*blockCount*/) {}
  virtual void Entry(int /*numberInBlock*/) {}
};

class YtdBuilder {
 public:
  // One index record per account of the current chart, in its order, then
  // the catch-all record.
  explicit YtdBuilder(std::span<const ChartAccount> currentChart);

  // Beginning-of-year balance = current balance minus period change of each
  // first-month account found in the index (a later duplicate wins).
  void SetBeginningBalances(std::span<const ChartAccount> firstMonthChart);

  // Appends the lines of one month's transaction file. Throws
  // LedgerFormatError when the line file would outgrow its record numbers.
  void AddMonth(std::span<const std::uint8_t> transactionFile, YtdBuildProgress* progress = nullptr);
  // Room for the lines of transaction files of `bytes` bytes in all (at
  // most a full block's worth of lines in every block).
  void ReserveForTransactions(std::uintmax_t bytes);

  const YtdWriter& writer() const { return writer_; }

 private:
  YtdWriter writer_;
  long catchAll_ = 0;
};

}  // namespace kp
