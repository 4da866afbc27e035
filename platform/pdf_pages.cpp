#include "platform/pdf_pages.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "platform/cp437.h"

namespace kp::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFontFamily = "DejaVu Sans Mono";
constexpr const char* kDebianFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* kFontPackage = "fonts-dejavu-core";

constexpr double kMargin = kPdfMargin;
// The largest type: a 10-point font fills 80 columns of a Letter page with
// room to spare; wider reports get smaller type.
constexpr double kMaxFontSize = 10.0;
constexpr int kPageLines = kPdfPageLines;
constexpr int kMinColumns = 80;

struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

// The font file fontconfig gives for the family, when it is that family
// and not a stand-in.
std::string FontconfigFile() {
  Pattern want(FcNameParse(reinterpret_cast<const FcChar8*>(kFontFamily)));
  if (!want) return {};
  FcConfigSubstitute(nullptr, want.get(), FcMatchPattern);
  FcDefaultSubstitute(want.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, want.get(), &result));
  if (!match) return {};
  FcChar8* family = nullptr;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
      FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
    return {};
  }
  if (std::strcmp(reinterpret_cast<const char*>(family), kFontFamily) != 0) return {};
  return reinterpret_cast<const char*>(file);
}

// The characters report lines print: every CP437 byte from the blank up.
bool CoversReportCharacters(const FcPattern* font, char32_t& missing) {
  FcCharSet* chars = nullptr;
  if (FcPatternGetCharSet(const_cast<FcPattern*>(font), FC_CHARSET, 0, &chars) != FcResultMatch)
    return false;
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    const char32_t cp = Cp437Glyph(static_cast<unsigned char>(byte));
    if (!FcCharSetHasChar(chars, cp)) {
      missing = cp;
      return false;
    }
  }
  return true;
}

// The font's own description of itself, read from the file.
Pattern QueryFile(const std::string& file) {
  int count = 0;
  return Pattern(
      FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &count));
}

cairo_status_t WriteToFd(void* closure, const unsigned char* data, unsigned int length) {
  const int fd = *static_cast<int*>(closure);
  while (length > 0) {
    const ssize_t put = ::write(fd, data, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return CAIRO_STATUS_WRITE_ERROR;
    data += put;
    length -= static_cast<unsigned int>(put);
  }
  return CAIRO_STATUS_SUCCESS;
}

// Code points in a UTF-8 line (what a column is in a monospaced font).
std::size_t Columns(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// A line as it is drawn: control characters, which have no glyph, as blanks.
std::string Drawable(std::string_view line) {
  std::string out(line);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return out;
}

}  // namespace

ReportPages SplitTextPages(std::string_view text) {
  ReportPages pages(1);
  std::size_t start = 0;
  while (start < text.size()) {
    if (text[start] == '\f') {
      ++start;
      if (start < text.size()) pages.emplace_back();
      continue;
    }
    std::size_t end = text.find_first_of("\n\f", start);
    if (end == std::string_view::npos) end = text.size();
    pages.back().emplace_back(text.substr(start, end - start));
    start = end < text.size() && text[end] == '\n' ? end + 1 : end;
  }
  if (pages.size() == 1 && pages.front().empty()) pages.clear();
  return pages;
}

std::string FindReportFont(std::string& error) {
  error.clear();
  // Debian's path first: the file the package installs, without loading
  // fontconfig's configuration (which keeps memory it never frees); then
  // whatever fontconfig knows of the family.
  std::string file;
  if (::access(kDebianFontPath, R_OK) == 0) file = kDebianFontPath;
  if (file.empty() && FcInit()) file = FontconfigFile();
  if (file.empty()) {
    error = std::string("the font ") + kFontFamily + " is not installed (Debian package " +
            kFontPackage + ")";
    return {};
  }
  const Pattern font = QueryFile(file);
  char32_t missing = 0;
  if (!font) {
    error = "cannot read the font file " + file;
    return {};
  }
  if (!CoversReportCharacters(font.get(), missing)) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(missing));
    error = "the font file " + file + " lacks the character " + code;
    return {};
  }
  return file;
}

std::string WritePdfPages(const ReportPages& pages, const fs::path& out, const PdfInfo& info) {
  std::string error;
  const std::string fontFile = FindReportFont(error);
  if (fontFile.empty()) return error;
  const Pattern fontPattern = QueryFile(fontFile);
  if (!fontPattern) return "cannot read the font file " + fontFile;

  int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot create " + out.string() + ": " + std::strerror(errno);

  const PageSize size = PaperSize(info.paper);
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(WriteToFd, &fd, size.width, size.height);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Kestrovan Plus");
  if (!info.title.empty())
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, info.title.c_str());
  cairo_t* cr = cairo_create(surface);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(fontPattern.get());
  cairo_set_font_face(cr, face);

  // One type size for the whole report, so its pages look alike: the widest
  // line (at least 80 columns) fits between the side margins, and a line's
  // height fits the pitch of 66 lines.
  std::size_t columns = kMinColumns;
  for (const auto& page : pages) {
    for (const std::string& line : page) columns = std::max(columns, Columns(line));
  }
  const double pitch = (size.height - 2 * kMargin) / kPageLines;
  cairo_set_font_size(cr, 1.0);
  cairo_font_extents_t unit{};
  cairo_font_extents(cr, &unit);
  const double advance = unit.max_x_advance > 0 ? unit.max_x_advance : 0.6;
  const double lineHeight = unit.ascent + unit.descent > 0 ? unit.ascent + unit.descent : 1.2;
  const double fontSize =
      std::min({kMaxFontSize, (size.width - 2 * kMargin) / (static_cast<double>(columns) * advance),
                pitch / lineHeight});
  cairo_set_font_size(cr, fontSize);
  cairo_set_source_rgb(cr, 0, 0, 0);

  for (const auto& page : pages) {
    for (std::size_t i = 0; i < page.size(); ++i) {
      if (page[i].find_first_not_of(' ') == std::string::npos) continue;
      const double baseline = kMargin + pitch * static_cast<double>(i) + unit.ascent * fontSize;
      cairo_move_to(cr, kMargin, baseline);
      cairo_show_text(cr, Drawable(page[i]).c_str());
    }
    cairo_show_page(cr);
  }
  if (pages.empty()) cairo_show_page(cr);

  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_font_face_destroy(face);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  const int syncError = status == CAIRO_STATUS_SUCCESS && ::fsync(fd) != 0 ? errno : 0;
  const int closeError = ::close(fd) != 0 ? errno : 0;
  if (status != CAIRO_STATUS_SUCCESS || syncError != 0 || closeError != 0) {
    ::unlink(out.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
      return "cannot write " + out.string() + ": " + cairo_status_to_string(status);
    return "cannot write " + out.string() + ": " +
           std::strerror(syncError != 0 ? syncError : closeError);
  }
  return {};
}

}  // namespace kp::platform
