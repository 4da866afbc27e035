/*
 * Reads printed output back for comparison: a text file or a PDF as pages of lines, and a PDF page
 * as grey pixels. The PDF functions run a poppler tool through Run, which sends its standard
 * output to a file beside the PDF; they read that file whole, remove it and parse the contents.
 * PdfTextPages puts each word back on a grid of rows and columns, so its result has the same shape
 * as that of TextFilePages. Failures come back as an empty result with `error` set.
 */
#include "tests/support/pdf_tools.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace kp::test {

namespace fs = std::filesystem;

namespace {

// Runs a tool found on PATH without a shell; its output goes to `out`.
bool Run(std::vector<std::string> args, const fs::path& out, std::string& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // Gives the error number as its result and does not set errno, hence strerror(rc) below.
  const int rc = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = args[0] + " cannot be run (" + std::strerror(rc) + "); it comes with poppler-utils";
    return false;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A tool ended by a signal counts as failed too, and its exit status is not looked at.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = args[0] + " failed on the PDF";
    return false;
  }
  return true;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::vector<std::vector<std::string>> TextFilePages(const std::string& text) {
  std::vector<std::vector<std::string>> pages(1);
  std::size_t start = 0;
  while (start < text.size()) {
    if (text[start] == '\f') {
      ++start;
      // A form feed at the very end opens no page, while two in a row leave an empty page between
      // them: "A\f" is one page, "A\f\fB" three.
      if (start < text.size()) pages.emplace_back();
      continue;
    }
    std::size_t end = text.find_first_of("\n\f", start);
    if (end == std::string::npos) end = text.size();
    pages.back().push_back(text.substr(start, end - start));
    // Steps over a line feed but stops on a form feed, which the next round must see to start the
    // page. "A\n" gives one line, with no empty one after it.
    start = end < text.size() && text[end] == '\n' ? end + 1 : end;
  }
  // Text without any line, such as an empty file, has no pages rather than one empty page.
  if (pages.size() == 1 && pages.front().empty()) pages.clear();
  return pages;
}

std::vector<std::vector<std::string>> PdfTextPages(const fs::path& pdf, double margin,
                                                   int linesPerPage, std::string& error) {
  // The name is derived from the PDF's, so a.pdf uses a.bbox in the same folder and overwrites a
  // file of that name.
  const fs::path out = fs::path(pdf).replace_extension(".bbox");
  if (!Run({"pdftotext", "-bbox", "-enc", "UTF-8", pdf.string(), "-"}, out, error)) return {};
  const std::string html = Slurp(out);
  fs::remove(out);

  struct Word {
    double xMin, yMin, xMax;
    std::string text;
  };
  const auto attribute = [](const std::string& tag, const std::string& name) {
    const std::size_t at = tag.find(name + "=\"");
    return at == std::string::npos ? 0.0 : std::stod(tag.substr(at + name.size() + 2));
  };
  const auto unescape = [](std::string t) {
    // "&amp;" has to come last: "&amp;lt;" stands for the text "&lt;", and undone first it would
    // go on to become "<".
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                   {"&gt;", ">"},
                                   {"&quot;", "\""},
                                   {"&apos;", "'"},
                                   {"&#39;", "'"},
                                   {"&amp;", "&"}}) {
      for (std::size_t at = t.find(from); at != std::string::npos;
           at = t.find(from, at + to.size())) {
        t.replace(at, from.size(), to);
      }
    }
    return t;
  };
  const auto codePoints = [](const std::string& t) {
    std::size_t n = 0;
    // Counts the bytes that begin a UTF-8 character and skips continuation bytes (10xxxxxx), so a
    // two-byte letter takes one column.
    for (char c : t) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
  };

  std::vector<std::pair<double, std::vector<Word>>> pages;  // page height, words
  double widths = 0;
  std::size_t chars = 0;
  for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    const std::size_t end = html.find('>', at);
    if (end == std::string::npos) break;
    const std::string tag = html.substr(at, end - at + 1);
    if (tag.rfind("<page ", 0) == 0) {
      pages.push_back({attribute(tag, "height"), {}});
    } else if (tag.rfind("<word ", 0) == 0 && !pages.empty()) {
      const std::size_t close = html.find("</word>", end);
      Word w{attribute(tag, "xMin"), attribute(tag, "yMin"), attribute(tag, "xMax"),
             unescape(html.substr(end + 1, close - end - 1))};
      widths += w.xMax - w.xMin;
      chars += codePoints(w.text);
      pages.back().second.push_back(std::move(w));
      // Goes on from the closing tag, past the word's text.
      at = close;
    }
  }
  // The mean character width over the whole document, which gives true columns just for a
  // fixed-pitch font. Words 60 wide with 10 characters make a pitch of 6, and one that starts 72
  // right of the margin lands in column 12.
  const double pitch = chars > 0 ? widths / static_cast<double>(chars) : 1.0;
  std::vector<std::vector<std::string>> result;
  for (const auto& [height, words] : pages) {
    // `margin` is in the unit of the page height. A height of 792 with margins of 36 and 60 lines
    // gives (792 - 72) / 60 = 12 for each line, so a word 24 below the margin is on row 2.
    const double linePitch = (height - 2 * margin) / linesPerPage;
    std::vector<std::string> lines;
    std::vector<std::size_t> columns;  // code points on each line so far
    // pdftotext gives the words in its reading order, not always left to right.
    std::vector<Word> sorted = words;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Word& a, const Word& b) {
      // Compares rounded rows, not the raw yMin, so words of one line whose tops differ slightly
      // still sort from left to right.
      const long ra = std::lround((a.yMin - margin) / linePitch),
                 rb = std::lround((b.yMin - margin) / linePitch);
      return ra != rb ? ra < rb : a.xMin < b.xMin;
    });
    for (const Word& w : sorted) {
      const auto row = static_cast<std::size_t>(std::lround((w.yMin - margin) / linePitch));
      const auto col =
          static_cast<std::size_t>(std::max(0L, std::lround((w.xMin - margin) / pitch)));
      // Rows skipped on the way become empty lines; rows below the last word are not added.
      if (lines.size() <= row) {
        lines.resize(row + 1);
        columns.resize(row + 1);
      }
      if (columns[row] < col) {
        lines[row].append(col - columns[row], ' ');
        columns[row] = col;
      } else if (columns[row] > col) {
        lines[row] += ' ';  // words that overlap: kept apart, so the compare fails
        ++columns[row];
      }
      lines[row] += w.text;
      columns[row] += codePoints(w.text);
    }
    result.push_back(std::move(lines));
  }
  return result;
}

