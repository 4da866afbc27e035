// The clients a data drive holds: one chart of accounts per client and
// period, named "C" + client code + period code + ".GL1".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kp::platform {

struct ClientChart {
  std::string code;     // 1 or 2 characters, upper case
  std::string company;  // CP437; "(unreadable chart)" when record 1 cannot be read
  std::filesystem::path file;
};

// The company name of a chart: bytes 12-41 of its first record, up to the
// first "*", trailing blanks removed. Empty when the file has no whole name
// field.
std::optional<std::string> ChartCompanyName(const std::filesystem::path& chart);

// The clients with a chart for `period` (MMYY; empty: any period) in `dir`,
// by code. Names are matched in any case; damaged charts are listed with a
// note instead of a name, and nothing else in the directory disturbs it.
std::vector<ClientChart> ListClients(const std::filesystem::path& dir, std::string_view period);

// The list as the client prompt shows it: the current client first (so that
// ENTER takes it again), then the others by code. A current client without a
// chart for the period is listed first all the same, with a note.
std::vector<ClientChart> CurrentClientFirst(std::vector<ClientChart> clients,
                                            std::string_view current);

// The periods (MMYY) a client has charts for, oldest first (YY 80-99 is 19YY).
std::vector<std::string> ChartPeriods(const std::filesystem::path& dir, std::string_view code);

// Of `periods`, the one nearest to `period` (MMYY); empty when there is none.
std::string NearestPeriod(const std::vector<std::string>& periods, std::string_view period);

// The last day of a period's month as a statement date MM/DD/YY.
std::string PeriodEndDate(std::string_view period);

}  // namespace kp::platform
