/*
 * Keeps the paper choice as one word in a file under the home directory and gives page sizes for
 * it. The writer uses a spelling the parser accepts, so a stored setting reads back as the same
 * paper.
 */
#include "platform/report_paper.h"

#include <fstream>
#include <sstream>

#include "core/text.h"
#include "platform/session_store.h"

namespace kp::platform {

namespace {

std::filesystem::path PaperFile(const std::filesystem::path& home) { return home / "paper"; }

}  // namespace

std::optional<Paper> ParsePaper(std::string_view text) {
  const std::string lower = text::Lower(text);
  if (lower == "letter") return Paper::kLetter;
  if (lower == "a4") return Paper::kA4;
  return std::nullopt;
}

const char* PaperName(Paper paper) { return paper == Paper::kA4 ? "a4" : "letter"; }

PageSize PaperSize(Paper paper) {
  // A4 is 210 x 297 mm; Letter 8.5 x 11 in.
  if (paper == Paper::kA4) return {210.0 / 25.4 * 72.0, 297.0 / 25.4 * 72.0};
  return {612.0, 792.0};
}

Paper ReadPaper(const std::filesystem::path& home) {
  std::ifstream in(PaperFile(home));
  std::string word;
  // A missing or blank file fails here. Only the first word counts, so the newline written after
  // it does no harm.
  if (!(in >> word)) return Paper::kLetter;
  return ParsePaper(word).value_or(Paper::kLetter);
}

std::string WritePaper(const std::filesystem::path& home, Paper paper) {
  return WriteFileAtomically(PaperFile(home), std::string(PaperName(paper)) + "\n");
}

}  // namespace kp::platform
