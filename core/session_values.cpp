/*
 * Keeps the numbered values and byte cells in maps and turns drive texts into paths. Reads of
 * something never set give an empty entry or 0 and add nothing to the maps. Writes by a program go
 * through Put, which stores text and number together and carries a statement date over into the
 * period code. DriveMap finds the directory first and only then resolves a name inside it.
 */
#include "core/session_values.h"

#include <cstdio>
#include <ctime>

#include "core/basic_forms.h"
#include "core/paths.h"
#include "core/service.h"
#include "core/text.h"

namespace kp {

namespace fs = std::filesystem;

namespace {

// MM/DD/YY with a month of 1 to 12.
bool IsStatementDate(std::string_view d) {
  auto digit = [&](std::size_t i) { return d[i] >= '0' && d[i] <= '9'; };
  // The length is tested first, as `digit` and the slash tests index the text unchecked.
  if (d.size() != 8 || d[2] != '/' || d[5] != '/') return false;
  for (std::size_t i : {0, 1, 3, 4, 6, 7}) {
    if (!digit(i)) return false;
  }
  // Only the month's range is checked: "02/31/24" passes, "13/01/24" does not.
  const int month = (d[0] - '0') * 10 + (d[1] - '0');
  return month >= 1 && month <= 12;
}

}  // namespace

const SharedEntry& SessionValues::Value(int n) const {
  // Static, so that the reference returned for an unset value stays valid after the call.
  static const SharedEntry empty;
  auto it = values.find(n);
  return it == values.end() ? empty : it->second;
}

void SessionValues::SetText(int n, std::string text) {
  double v = Val(text);
  int number = 0;
  // The number is kept to the 16-bit range and cut toward zero: "12.7" stores 12, while "40000"
  // stores 0 beside its full text.
  if (v >= -32768 && v <= 32767) number = static_cast<int>(v);
  Set(n, std::move(text), number);
}

void SessionValues::Put(int n, const std::string& text) {
  SetText(n, text);
  if (n == kValStatementDate && IsStatementDate(text)) {
    // The period code follows the statement date: month and year.
    std::string settings = Value(kValPeriodSettings).text;
    // Padded so that the replacement covers exactly four places. With the date "03/31/24",
    // "0224XY" becomes "0324XY"; what follows the period is kept.
    if (settings.size() < 4) settings.resize(4, ' ');
    settings.replace(0, 4, text.substr(0, 2) + text.substr(6, 2));
    SetText(kValPeriodSettings, settings);
  }
}

std::string TodaysDate() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char date[16];
  // tm_year counts from 1900, so 2024 is 124 and prints as 24. The remainders hold each field to
  // two digits, which the fixed positions read elsewhere rely on.
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", (tm.tm_mon + 1) % 100, tm.tm_mday % 100,
                tm.tm_year % 100);
  return date;
}

SessionValues DefaultValues() {
  SessionValues v;
  const std::string date = TodaysDate();
  // "03/31/24" gives "0324".
  const std::string period = date.substr(0, 2) + date.substr(6, 2);
  v.Set(kValClientCode, "", 0);
  v.Set(kValCompanyName, "", 0);
  v.Set(kValMenuIdentity, "1", 1);
  v.Set(kValStatementDate, date, static_cast<int>(Val(date)));
  v.Set(kValPeriodSettings, period, static_cast<int>(Val(period)));
  v.Set(kValMenuProgram, "MENU", 0);
  v.Set(kValRunFlag, "", 0);
  v.Set(kValReportMargin, "0", 0);
  v.Set(kValCustomLineLimit, "99", 99);
  v.Set(kValReserved, "0", 0);
  v.Set(kValMultiUser, "", 0);
  v.SetCell(kCellNormalFg, 7);
  v.SetCell(kCellNormalBg, 1);
  v.SetCell(kCellHighlightFg, 15);
  return v;
}

int SessionValues::Cell(int address) const {
  // Masked as in SetCell, so -1 and 65535 name the same cell.
  auto it = cells.find(address & 0xFFFF);
  return it == cells.end() ? 0 : it->second;
}

std::optional<fs::path> DriveMap::Directory(std::string_view drive) const {
  char letter = dataDrive;
  if (!drive.empty()) {
    letter = text::Upper(drive[0]);
    // One letter may stand alone or with a colon; "AB" and "A:X" are refused, not read as drive A.
    if (drive.size() > 2 || (drive.size() == 2 && drive[1] != ':')) return std::nullopt;
  }
  if (letter < 'A' || letter > 'J') return std::nullopt;
  auto it = drives.find(letter);
  if (it == drives.end()) return std::nullopt;
  return it->second;
}

std::optional<fs::path> DriveMap::PathOf(std::string_view driveCaretName) const {
  const std::size_t caret = driveCaretName.find('^');
  std::string_view drive = caret == std::string_view::npos ? "" : driveCaretName.substr(0, caret);
  std::string name(caret == std::string_view::npos ? driveCaretName
                                                   : driveCaretName.substr(caret + 1));
  std::optional<fs::path> dir = Directory(drive);
  if (!dir) return std::nullopt;
  const char letter = drive.empty() ? dataDrive : text::Upper(drive[0]);
  // With B as the program drive, "B^GLPOST" looks for "glpost", while "B^LIST.TXT" keeps its case.
  if (letter == programDrive && name.find('.') == std::string::npos) name = text::Lower(name);
  return ResolveInDirectory(*dir, name);
}

}  // namespace kp
