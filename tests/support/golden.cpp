/*
 * Turns what a scripted service recorded into plain text and compares it with files in the source
 * tree. ReportsAsRead walks the recorded calls and cuts the printed text into reports at each
 * kChooseOutput. The two margin checks take such text from a print callback: one compares it with
 * golden files, the other with the margin-0 text moved by MovedByMargin, which therefore has to
 * follow the layout ReportsAsRead writes.
 */
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kp::test {

namespace {

// CR, LF and CR LF each end one line, and a last line without an end gets one. With a prefix of
// two blanks "A\r\nB\rC" gives "  A", "  B" and "  C". The prefix also goes before empty lines.
void AppendLines(std::string& out, std::string_view text, const std::string& prefix) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += prefix + line + "\n";
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) out += prefix + line + "\n";
}

// Takes off the margin that AppendLines puts on empty heading lines. Printed lines do not pass
// through here and keep their trailing blanks.
std::string TrimmedLines(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

}  // namespace

std::string ReportsAsRead(const ScriptedService& kv, int margin) {
  std::string out;
  // Kept from one report to the next: a heading that is not set again shows in the following
  // report too.
  std::array<std::string, 5> headings{};
  std::size_t open = std::string::npos;  // where the report being read began
  const auto close = [&](std::size_t end) {
    if (open == std::string::npos) return;
    AppendLines(out, std::string_view(kv.printed).substr(open, end - open), "");
    open = std::string::npos;
  };
  for (std::size_t i = 0; i < kv.calls.size(); ++i) {
    const RecordedCall& c = kv.calls[i];
    if (c.code == kSetReportHeading && c.n >= 0 && c.n <= 4)
      headings[static_cast<std::size_t>(c.n)] = c.text;
    if (c.code != kChooseOutput) continue;
    // `printedAt` runs parallel to `calls` and holds offsets into `printed`. The report before
    // ends at this call's offset.
    close(kv.printedAt[i]);
    out += "==== " + headings[0] + " ====\n";
    // The four are joined with nothing between them, so the line breaks have to be in the headings
    // themselves.
    std::string run = headings[1] + headings[2] + headings[3] + headings[4];
    while (!run.empty() && (run.back() == '\r' || run.back() == '\n')) run.pop_back();
    std::string lines;
    AppendLines(lines, run, std::string(static_cast<std::size_t>(margin), ' '));
    out += TrimmedLines(lines) + "----\n";
    // The new report starts at the offset of the next call; text between the two offsets is in no
    // report. If this was the last call, the report is empty.
    open = i + 1 < kv.printedAt.size() ? kv.printedAt[i + 1] : kv.printed.size();
  }
  close(kv.printed.size());
  return out;
}

void ExpectGolden(const std::string& path, const std::string& text) {
  const std::filesystem::path file = std::filesystem::path(KP_SOURCE_DIR) / path;
  const char* update = std::getenv("KP_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    // Nothing is compared in this mode, so the test passes whatever the text is.
    return;
  }
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << "no golden report " << file << " (KP_UPDATE_GOLDEN=1 writes it)";
  std::ostringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(text, expected.str()) << "the report differs from " << file;
}

std::string MovedByMargin(const std::string& atMarginZero, int margin) {
  std::string moved;
  for (std::size_t start = 0; start < atMarginZero.size();) {
    // The text must end with a line end, as ReportsAsRead leaves it: without one `end` is npos and
    // `start` would wrap to 0.
    const std::size_t end = atMarginZero.find('\n', start);
    const std::string line = atMarginZero.substr(start, end - start);
    start = end + 1;
    // Lines of blanks alone are kept as they are, and so is a printed line that reads just "----".
    const bool keep = line.find_first_not_of(' ') == std::string::npos || line == "----" ||
                      line.rfind("==== ", 0) == 0;
    moved += (keep ? line : std::string(static_cast<std::size_t>(margin), ' ') + line) + "\n";
  }
  return moved;
}

void ExpectGoldenAtMarginsZeroAndTwo(const std::string& folder,
                                     const std::vector<std::string>& names,
                                     const PrintAtMargin& print) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (int margin : {0, 2}) {
      SCOPED_TRACE(names[i] + " at margin " + std::to_string(margin));
      // Report NAME is held in NAME-m0.txt and NAME-m2.txt. A missing file ends this one call, and
      // the loop goes on to the next.
      ExpectGolden(folder + "/" + names[i] + "-m" + std::to_string(margin) + ".txt",
                   print(i, margin));
    }
  }
}

void ExpectEveryMarginMovesTheWholeLine(const std::vector<std::string>& names,
                                        const PrintAtMargin& print) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Printed once and used for all ten margins, so `print` must give the same report each time
    // apart from the margin.
    const std::string base = print(i, 0);
    for (int margin = 1; margin <= 10; ++margin) {
      SCOPED_TRACE(names[i] + " at margin " + std::to_string(margin));
      EXPECT_EQ(print(i, margin), MovedByMargin(base, margin));
    }
  }
}

}  // namespace kp::test
