// The trial balance as an Excel workbook (XLSX, through libxlsxwriter): the
// heading lines, a bold header row, then one row per account with the
// account number and name as text cells (so "1010-07" stays text) and the
// amount as a number cell, columns wide enough for their contents.
#pragma once

#include <cstdint>
#include <vector>

#include "programs/ledexp/export_table.h"

namespace kp {

// The workbook file's bytes. RunError when it cannot be built (the library
// writes through a temporary directory).
std::vector<std::uint8_t> ExportXlsx(const ExportTable& table);

}  // namespace kp
