/*
 * Builds the workbook through libxlsxwriter in a temporary directory and returns its bytes.
 * ExportXlsx writes heading, column titles and rows downward with one running row index while it
 * gathers the column widths, then sets the widths, closes the workbook and only after that reads
 * the file back. ScratchDir owns the directory for the whole call, and the failures tested for
 * leave as RunError.
 */
#include "programs/ledexp/export_xlsx.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/errors.h"
#include "core/file_layer.h"

namespace kp {
namespace {

// A private directory for the library's file, removed with what it holds.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kp-xlsx-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
      throw RunError(errno, pattern, "cannot make a temporary directory for the workbook");
    }
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void Check(lxw_error error, const std::string& what) {
  if (error != LXW_NO_ERROR) throw RunError(EIO, "", what + ": " + lxw_strerror(error));
}

// Display width of UTF-8 text: one per character.
double Width(const std::string& text) {
  double n = 0;
  // UTF-8 continuation bytes have the top bits 10 and are not counted, so a two-byte letter adds
  // 1.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

}  // namespace

std::vector<std::uint8_t> ExportXlsx(const ExportTable& table) {
  ScratchDir scratch;
  const std::string file = (scratch.path() / "export.xlsx").string();
  lxw_workbook_options options{};
  // The library gets a pointer into the path held by scratch, which therefore must outlive
  // workbook_close.
  options.tmpdir = const_cast<char*>(scratch.path().c_str());
  lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
  if (book == nullptr) throw RunError(EIO, file, "cannot start the workbook");
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Trial Balance");
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  lxw_format* money = workbook_add_format(book);
  format_set_num_format(money, "#,##0.00;-#,##0.00");
  lxw_format* text = workbook_add_format(book);
  format_set_num_format(text, "@");

  lxw_row_t r = 0;
  for (const std::string& line : table.heading)
    worksheet_write_string(sheet, r++, 0, line.c_str(), bold);
  // With three heading lines r goes from 3 to 4, which leaves row 3 blank; without a heading the
  // titles are in row 0.
  if (!table.heading.empty()) ++r;
  const lxw_col_t amountColumn = table.numbersAndNames ? 2 : 0;
  std::vector<double> widths(table.columns.size(), 8);
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    worksheet_write_string(sheet, r, static_cast<lxw_col_t>(c), table.columns[c].c_str(), bold);
    widths[c] = std::max(widths[c], Width(table.columns[c]) + 2);
  }
  worksheet_freeze_panes(sheet, r + 1, 0);
  ++r;
  for (const ExportTable::Row& row : table.rows) {
    if (table.numbersAndNames) {
      worksheet_write_string(sheet, r, 0, row.number.c_str(), text);
      worksheet_write_string(sheet, r, 1, row.name.c_str(), text);
      widths[0] = std::max(widths[0], Width(row.number) + 2);
      widths[1] = std::max(widths[1], Width(row.name) + 2);
    }
    worksheet_write_number(sheet, r, amountColumn, row.amount, money);
    // Four extra characters leave room for what the number format adds: "1234.5" is shown as
    // "1,234.50".
    widths[amountColumn] = std::max(widths[amountColumn], Width(row.amountText) + 4);
    ++r;
  }
  for (std::size_t c = 0; c < widths.size(); ++c) {
    worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c],
                         nullptr);
  }
  // Closing writes the file and frees the workbook with its sheet and formats, so none of them may
  // be used after this.
  Check(workbook_close(book), "cannot write the workbook");
  std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(file);
  if (!bytes) throw RunError(ENOENT, file, "the workbook was not written");
  return std::move(*bytes);
}

}  // namespace kp
