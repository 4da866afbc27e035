/*
 * Finds clients and their periods from the names of the chart files in a directory, and does the
 * period arithmetic for them. ListClients and ChartPeriods walk the directory, take each name
 * apart by its length and fixed ends, and skip what does not fit. MonthIndex turns MMYY into a
 * month count, which gives ChartPeriods its order, NearestPeriod its distances and PeriodEndDate
 * its calendar month. A directory that cannot be read gives an empty or shorter list and no error.
 */
#include "platform/clients.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/text.h"

namespace kp::platform {

namespace fs = std::filesystem;

std::optional<std::string> ChartCompanyName(const fs::path& chart) {
  std::ifstream in(chart, std::ios::binary);
  char field[30];
  // A chart that cannot be opened or has fewer than 41 bytes gives nullopt; a name of nothing but
  // blanks gives an empty string.
  if (!in.seekg(11) || !in.read(field, sizeof field)) return std::nullopt;
  std::string name(field, sizeof field);
  // Blanks and NULs pad the name.
  return std::string(text::TrimRight(std::string_view(name).substr(0, name.find('*')),
                                     std::string_view(" \0", 2)));
}

namespace {
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool CodeChar(char c) { return Digit(c) || (c >= 'A' && c <= 'Z'); }

// Months since January 1900 of a period MMYY; -1 when it is none.
int MonthIndex(std::string_view period) {
  if (period.size() < 4 || !std::all_of(period.begin(), period.begin() + 4, Digit)) return -1;
  const int month = (period[0] - '0') * 10 + (period[1] - '0');
  const int yy = (period[2] - '0') * 10 + (period[3] - '0');
  if (month < 1 || month > 12) return -1;
  // "1284" gives 84 * 12 + 11 = 1019 and "0185" gives 1020; years 00 to 79 count as 2000 to 2079.
  return (yy >= 80 ? yy : yy + 100) * 12 + month - 1;
}

}  // namespace

std::vector<ClientChart> ListClients(const fs::path& dir, std::string_view period) {
  std::vector<ClientChart> clients;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = text::Upper(it->path().filename().string());
    // C + 1-2 code characters + 4 period digits + ".GL1"
    if (name.size() < 10 || name.size() > 11 || name[0] != 'C' ||
        name.substr(name.size() - 4) != ".GL1")
      continue;
    // "CAB1284.GL1" leaves the stem "AB1284", which splits into code "AB" and period "1284".
    const std::string stem = name.substr(1, name.size() - 5);
    const std::string code = stem.substr(0, stem.size() - 4);
    const std::string filePeriod = stem.substr(stem.size() - 4);
    if (!std::all_of(filePeriod.begin(), filePeriod.end(), Digit)) continue;
    if (!std::all_of(code.begin(), code.end(), CodeChar)) continue;
    if (!period.empty() && filePeriod != period) continue;
    // A separate error code keeps one bad entry from ending the loop, which stops when ec is set.
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    std::optional<std::string> company = ChartCompanyName(it->path());
    clients.push_back({code, company ? *company : "(unreadable chart)", it->path()});
  }
  // Sorting by code puts duplicates side by side, which unique needs. The path breaks ties, so the
  // entry kept is the one whose path sorts first, not the latest period.
  std::sort(clients.begin(), clients.end(), [](const ClientChart& a, const ClientChart& b) {
    return a.code != b.code ? a.code < b.code : a.file < b.file;
  });
  // One entry per code: a period of "any" may list a client more than once.
  clients.erase(
      std::unique(clients.begin(), clients.end(),
                  [](const ClientChart& a, const ClientChart& b) { return a.code == b.code; }),
      clients.end());
  return clients;
}

std::vector<ClientChart> CurrentClientFirst(std::vector<ClientChart> clients,
                                            std::string_view current) {
  if (current.empty()) return clients;
  auto it = std::find_if(clients.begin(), clients.end(),
                         [&](const ClientChart& c) { return c.code == current; });
  ClientChart first;
  if (it != clients.end()) {
    first = *it;
    clients.erase(it);
  } else {
    // This entry has an empty path, so callers cannot take every entry for a chart they can open.
    first = {std::string(current), "(no chart for this period)", {}};
  }
  clients.insert(clients.begin(), std::move(first));
  return clients;
}

std::vector<std::string> ChartPeriods(const fs::path& dir, std::string_view code) {
  std::vector<std::string> periods;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // `code` must be upper case to match, since it is compared with the upper-cased file name.
    const std::string name = text::Upper(it->path().filename().string());
    // C + code + 4 period digits + ".GL1"
    if (name.size() != code.size() + 9 || name[0] != 'C' ||
        name.compare(1, code.size(), code) != 0 || name.substr(name.size() - 4) != ".GL1") {
      continue;
    }
    const std::string period = name.substr(1 + code.size(), 4);
    std::error_code fileEc;
    if (MonthIndex(period) >= 0 && it->is_regular_file(fileEc)) periods.push_back(period);
  }
  // Sorted by month, since as text "0185" would come before "1284".
  std::sort(periods.begin(), periods.end(), [](const std::string& a, const std::string& b) {
    return MonthIndex(a) < MonthIndex(b);
  });
  periods.erase(std::unique(periods.begin(), periods.end()), periods.end());
  return periods;
}

std::string NearestPeriod(const std::vector<std::string>& periods, std::string_view period) {
  const int want = MonthIndex(period);
  std::string best;
  int bestDistance = 0;
  for (const std::string& p : periods) {
    // The tie rule relies on ascending input: for "1184", both "1084" and "1284" are one month
    // away, and the one further down the list replaces the other.
    const int distance = std::abs(MonthIndex(p) - want);
    // On a tie the later period wins: the books are more likely posted.
    if (best.empty() || distance <= bestDistance) {
      best = p;
      bestDistance = distance;
    }
  }
  return best;
}

std::string PeriodEndDate(std::string_view period) {
  const int index = MonthIndex(period);
  if (index < 0) return {};
  const int month = index % 12 + 1;
  const int year = 1900 + index / 12;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int day = kDays[month - 1];
  // "0200" means February 2000, a leap year by the 400 rule, and gives "02/29/00".
  if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) day = 29;
  char date[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", month, day, year % 100);
  return date;
}

}  // namespace kp::platform
