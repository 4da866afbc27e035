// The KV service's reports: pages and headings, jobs of several parts, the
// devices (viewer, text file, printer, PDF), stopping and a full disk.
#include "platform/kv_service.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/errors.h"
#include "platform/menu_program.h"
#include "tests/platform/demo_program.h"
#include "tests/platform/kv_service_fixture.h"

namespace kp::test {
namespace {

namespace fs = std::filesystem;

// --- reports -------------------------------------------------------------------

TEST_F(KvServiceTest, AReportToTheFileDeviceHasPagesWithHeadings) {
  SetUpSession();
  console.PushKeys("3");  // Print the Demo Report
  console.PushKeys("2");  // Text file
  console.PushKeys(" ");  // the notice naming the file
  console.PushKeys("4");
  DemoProgram program(MakeService());
  program.reportLines = 130;
  program.Run();

  const fs::path file = service->lastReportFile();
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.parent_path(), home / "reports");
  EXPECT_TRUE(console.Showed(file.filename().string())) << "the file's name is shown";
  const std::string text = ReadText(file);
  EXPECT_EQ(CountOf(text, "\f"), 2) << "130 lines take three pages";
  EXPECT_EQ(CountOf(text, "Acme Ltd"), 3);
  EXPECT_NE(text.find("Page 3"), std::string::npos);
  EXPECT_EQ(CountOf(text, "Demo Report"), 3);
  EXPECT_EQ(CountOf(text, "Line      Text"), 3);
  EXPECT_NE(text.find("Line 130  demo text\n"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  std::size_t start = 0;
  for (int page = 0; page < 3; ++page) {
    std::size_t end = text.find('\f', start);
    const std::string body =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    EXPECT_LE(CountOf(body, "\n"), platform::kPageLength) << "page " << page + 1;
    start = end + 1;
  }
  EXPECT_EQ(SpoolFiles(home).size(), 1u);
}

// The reports of one menu choice are one job: the output is asked once, the
// parts follow each other in one file, each from a new page with its own
// headings, and the file is named by client, period and what they share.
TEST_F(KvServiceTest, TheReportsOfOneMenuChoiceGoToOneFile) {
  SetUpSession();
  console.PushKeys("3");  // Print the Demo Report: three reports
  console.PushKeys("2");  // Text file, once
  console.PushKeys(" ");  // the notice naming the file
  console.PushKeys("3");  // the same option again: a new job, asked again
  console.PushKeys("2");
  console.PushKeys(" ");
  console.PushKeys("4");
  DemoProgram program(MakeService());
  program.reportLines = 70;
  program.reportTitles = {"Schedule of Cash", "Schedule of Accounts receivable - trade",
                          "Schedule of Inventory"};
  program.Run();

  // Had a part asked again, the keys would have run out of step: the second
  // job's file would be missing and the program would not have ended.
  const std::vector<fs::path> files = SpoolFiles(home);
  ASSERT_EQ(files.size(), 2u) << "one file per menu choice";
  EXPECT_EQ(started.size(), 1u);
  for (const fs::path& file : files) {
    // Named by the period and what the parts share (the demo program keeps
    // no client of its own, so the client code may be gone by the second).
    EXPECT_NE(file.filename().string().find("0388-schedules-"), std::string::npos) << file;
    const std::string text = ReadText(file);
    const std::size_t cash = text.find("Schedule of Cash");
    const std::size_t receivables = text.find("Schedule of Accounts receivable - trade");
    const std::size_t inventory = text.find("Schedule of Inventory");
    EXPECT_LT(cash, receivables);
    EXPECT_LT(receivables, inventory) << "the parts in order";
    EXPECT_EQ(CountOf(text, "\f"), 5) << "70 lines take two pages, and each part starts a page";
    EXPECT_EQ(CountOf(text, "Page 1\n"), 3) << "each part numbers its own pages";
    EXPECT_EQ(CountOf(text, "Line 70   demo text\n"), 3);
  }
}

TEST_F(KvServiceTest, AReportWhosePagesTheProgramMakesHasNoHeadingsAndBreaksAtEndPrinting) {
  SetUpSession();
  console.PushKeys("2");  // Text file
  console.PushKeys(" ");  // the notice naming the file
  platform::KvService& kv = MakeService();
  ServiceClient client(kv);
  client.SetReportHeading(0, "CUSTOM REPORT");
  client.Invoke(kChooseOutput, 0, 1);
  ASSERT_EQ(client.number(), kOutputFile);
  kv.PrinterWrite("first page\r\n");
  EXPECT_EQ(client.LinePrinted(1), 1);  // no headings on the page
  client.EndPrinting(1);
  kv.PrinterWrite("second page\r\n");
  EXPECT_EQ(client.LinePrinted(1), 1);
  for (int i = 0; i < 70; ++i) {
    kv.PrinterWrite("line\r\n");
    client.LinePrinted(1);
  }
  client.RestoreAfterReport(kOutputFile);
  console.PushKeys("\r");
  client.ReadField(5);  // the next question finishes the job: the file is named
  const std::string text = ReadText(service->lastReportFile());
  EXPECT_EQ(text.substr(0, 13), "first page\n\fs");
  EXPECT_EQ(CountOf(text, "\f"), 1) << "only the program ends a page, however long";
  EXPECT_EQ(text.find("Acme Ltd"), std::string::npos);
}

TEST_F(KvServiceTest, AReportToTheScreenIsShownInTheViewer) {
  SetUpSession();
  console.PushKeys("3");
  console.PushKeys("1");  // Screen
  // Typed ahead while the report prints: only F3 and Esc would stop it.
  console.PushKey({Key::kEnd, 0});
  console.PushKeys("q4");
  DemoProgram program(MakeService());
  program.reportLines = 30;
  program.Run();
  EXPECT_TRUE(console.Showed("Line 1    demo text"));
  EXPECT_TRUE(console.Showed("Line 30   demo text")) << "End shows the last lines";
  EXPECT_TRUE(SpoolFiles(home).empty());
  EXPECT_EQ(started.size(), 1u);
}

TEST_F(KvServiceTest, EscWhilePrintingStopsTheReportAndKeepsWhatWasWritten) {
  SetUpSession();
  console.PushKeys("3");
  console.PushKeys("2");
  console.PushKeys("\x1b");  // read by the pacing call
  console.PushKeys(" 4");    // the notice, then leave
  DemoProgram program(MakeService());
  program.reportLines = 500;
  EXPECT_EQ(program.Run(), 0);
  const fs::path file = service->lastReportFile();
  ASSERT_FALSE(file.empty());
  const std::string text = ReadText(file);
  EXPECT_NE(text.find("Line 1 "), std::string::npos);
  EXPECT_EQ(text.find("Line 2 "), std::string::npos) << "stopped at the first pacing call";
  EXPECT_NE(text.find("*** Report stopped by the user ***"), std::string::npos);
  EXPECT_TRUE(console.Showed("Report stopped"));
  EXPECT_EQ(started.size(), 1u) << "back at the menu, which then hands over";
}

// The PDF device: the pages go to a PDF file named like the text file and
// shown; a report stopped on the way leaves nothing in the spool.
TEST_F(KvServiceTest, APdfReportIsNamedAndShownAndAStoppedOneLeavesNothing) {
  SetUpSession();
  console.PushKeys("3");
  console.PushKeys("4");     // PDF file
  console.PushKeys("\x1b");  // read by the pacing call
  console.PushKeys("3");
  console.PushKeys("4");
  console.PushKeys(" ");  // the notice naming the file
  console.PushKeys("4");
  DemoProgram program(MakeService());
  program.reportLines = 130;
  EXPECT_EQ(program.Run(), 0);

  const std::vector<fs::path> files = SpoolFiles(home);
  ASSERT_EQ(files.size(), 1u) << "the second report's PDF only";
  const fs::path& pdf = files[0];
  EXPECT_EQ(pdf.extension(), ".pdf");
  EXPECT_EQ(pdf.filename().string().rfind("AB-0388-demo-report-", 0), 0u) << pdf;
  EXPECT_TRUE(console.Showed(pdf.filename().string())) << "the file's name is shown";
  const std::string bytes = ReadText(pdf);
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(pdf.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0044, 0044) << "readable as the text files are";
  EXPECT_EQ(CountOf(bytes, "/Type /Page\n") + CountOf(bytes, "/Type /Page "), 3)
      << "130 lines take three pages";
  EXPECT_TRUE(console.Showed("Report stopped; no PDF file was written."));
}

TEST_F(KvServiceTest, F3WhilePrintingStopsTheReportAndTypedAheadKeysStay) {
  SetUpSession();
  ServiceClient kv(MakeService());
  console.PushKeys("1");  // Screen
  kv.ChooseOutput();
  console.PushKeys("x");
  console.PushKey(Key::Function(3));
  service->PrinterWrite("a line\r\n");
  EXPECT_EQ(kv.LinePrinted(1), 0);
  EXPECT_EQ(kv.escape(), kEscapePressed);
  // The "x" typed before F3 is still there for the next entry.
  console.PushKeys("\r");
  kv.ReadField(5);
  EXPECT_EQ(kv.text(), "x");
}

// F4 while a report prints: the next report of the job asks for the output
// again, and the first job is finished there.
TEST_F(KvServiceTest, F4WhilePrintingAsksForTheNextPartsOutput) {
  SetUpSession();
  ServiceClient kv(MakeService());
  kv.SetReportHeading(0, "First");
  console.PushKeys("2");  // Text file
  kv.ChooseOutput();
  console.PushKey(Key::Function(4));
  service->PrinterWrite("first part\r\n");
  kv.LinePrinted(1);
  kv.RestoreAfterReport(2);
  kv.SetReportHeading(0, "Second");
  console.PushKeys(" 2");  // the notice naming the first file; asked again: text file
  EXPECT_EQ(kv.ChooseOutput(), 2);
  service->PrinterWrite("second part\r\n");
  kv.RestoreAfterReport(2);
  console.PushKeys(" \r");  // the second notice, then the entry that finishes the job
  kv.ReadField(5);
  const std::vector<fs::path> files = SpoolFiles(home);
  ASSERT_EQ(files.size(), 2u);
  std::string all;
  for (const fs::path& f : files) all += ReadText(f);
  EXPECT_EQ(CountOf(all, "first part"), 1);
  EXPECT_EQ(CountOf(all, "second part"), 1);
}

TEST_F(KvServiceTest, ADiskFullIsShownWithRetryAndTheReportIsComplete) {
  SetUpSession();
  FailingIo io(3);  // the cut-short mark, then the report page by page: the second page fails
  console.PushKeys("3");
  console.PushKeys("2");
  console.PushKeys("2");  // Retry at the error
  console.PushKeys(" 4");
  DemoProgram program(MakeService(KvServiceOptions{&io, std::nullopt, nullptr, nullptr}));
  program.reportLines = 200;
  program.Run();
  EXPECT_TRUE(console.Showed("Error 61: Disk full"));
  EXPECT_TRUE(console.Showed("No space left on device")) << "the system's reason beside the file";
  const std::string text = ReadText(service->lastReportFile());
  for (int i = 1; i <= 200; ++i) {
    EXPECT_EQ(CountOf(text, "Line " + std::to_string(i) + " "), 1) << "line " << i;
  }
}

TEST_F(KvServiceTest, ADiskFullAnsweredWithMenuStopsTheReport) {
  SetUpSession();
  FailingIo io(3);
  console.PushKeys("3");
  console.PushKeys("2");
  console.PushKeys("3");  // Return to the Menu at the error
  console.PushKeys("4");
  DemoProgram program(MakeService(KvServiceOptions{&io, std::nullopt, nullptr, nullptr}));
  program.reportLines = 200;
  EXPECT_EQ(program.Run(), 0);
  const std::string text = ReadText(service->lastReportFile());
  EXPECT_EQ(text.find("Line 200 "), std::string::npos);
  EXPECT_NE(text.find("Line 1 "), std::string::npos) << "what was written stays";
  EXPECT_EQ(started.size(), 1u);
}

TEST_F(KvServiceTest, WithoutLpThePrinterIsNotOffered) {
  SetUpSession();
  ServiceClient kv(MakeService());
  console.PushKeys("3\x1b");  // 3 is refused; Esc leaves
  kv.ChooseOutput();
  EXPECT_EQ(kv.escape(), kEscapePressed);
  EXPECT_TRUE(console.Showed("lp command is not installed"));
  EXPECT_GE(console.beeps, 1);
}

TEST_F(KvServiceTest, ThePrinterGetsTheReportThroughLpWithoutAShell) {
  SetUpSession();
  // A stand-in for lp that keeps its arguments and the file it was given.
  const fs::path lp = dir / "lp";
  WriteText(lp, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + (dir / "args").string() +
                    "\"\nfor a in \"$@\"; do last=\"$a\"; done\ncp \"$last\" \"" +
                    (dir / "printed").string() + "\"\n");
  ::chmod(lp.c_str(), 0755);
  console.PushKeys("3");
  console.PushKeys("3");  // Printer
  console.PushKeys("4");
  DemoProgram program(MakeService(KvServiceOptions{nullptr, lp.string(), nullptr, nullptr}));
  program.reportLines = 70;
  program.Run();
  const std::string args = ReadText(dir / "args");
  EXPECT_EQ(args.substr(0, args.find("--\n") + 3), "-t\nDemo Report\n--\n");
  const std::string printed = ReadText(dir / "printed");
  EXPECT_NE(printed.find("Line 70 "), std::string::npos);
  EXPECT_EQ(printed.back(), '\f') << "the last page is ejected";
  EXPECT_TRUE(SpoolFiles(home).empty()) << "the spool file is removed once printed";
}

TEST_F(KvServiceTest, PrinterOutputWithoutAReportIsCountedAndShownOnTheScreen) {
  SetUpSession();
  ServiceClient kv(MakeService());
  service->PrinterWrite("first\r\n");
  EXPECT_EQ(kv.LinePrinted(1), 1);
  EXPECT_EQ(kv.Invoke(kPrintTitleLine, 0, 0, "A Title"), 2);
  service->PrinterWrite(" \r\n \r\n");
  EXPECT_EQ(kv.LinePrinted(2), 4);
  kv.EndPrinting(4);
  service->PrinterWrite("second page\r\n");
  EXPECT_EQ(kv.LinePrinted(1), 1) << "EndPrinting started a new page";
  console.PushKeys("\x1b");  // leaves the viewer
  console.PushKeys("\r");
  kv.ReadLine();
  EXPECT_TRUE(console.Showed("Printer output"));
  EXPECT_TRUE(console.Showed("second page"));
}

TEST_F(KvServiceTest, TheOutputChoiceComesOnAClearScreen) {
  SetUpSession();
  ServiceClient kv(MakeService());
  kv.MessageBox(5, 0, "");  // a framed area the program left
  service->Locate(20, 10);
  service->Print("Enter the department number mask :");
  console.PushKeys("\x1b");
  kv.ChooseOutput();
  ASSERT_TRUE(console.Showed("Report Output"));
  for (const std::string& screen : console.screens) {
    if (screen.find("Report Output") != std::string::npos) {
      EXPECT_EQ(screen.find("department number mask"), std::string::npos) << screen;
    }
  }
}

}  // namespace
}  // namespace kp::test
