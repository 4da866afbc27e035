// The trial balance as CSV (RFC 4180): a header row, then one row per
// account; texts quoted (quotes doubled), amounts as plain numbers, every
// row ended by CR LF. The heading lines of the .PRN have no place in a CSV
// table and are left out.
#pragma once

#include <string>

#include "programs/ledexp/export_table.h"

namespace kp {

std::string ExportCsv(const ExportTable& table);

}  // namespace kp
