// The chart of accounts reader, the balance check and the chart tables the
// custom statements build from it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ledger/chart.h"
#include "ledger/custom_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const kp::ChartRead read = kp::ReadChart(bytes);
  (void)kp::CheckBalance(read.chart).FormattedTotal();
  (void)kp::AccountTables::FromChart(bytes);
  return 0;
}
