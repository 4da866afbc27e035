// Report pages drawn into a PDF file through cairo: one PDF page for each
// page of the report, its lines in DejaVu Sans Mono at the line pitch that
// puts a full page (66 lines) between the paper's margins.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report_paper.h"

namespace kp::platform {

// The page: half an inch of margin all round, 66 lines between the top and
// bottom margins, every line's text starting at the left margin.
inline constexpr double kPdfMargin = 36.0;
inline constexpr int kPdfPageLines = 66;

// A report's pages, each a list of UTF-8 lines.
using ReportPages = std::vector<std::vector<std::string>>;

// The pages of a report in its text-file form: lines end with "\n", a form
// feed starts a new page (a form feed at the very end starts none).
ReportPages SplitTextPages(std::string_view text);

// Where DejaVu Sans Mono is (Debian's path, else fontconfig), after checking
// that it holds every character a report line can carry. Empty with the
// reason in `error` when it is missing.
std::string FindReportFont(std::string& error);

struct PdfInfo {
  std::string title;  // the document's title, UTF-8
  Paper paper = Paper::kLetter;
};

// Writes the pages as a PDF to `out` (replaced if it exists). Returns an
// error text; nothing is left at `out` on failure.
std::string WritePdfPages(const ReportPages& pages, const std::filesystem::path& out,
                          const PdfInfo& info);

}  // namespace kp::platform
