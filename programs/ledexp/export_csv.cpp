/*
 * Turns a finished table into one CSV string, quoting the texts and copying each amount's
 * ready-made text unquoted.
 */
#include "programs/ledexp/export_csv.h"

namespace kp {
namespace {

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // A quote inside the text is written twice, so 5" pipe becomes "5"" pipe".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string ExportCsv(const ExportTable& table) {
  std::string out;
  for (std::size_t i = 0; i < table.columns.size(); ++i)
    out += (i > 0 ? "," : "") + Quoted(table.columns[i]);
  out += "\r\n";
  for (const ExportTable::Row& row : table.rows) {
    if (table.numbersAndNames) out += Quoted(row.number) + "," + Quoted(row.name) + ",";
    out += row.amountText + "\r\n";
  }
  return out;
}

}  // namespace kp
