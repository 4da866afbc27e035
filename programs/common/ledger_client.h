// The client load every ledger program shares: the client code (unless
// fixed), the current period's chart read and checked, the client and date
// dialog when there is no chart, and the balance warning.
//
// One rule for the chart: a chart that is missing or has no records sends
// the user to the client and date dialog, and nothing is created or deleted
// (the file, if any, is the client's); a chart whose last record is cut
// short, so that balances it holds are not read, stops the option with a
// message naming the file and the damage. Nothing is written either way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/frame.h"
#include "ledger/chart.h"
#include "programs/common/report_line.h"

namespace kp {

// A chart file of `client`, read whole under the posting's shared lock (a
// posting cut short is finished or rolled back before the read). No value
// when there is no such file.
std::optional<std::vector<std::uint8_t>> ReadClientChartBytes(const std::filesystem::path& path,
                                                              std::string_view client);
// The same read by the chart rules; a missing file reads as a chart without
// records.
ChartRead ReadClientChart(const std::filesystem::path& path, std::string_view client);

// The balance warning's texts.
inline constexpr std::string_view kBalanceWarningTitle = "Warning";
inline constexpr std::string_view kBalanceWarningLines =
    "The Chart of Accounts for this company,|    ";
inline constexpr std::string_view kBalanceWarningText =
    "    is not in balance.  Please check before proceeding. |    |       The balance is  ;";
inline constexpr std::string_view kBalancePrompt = "Press ENTER to continue ::";

class LedgerClientProgram : public Program {
 protected:
  using Program::Program;

  // Asks for the client code unless it is fixed, reads the chart and checks
  // its balance; the client state becomes 1. A program with steps of its own
  // overrides this and calls it first.
  void LoadClient() override;
  void EnsureChart() {
    if (!chartLoaded_) LoadClient();
  }
  // The next option loads the client again (its chart turned out empty).
  void ForgetChart() { chartLoaded_ = false; }
  bool ChartLoaded() const { return chartLoaded_; }

  // The chart as the load read it, and the file's bytes.
  const Chart& LoadedChart() const { return chart_.chart; }
  const std::vector<std::uint8_t>& LoadedChartBytes() const { return chartBytes_; }

  // "C" + client code + period code + ".GL1".
  std::string CurrentChartName() const { return ChartFileName(clientCode(), PeriodCode()); }
  // The client's chart of another period, or the current one as it is on
  // disk now; empty when there is none.
  std::vector<std::uint8_t> ChartBytesOf(std::string_view periodCode);
  ChartRead CurrentChart();

  // The option stops: the message, a blank line, "Press ENTER to return to
  // the Menu :", the user's entry, then the menu.
  [[noreturn]] void StopWithMessage(const std::string& message);

 private:
  void ShowBalanceWarning(const BalanceCheck& check);

  ChartRead chart_;
  std::vector<std::uint8_t> chartBytes_;
  bool chartLoaded_ = false;
};

// A ledger program whose reports are built a line at a time and handed to
// the printer before each pacing call, so the service sees whole lines.
class LineReportProgram : public LedgerClientProgram {
 protected:
  LineReportProgram(Service& service, std::string name)
      : LedgerClientProgram(service, std::move(name)), line_(service, printer()) {}

  LineBuilder& Line() { return line_; }
  // Text built since the last pacing call goes to the printer first.
  void Flush() { line_.FlushTo(printer()); }
  void Page(int lines) {
    Flush();
    PageControl(lines);
  }
  void Printed(int lines) {
    Flush();
    LinePrinted(lines);
  }
  LineBuilder& Col(int n) { return line_.Tab(reportMargin() + n); }

 private:
  LineBuilder line_;
};

}  // namespace kp
