// Reading a PDF back with poppler's tools (pdftotext, pdftoppm), for tests
// of the PDF report device.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kp::test {

// The text of each page as pdftotext finds it (its words and their boxes),
// laid out again on the monospaced grid: `linesPerPage` lines between top and
// bottom margins of `margin` points, columns from the left margin at the
// pitch of the words' own widths. Empty with the reason in `error` when the
// tool fails or is missing.
std::vector<std::vector<std::string>> PdfTextPages(const std::filesystem::path& pdf, double margin,
                                                   int linesPerPage, std::string& error);

// One page rendered in grey (pdftoppm, PGM) at `dpi`.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;  // row by row, 0 black .. 255 white
  int At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};
GreyImage RenderPdfPage(const std::filesystem::path& pdf, int page, int dpi, std::string& error);

// A report's text-file form split into pages of lines.
std::vector<std::vector<std::string>> TextFilePages(const std::string& text);

}  // namespace kp::test
