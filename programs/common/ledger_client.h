// The client load shared by the ledger programs that work from the current
// period's chart of accounts: the client code (unless fixed), the chart read
// and balance-checked, the empty-chart dialog, and the data-drive paths.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/frame.h"
#include "ledger/chart.h"

namespace kp {

class LedgerClientProgram : public Program {
 protected:
  using Program::Program;

  // Asks for the client code unless it is fixed, reads the chart and checks
  // its balance; a chart without records sends the user to the client and
  // date dialog and starts again.
  void LoadClient() override;
  void EnsureChart() {
    if (!chartLoaded) LoadClient();
  }

  // "C" + client code + period code + ".GL1".
  std::string CurrentChartName() const { return ChartFileName(clientCode, PeriodCode()); }
  // Where the service puts a file of this file number (drive-table entry).
  std::filesystem::path FilePath(int file, std::string_view name);
  // The chart at `path`; a missing file reads as one without records.
  static ChartRead ReadChartFile(const std::filesystem::path& path);
  // Deletes a file of zero length (what opening a missing file used to
  // leave behind).
  static void RemoveEmptyFile(const std::filesystem::path& path);

  ChartRead chart;
  bool chartLoaded = false;

 private:
  class WarningScreen;
};

}  // namespace kp
