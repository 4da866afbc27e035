// Gathering the fiscal year so far into the year-to-date index and line
// files, in memory: the index from the current chart, the beginning-of-year
// balances from the first month's chart, then every transaction line of each
// month chained to its account (or to the catch-all record). Linear in the
// number of lines; the line file is written as it is built (or kept whole
// without a sink), the index afterwards.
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
  // the catch-all record. `chartFile` is the file the chart was read from
  // (ReadChart): each current balance is copied as it stores it.
  YtdBuilder(const Chart& currentChart, std::span<const std::uint8_t> chartFile);

  // Beginning-of-year balance = current balance minus period change of each
  // account of the first month's chart file found in the index: every
  // record from 2 on whose status is not 0 (an empty slot is passed over,
  // not taken as the end; a later duplicate wins). Computed on the stored
  // bytes as MBF arithmetic does, so a change of 0 keeps the balance's.
  void SetBeginningBalances(std::span<const std::uint8_t> firstMonthChartFile);

  // Appends the lines of one month's transaction file. Throws
  // LedgerFormatError when the line file would outgrow its record numbers.
  void AddMonth(std::span<const std::uint8_t> transactionFile,
                YtdBuildProgress* progress = nullptr);
  // Room for the lines of transaction files of `bytes` bytes in all (at
  // most a full block's worth of lines in every block).
  void ReserveForTransactions(std::uintmax_t bytes);

  // The line file goes to `sink` as the months are added (before the first).
  void StreamLinesTo(YtdLineSink* sink) { writer_.StreamLinesTo(sink); }
  void FinishLines() { writer_.FinishLines(); }

  const YtdWriter& writer() const { return writer_; }

 private:
  YtdWriter writer_;
  long catchAll_ = 0;
};

}  // namespace kp
