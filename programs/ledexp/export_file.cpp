/*
 * Builds the text export in memory, from chart accounts to padded file bytes. ExportText puts the
 * optional heading first, passes each account through ExportIncludes and formats the ones kept
 * with ExportLabel and ExportNumber; ExportRecords then adds the end mark and padding to the
 * finished text. CheckExportName stands apart and judges a typed file name. The functions share no
 * state, so each result depends on the arguments alone.
 */
#include "programs/ledexp/export_file.h"

#include <cmath>

#include "core/basic_forms.h"

namespace kp {

std::string ExportLabel(std::string_view text, bool lotus) {
  if (!lotus) return std::string(text);
  std::string s = "\"";
  s += text;
  s += '"';
  // A label wider than a 9-character column spills into the next cells;
  // empty labels keep the number from landing there.
  if (text.size() >= 10) {
    // Integer division sets the count: 10 characters give one empty cell, 30 give three.
    for (std::size_t i = 0; i < text.size() / 9; ++i) s += ",\"\"";
  }
  s += ',';
  return s;
}

std::string ExportNumber(double value) {
  const double sign = value > 0 ? 1.0 : (value < 0 ? -1.0 : 0.0);
  // A value printed with all 16 digits carries binary noise that could turn
  // a half cent down.
  if (Str(value).size() == 18) value += sign * 0.0001;
  // Rounds the magnitude, so halves move away from zero: 2.345 gives floor(235.0001) / 100 = 2.35,
  // and -2.345 ends as -2.35.
  value = std::floor(std::fabs(value) * 100 + 0.5001) / 100;
  // A small negative such as -0.001 rounds to 0; the test keeps it from becoming a negative zero.
  return Str(value == 0 ? 0.0 : sign * value);
}

bool ExportIncludes(const ExportAccount& account, int firstIncomeLine,
                    const ExportOptions& options) {
  return !options.incomeOnly || account.line >= firstIncomeLine;
}

std::string ExportText(const std::vector<ExportAccount>& accounts, int firstIncomeLine,
                       const ExportHeading& heading, const ExportOptions& options) {
  const std::string end = options.lineFeed ? "\r\n" : "\r";
  std::string text;
  if (options.numbersAndNames && options.heading) {
    text += ExportLabel("                " + heading.companyName, options.lotus) + end;
    text += ExportLabel("                Trial Balance Accounts", options.lotus) + end;
    text += ExportLabel("                 As of " + heading.statementDate, options.lotus) + end;
    text += end;
  }
  for (const ExportAccount& a : accounts) {
    if (!ExportIncludes(a, firstIncomeLine, options)) continue;
    if (options.numbersAndNames) {
      text += ExportLabel(a.number, options.lotus);
      // ExportLabel already ends a Lotus label with a comma, so this one adds an empty cell; in
      // the plain form it is the only separator between number and name.
      text += ',';
      text += ExportLabel(a.name, options.lotus);
    }
    text += ExportNumber(options.yearToDate ? a.balance : a.periodChange);
    text += end;
  }
  return text;
}

std::string ExportRecords(std::string_view text) {
  std::string bytes(text);
  bytes += kExportEndMark;
  // Text of 127 bytes plus the mark fills one record and gets no padding; 128 bytes make 129 and
  // are padded to 256.
  const std::size_t rest = bytes.size() % kExportRecordLength;
  if (rest != 0) bytes.append(kExportRecordLength - rest, ' ');
  return bytes;
}

ExportName CheckExportName(std::string_view typed) {
  static constexpr std::string_view kNameCharacters = "_-$#&!%'(){}~";
  ExportName result;
  std::size_t dot = std::string::npos;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    char c = typed[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '.') {
      // A default ExportName is kInvalid with an empty name.
      if (dot != std::string::npos) return {};
      dot = i;
    } else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 kNameCharacters.find(c) != std::string_view::npos)) {
      return {};
    }
    result.name += c;
  }
  const std::size_t base = dot == std::string::npos ? typed.size() : dot;
  const std::size_t extension = dot == std::string::npos ? 0 : typed.size() - dot - 1;
  if (base == 0 || (dot != std::string::npos && extension == 0)) return {};
  result.kind = base > 8 || extension > 3 ? ExportName::kTooLong : ExportName::kName;
  static constexpr std::string_view kDataExtensions[] = {"GL1", "GL2", "GL3", "GL5", "AA1",
                                                         "AA2", "PR0", "PR1", "PR2", "PR3",
                                                         "PR4", "PR5", "LCK", "SET"};
  if (result.kind == ExportName::kName && dot != std::string::npos) {
    const std::string_view ext = std::string_view(result.name).substr(dot + 1);
    for (std::string_view data : kDataExtensions) {
      if (ext == data) result.kind = ExportName::kDataFile;
    }
  }
  return result;
}

}  // namespace kp