GreyImage RenderPdfPage(const fs::path& pdf, int page, int dpi, std::string& error) {
  GreyImage image;
  const fs::path out = fs::path(pdf).replace_extension(".pgm");
  const std::string n = std::to_string(page);
  // Giving the page as both first and last renders that page alone. Pages count from 1.
  if (!Run({"pdftoppm", "-gray", "-r", std::to_string(dpi), "-f", n, "-l", n, pdf.string()}, out,
           error))
    return image;
  const std::string bytes = Slurp(out);
  fs::remove(out);
  std::istringstream in(bytes);
  std::string magic;
  int maxValue = 0;
  in >> magic >> image.width >> image.height >> maxValue;
  // A single whitespace character separates the header from the pixels. Any byte after it may be a
  // pixel, so no more is skipped.
  in.get();
  const std::size_t size =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  // A header that could not be read leaves zeros behind and is caught here. With a maximum of 255
  // each pixel is one byte, so `size` counts bytes as well as pixels.
  if (magic != "P5" || maxValue != 255 || image.width <= 0 || bytes.size() < size) {
    error = "pdftoppm gave no grey image";
    return {};
  }
  const std::size_t at = static_cast<std::size_t>(in.tellg());
  if (bytes.size() - at < size) {
    error = "pdftoppm's image is short";
    return {};
  }
  image.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
  return image;
}

}  // namespace kp::test
