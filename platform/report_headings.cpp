#include <algorithm>

#include "core/text.h"
#include "platform/report_job.h"

namespace kp::platform {

namespace {

// Puts `text` into `line` at `col`, widening the line as needed; false when
// it would overwrite something already there.
bool Place(std::string& line, std::size_t col, std::string_view text, bool force) {
  if (line.size() < col + text.size()) line.resize(col + text.size(), ' ');
  if (!force) {
    for (std::size_t i = col; i < col + text.size(); ++i) {
      if (line[i] != ' ') return false;
    }
  }
  line.replace(col, text.size(), text);
  return true;
}

std::size_t Centred(const ReportHeadings& h, std::string_view text) {
  const int width = h.width > 0 ? h.width : 80;
  const int free = width - static_cast<int>(text.size());
  return static_cast<std::size_t>(h.margin + (free > 0 ? free / 2 : 0));
}

}  // namespace

std::vector<std::string> HeadingBlock(const ReportHeadings& h, int page) {
  std::vector<std::string> out;
  // The page number ends at the report's right edge, whatever the margin.
  const std::size_t right = static_cast<std::size_t>(h.width > 0 ? h.width : 80);
  std::string first;
  Place(first, Centred(h, h.company), h.company, true);
  const std::string pageText = "Page " + std::to_string(page);
  if (!Place(first, right > pageText.size() ? right - pageText.size() : 0, pageText, false)) {
    first = std::string(text::TrimRight(first)) + "  " + pageText;
  }
  if (!h.runDate.empty()) Place(first, static_cast<std::size_t>(h.margin), h.runDate, false);
  out.emplace_back(text::TrimRight(first));
  if (!h.title.empty()) {
    std::string line;
    Place(line, Centred(h, h.title), h.title, true);
    out.push_back(line);
  }
  if (!h.dateLine.empty()) {
    std::string line;
    Place(line, Centred(h, h.dateLine), h.dateLine, true);
    out.push_back(line);
  }
  out.emplace_back();
  // Heading lines 1 to 4 run on as one text: a carriage return inside them
  // ends a printed line, so a line may continue in the next heading line.
  std::string joined;
  for (const std::string& heading : h.lines) joined += heading;
  joined.erase(std::remove(joined.begin(), joined.end(), '\n'), joined.end());
  while (!joined.empty() && joined.back() == '\r') joined.pop_back();
  const bool any = !joined.empty();
  const std::string margin(static_cast<std::size_t>(h.margin), ' ');
  std::size_t start = 0;
  while (any) {
    const std::size_t cr = joined.find('\r', start);
    out.emplace_back(text::TrimRight(
        margin + joined.substr(start, cr == std::string::npos ? std::string::npos : cr - start)));
    if (cr == std::string::npos) break;
    start = cr + 1;
  }
  if (any) out.emplace_back();
  return out;
}

}  // namespace kp::platform
