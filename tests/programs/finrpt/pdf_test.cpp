// FINRPT's schedules through the PDF device on the real KV service: the PDF
// holds the pages of the text file of the same job, and ink where the text is.
#include <filesystem>

#include "platform/console.h"
#include "platform/kv_service.h"
#include "platform/pdf_pages.h"
#include "platform/session_store.h"
#include "programs/finrpt/finrpt.h"
#include "tests/programs/finrpt/finrpt_fixture.h"
#include "tests/support/pdf_tools.h"

namespace kp::test {
namespace {

namespace fs = std::filesystem;

class FinrptPdfTest : public FinrptTest {
 protected:
  void SetUpHome() {
    WriteChart(SmallBusinessLedger());
    platform::SessionStore store(home);
    ASSERT_EQ(store.CreateHome(), "");
    platform::DriveMap drives;
    drives.drives['A'] = data;
    drives.drives['B'] = program;
    ASSERT_EQ(store.WriteDrives(drives), "");
    ASSERT_EQ(store.UpdateValues([](platform::SessionValues& v) {
      v.Set(kValRunFlag, "66", kRunFlagValue);
      v.Set(kValClientCode, "AB", 0);
      v.SetText(kValStatementDate, "03/31/88");
      v.SetText(kValPeriodSettings, "0388");
      v.Set(kValReportMargin, "2", 2);
    }),
              "");
    ASSERT_EQ(store.Register(), "");
  }

  // All schedules to the output `device` ("2" text file, "4" PDF file);
  // returns the file it wrote.
  fs::path PrintSchedules(const std::string& device) {
    for (const auto& e : fs::directory_iterator(home / "reports")) fs::remove(e.path());
    platform::VirtualConsole console;
    console.PushKeys("2");         // Perform Report Grouping
    console.PushKeys("\r");        // the client list: AB
    console.PushKeys("\r\r\r\r");  // memo lines
    console.PushKeys("2");         // Print Support Schedules
    console.PushKeys(" ");         // the automatic grouping's message
    console.PushKeys("2");         // All F/S Lines
    console.PushKeys(device);
    console.PushKeys(" ");     // the notice naming the file
    console.PushKeys("\r\r");  // leave both boxes
    console.PushKeys("6");     // Return to Program Menu
    platform::KvServiceOptions options;
    options.lpPath = "";
    options.exec = [](const std::string&) { return true; };
    platform::KvService service(console, home, options);
    Finrpt finrpt(service);
    finrpt.Run();
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(home / "reports")) files.push_back(e.path());
    EXPECT_EQ(files.size(), 1u) << "one visible file, no spool file left";
    if (files.empty()) return {};
    return files[0];
  }

  fs::path home = root / "home";
};

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

TEST_F(FinrptPdfTest, ThePdfHoldsTheTextFilesPagesOnBothPapers) {
  SetUpHome();
  const fs::path textFile = PrintSchedules("2");
  ASSERT_FALSE(textFile.empty());
  const auto textPages = TextFilePages(ReadText(textFile));
  ASSERT_GE(textPages.size(), 15u) << "each schedule starts a page";

  for (platform::Paper paper : {platform::Paper::kLetter, platform::Paper::kA4}) {
    SCOPED_TRACE(platform::PaperName(paper));
    ASSERT_EQ(platform::WritePaper(home, paper), "");
    const fs::path pdf = PrintSchedules("4");
    ASSERT_EQ(pdf.extension(), ".pdf");
    EXPECT_EQ(pdf.filename().string().rfind("AB-0388-schedules-", 0), 0u) << pdf;
    std::string error;
    const auto pdfPages = PdfTextPages(pdf, platform::kPdfMargin, platform::kPdfPageLines, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(pdfPages.size(), textPages.size());
    for (std::size_t p = 0; p < textPages.size(); ++p) {
      std::vector<std::string> want, got;
      for (const auto& l : textPages[p]) want.push_back(TrimRight(l));
      for (const auto& l : pdfPages[p]) got.push_back(TrimRight(l));
      while (!got.empty() && got.back().empty()) got.pop_back();
      while (!want.empty() && want.back().empty()) want.pop_back();
      EXPECT_EQ(got, want) << "page " << p + 1;
    }
  }
}

}  // namespace
}  // namespace kp::test
