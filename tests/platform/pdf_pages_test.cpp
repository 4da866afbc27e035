// The PDF renderer on its own: pages split from the text-file form, every
// CP437 character a report can hold read back from the PDF, the paper sizes,
// and ink exactly where the lines are.
#include "platform/pdf_pages.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/cp437.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/test_files.h"

namespace kp::test {
namespace {

namespace fs = std::filesystem;
using platform::ReportPages;

TEST(SplitTextPagesTest, FormFeedsStartPagesAndNoneEndsTheReport) {
  const struct {
    const char* text;
    ReportPages pages;
  } cases[] = {
      {"", {}},
      {"one\ntwo\n", {{"one", "two"}}},
      {"one\n\fthree\n", {{"one"}, {"three"}}},
      {"one\n\f", {{"one"}}},  // a form feed at the end starts no page
      {"a\n\n\nb\n\f\fc", {{"a", "", "", "b"}, {}, {"c"}}},  // blank lines and an empty page stay
  };
  for (const auto& c : cases) EXPECT_EQ(platform::SplitTextPages(c.text), c.pages) << c.text;
}

class PdfPagesTest : public testing::Test {
 protected:
  TempDir dir;
};

TEST_F(PdfPagesTest, EveryCp437CharacterOfAReportLineReadsBack) {
  std::string error;
  ASSERT_NE(platform::FindReportFont(error), "") << error;
  // Bytes 0x21 to 0xFE, sixteen to a line, a blank between pairs; 0xFF (the
  // no-break space) and the blank read back as blanks anyway.
  std::vector<std::string> lines = {"CP437:"};
  for (int row = 2; row < 16; ++row) {
    std::string line;
    for (int b = row * 16; b < row * 16 + 16; ++b) {
      if (b == 0x20 || b == 0x7F || b == 0xFF)
        continue;  // blank, DEL (a control in the text form), no-break space
      line += static_cast<char>(b);
      if (b % 2 == 1) line += ' ';
    }
    lines.push_back(platform::Cp437ToUtf8(line));
  }
  // A wide report (a 132-column line) keeps its columns too.
  lines.push_back(std::string(120, ' ') + "column 121");
  for (platform::Paper paper : {platform::Paper::kLetter, platform::Paper::kA4}) {
    SCOPED_TRACE(platform::PaperName(paper));
    const fs::path pdf = dir.path() / "cp437.pdf";
    ASSERT_EQ(platform::WritePdfPages({lines, {"second page"}}, pdf, {"CP437", paper}), "");
    const auto pages = PdfTextPages(pdf, platform::kPdfMargin, platform::kPdfPageLines, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(pages.size(), 2u);
    std::vector<std::string> got = pages[0];
    for (std::string& l : got) {
      while (!l.empty() && l.back() == ' ') l.pop_back();
    }
    std::vector<std::string> want = lines;
    for (std::string& l : want) {
      while (!l.empty() && l.back() == ' ') l.pop_back();
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(pages[1], std::vector<std::string>{"second page"});
  }
}

// A page at 72 dpi is the paper's size in points, rounded up; every line
// with text has ink in its own band of the page, blank lines and the
// margins none.
TEST_F(PdfPagesTest, InkLiesWhereTheLinesAreOnThePaperChosen) {
  std::vector<std::string> lines(platform::kPdfPageLines);
  lines[0] = "12/30/26                        Fixture Company                         Page 1";
  lines[1] = "                                  Balance Sheet";
  lines[5] = "  Cash in bank                             $      9,397.54";
  lines[6] = platform::Cp437ToUtf8("  \xC9\xCD\xCD\xBB \xB0\xB1\xB2\xDB \x82\x8A \xE4\xFB");
  lines[65] = "  last line of the page";
  for (const auto& [paper, width, height] : {std::tuple{platform::Paper::kLetter, 612, 792},
                                             std::tuple{platform::Paper::kA4, 596, 842}}) {
    SCOPED_TRACE(platform::PaperName(paper));
    const fs::path pdf = dir.path() / "ink.pdf";
    ASSERT_EQ(platform::WritePdfPages({lines}, pdf, {"Ink", paper}), "");
    std::string error;
    const GreyImage image = RenderPdfPage(pdf, 1, 72, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    const auto dark = [&](int x0, int y0, int x1, int y1) {
      int n = 0;
      for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
          n += image.At(x, y) < 128 ? 1 : 0;
      }
      return n;
    };
    const int margin = static_cast<int>(platform::kPdfMargin);
    const double pitch = (height - 2 * platform::kPdfMargin) / platform::kPdfPageLines;
    EXPECT_EQ(dark(0, 0, width, margin - 1), 0) << "top margin";
    EXPECT_EQ(dark(0, height - margin + 1, width, height), 0) << "bottom margin";
    EXPECT_EQ(dark(0, 0, margin - 1, height), 0) << "left margin";
    EXPECT_EQ(dark(width - margin + 1, 0, width, height), 0) << "right margin";
    for (int i = 0; i < platform::kPdfPageLines; ++i) {
      // The band of line i, less a point at each edge for antialiasing.
      const int top = static_cast<int>(platform::kPdfMargin + pitch * i) + 1;
      const int bottom = static_cast<int>(platform::kPdfMargin + pitch * (i + 1)) - 1;
      const int ink = dark(margin, top, width - margin, bottom);
      if (lines[static_cast<std::size_t>(i)].empty()) {
        EXPECT_EQ(ink, 0) << "blank line " << i + 1;
      } else {
        EXPECT_GT(ink, 20) << "line " << i + 1;
      }
    }
    // The right end of the first line: "Page 1" ends at column 80, within the
    // printable width, and the box drawings start after column 2.
    EXPECT_GT(dark(width / 2, margin, width - margin, margin + static_cast<int>(pitch)), 0);
  }
}

TEST_F(PdfPagesTest, AFileThatCannotBeCreatedIsAnErrorAndLeavesNothing) {
  const fs::path out = dir.path() / "no such folder" / "report.pdf";
  const std::string error =
      platform::WritePdfPages({{"line"}}, out, {"Error", platform::Paper::kLetter});
  EXPECT_NE(error.find("cannot create " + out.string()), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace kp::test
