// The KV service on a virtual console, driven by a program on the frame with
// scripted keys.
#include "platform/kv_service.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

#include "core/errors.h"
#include "platform/menu_program.h"
#include "tests/platform/demo_program.h"
#include "tests/support/faulty_files.h"
#include "tests/platform/platform_fixture.h"

namespace kp::test {
namespace {

namespace fs = std::filesystem;
using platform::Key;
using platform::KvServiceOptions;

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

std::vector<fs::path> SpoolFiles(const fs::path& home) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(home / "reports", ec)) files.push_back(e.path());
  return files;
}

// Fails the Nth write (1-based) with ENOSPC, once.
struct FailingIo : test::FaultyFiles {
  explicit FailingIo(int failAt) {
    CountOnly({"write"});
    FailAt(failAt, ENOSPC);
  }
};

class KvServiceTest : public PlatformTest {};

// --- start-up and presence ------------------------------------------------------

TEST_F(KvServiceTest, WithoutASessionTheProgramPrintsTheThreeLinesAndEnds99) {
  DemoProgram program(MakeService());
  EXPECT_EQ(program.Run(), 99);
  EXPECT_EQ(plain.str(),
            "Error: the Kestrovan interrupt is not present.\r\r\n"
            "       Execute KV to set it up.\r\r\n"
            "       or verify that USERLIB.exe is in the search path.\r\r\n");
  EXPECT_EQ(console.ScreenText().find_first_not_of(" \n"), std::string::npos) << "nothing drawn";
  EXPECT_FALSE(fs::exists(home)) << "the check creates no session";
}

TEST_F(KvServiceTest, AClearedVectorIsRegisteredAgainWhenTheSessionExists) {
  SetUpSession();
  platform::SessionStore store(home);
  ASSERT_EQ(store.WriteVector({}), "");
  ASSERT_FALSE(store.Present());
  console.PushKeys("4");  // Return to Program Menu
  DemoProgram program(MakeService());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_TRUE(store.Present());
  EXPECT_EQ(plain.str(), "");
}

TEST_F(KvServiceTest, MenuShowsTheOptionsAndReturnHandsOverToTheMenuProgram) {
  SetUpSession();
  console.PushKeys("4");
  DemoProgram program(MakeService());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_TRUE(console.Showed("Print the Demo Report"));
  EXPECT_TRUE(console.Showed("Acme Ltd")) << "status line shows the company";
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (programs / "menu").string()) << "program names are lower-case executables";
  EXPECT_EQ(Value(kValNextProgram), "MENU");
  EXPECT_EQ(Value(kValProgramName), "KPDEMO");
  EXPECT_EQ(Value(kValVersion), "4.00");
}

TEST_F(KvServiceTest, RunFlagNotSetEndsTheProgramWithoutAMenu) {
  SetUpSession();
  platform::SessionStore(home).UpdateValues([](platform::SessionValues& v) { v.Set(kValRunFlag, "", 0); });
  DemoProgram program(MakeService());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_FALSE(console.Showed("Print the Demo Report"));
  EXPECT_TRUE(started.empty());
}

TEST_F(KvServiceTest, CtrlCIsTheEmergencyStopAtTheMenuTheOutputChoiceTheErrorBoxAndWhilePrinting) {
  struct Case {
    const char* where;
    const char* keys;
    int failWrite;  // the report file's Nth write fails with a full disk (the first is the cut-short mark)
  };
  const Case cases[] = {
      {"the menu", "\x03", 0},
      {"the output choice", "3\x03", 0},
      {"the error box of a full disk", "32\x03", 3},
      {"the error box of the first page's write", "32\x03", 2},
      {"a report printing", "32\x03", 0},
  };
  for (const Case& c : cases) {
    fs::remove_all(home);
    SetUpSession();
    FailingIo io(c.failWrite);
    console.PushKeys(c.keys);
    DemoProgram program(MakeService(KvServiceOptions{&io, std::nullopt, nullptr, nullptr}));
    program.reportLines = 400;
    EXPECT_EQ(program.Run(), Program::kEmergencyStopExit) << c.where;
    service.reset();  // the service ends with the program
    EXPECT_TRUE(started.empty()) << c.where;
    platform::SessionStore store(home);
    EXPECT_NE(store.Values().Value(kValRunFlag).number, kRunFlagValue) << c.where;
    const std::vector<fs::path> spooled = SpoolFiles(home);
    EXPECT_EQ(spooled.size(), std::string(c.keys).find('2') != std::string::npos ? 1u : 0u) << c.where;
    for (const fs::path& f : spooled) {
      const std::string text = ReadText(f);
      EXPECT_EQ(text.find("Line 400 "), std::string::npos) << c.where;
      EXPECT_TRUE(text.find("*** Report stopped by the user ***") != std::string::npos ||
                  text.find(platform::kUnfinishedReport) != std::string::npos)
          << c.where << ": a report cut short says so";
    }
  }
}

// The service's own screens that only show something (a notice, the key
// list, the viewer) end the program on Ctrl+C as every entry does.
TEST_F(KvServiceTest, CtrlCAtTheServicesOwnScreensIsTheEmergencyStopToo) {
  struct Case {
    const char* where;
    std::vector<Key> keys;
    const char* shown;  // once this is on the screen, `then` is typed
    std::vector<Key> then;
    bool damagedSession = false;
  };
  const Key ctrlC{Key::kCtrlC, 3};
  const Key one = Key::Char('1'), two = Key::Char('2'), three = Key::Char('3');
  const Case cases[] = {
      {"the menu's key list", {Key::Function(1), ctrlC}, "", {}},
      {"the free-memory box", {Key::Function(9), ctrlC}, "", {}},
      {"the statement date box", {Key::Function(2), ctrlC}, "", {}},
      {"the client list", {one, ctrlC}, "", {}},
      {"the report viewer", {three, one}, "Lines 1-", {ctrlC}},
      {"the viewer's search", {three, one}, "Lines 1-", {Key::Char('/'), Key::Char('a'), ctrlC}},
      {"the viewer's key list", {three, one}, "Lines 1-", {Key::Function(1), ctrlC}},
      {"the notice that names the report file", {three, two}, "The report is in", {ctrlC}},
      {"the notice of a damaged session", {ctrlC}, "", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    fs::remove_all(home);
    SetUpSession();
    if (c.damagedSession) WriteText(home / "session", "kestrovan-session 1\nvalue 1 0 \"AB");
    for (const Key& k : c.keys) console.PushKey(k);
    if (!c.then.empty()) console.PushKeysWhenShown(c.shown, c.then);
    DemoProgram program(MakeService());
    program.reportLines = 5;
    EXPECT_EQ(program.Run(), Program::kEmergencyStopExit);
    service.reset();  // the service ends with the program
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(console.KeysLeft(), 0u);
    EXPECT_NE(platform::SessionStore(home).Values().Value(kValRunFlag).number, kRunFlagValue);
  }
}

TEST_F(KvServiceTest, ADamagedSessionFileIsReportedAndAFreshSessionRuns) {
  SetUpSession();
  const std::string damaged = "kestrovan-session 1\nvalue 1 0 \"AB\"\nvalue 2 0 \"Acme";
  WriteText(home / "session", damaged);
  console.PushKeys(" 4");  // a key for the notice, then leave
  DemoProgram program(MakeService());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_TRUE(console.Showed("was damaged"));
  EXPECT_EQ(ReadText(home / "session.damaged"), damaged) << "the damaged file is kept";
  EXPECT_TRUE(platform::ParseValues(ReadText(home / "session")).has_value());
  EXPECT_EQ(started.size(), 1u);
}

// --- entry ---------------------------------------------------------------------

TEST_F(KvServiceTest, AnEntryReturnsTheTypedTextAndShowsIt) {
  SetUpSession();
  console.PushKeys("2");
  console.PushKeys("125.50\r");
  console.PushKeys("\r4");
  DemoProgram program(MakeService());
  program.Run();
  EXPECT_EQ(program.amount, "125.50");
  EXPECT_TRUE(console.Showed("Amount :"));
  EXPECT_TRUE(console.Showed("125.50"));
}

TEST_F(KvServiceTest, EscInAnEntryGoesBackToTheMenu) {
  SetUpSession();
  console.PushKeys("2");
  console.PushKeys("12\x1b");
  console.PushKeys("4");
  DemoProgram program(MakeService());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_EQ(program.amount, "");
  EXPECT_EQ(started.size(), 1u);
}

TEST_F(KvServiceTest, FunctionKeysInAnEntryArriveAsTheKeySetCharacters) {
  SetUpSession();
  ServiceClient kv(MakeService());
  const std::string keySet = "@*=\\_|{}[]";
  for (int f = 1; f <= 10; ++f) {
    console.PushKey(Key::Function(f));
    kv.ReadField(5);
    EXPECT_EQ(kv.text(), keySet.substr(static_cast<std::size_t>(f - 1), 1)) << "F" << f;
  }
}

// --- reports -------------------------------------------------------------------

TEST_F(KvServiceTest, AReportToTheFileDeviceHasPagesWithHeadings) {
  SetUpSession();
  console.PushKeys("3");   // Print the Demo Report
  console.PushKeys("2");   // Text file
  console.PushKeys(" ");   // the notice naming the file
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
    const std::string body = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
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
  console.PushKeys("3");   // Print the Demo Report: three reports
  console.PushKeys("2");   // Text file, once
  console.PushKeys(" ");   // the notice naming the file
  console.PushKeys("3");   // the same option again: a new job, asked again
  console.PushKeys("2");
  console.PushKeys(" ");
  console.PushKeys("4");
  DemoProgram program(MakeService());
  program.reportLines = 70;
  program.reportTitles = {"Schedule of Cash", "Schedule of Accounts receivable - trade", "Schedule of Inventory"};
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
  console.PushKeys("4");      // PDF file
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
  const fs::path pdf = files[0];
  EXPECT_EQ(pdf.extension(), ".pdf");
  EXPECT_EQ(pdf.filename().string().rfind("AB-0388-demo-report-", 0), 0u) << pdf;
  EXPECT_TRUE(console.Showed(pdf.filename().string())) << "the file's name is shown";
  const std::string bytes = ReadText(pdf);
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(pdf.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0044, 0044) << "readable as the text files are";
  EXPECT_EQ(CountOf(bytes, "/Type /Page\n") + CountOf(bytes, "/Type /Page "), 3) << "130 lines take three pages";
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

// A one-key answer ends with its key: no ENTER is read after it.
TEST_F(KvServiceTest, AOneKeyAnswerTakesTheFirstKey) {
  SetUpSession();
  ServiceClient kv(MakeService());
  console.PushKeys("b");
  kv.ReadLine(1);
  EXPECT_EQ(kv.text(), "b");
  console.PushKeys("\r");
  kv.ReadLine(1);
  EXPECT_EQ(kv.text(), "") << "ENTER alone: an empty answer";
  console.PushKey({Key::kEsc, 0});
  kv.ReadLine(1);
  EXPECT_EQ(kv.escape(), kEscapePressed);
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
                    "\"\nfor a in \"$@\"; do last=\"$a\"; done\ncp \"$last\" \"" + (dir / "printed").string() +
                    "\"\n");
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

// --- files ---------------------------------------------------------------------

TEST_F(KvServiceTest, ResolvePathMapsDrivesAndRefusesNamesThatLeaveTheirDirectory) {
  SetUpSession();
  WriteText(data / "cab0388.gl1", "x");  // copied from DOS media in lower case
  ServiceClient kv(MakeService());
  struct Case {
    std::string in;
    int result;
    fs::path path;
  } cases[] = {
      {"A:^CAB0388.GL1", 1, data / "cab0388.gl1"},
      {"^CAB0388.GL1", 1, data / "cab0388.gl1"},
      {"a:^NEW.GL2", 1, data / "NEW.GL2"},
      {"B:^FINRPT", 1, programs / "finrpt"},
      {"B:^DEFAULT.GL3", 1, programs / "DEFAULT.GL3"},
      {"^../x", 0, {}},
      {"A:^..", 0, {}},
      {"A:^/etc/passwd", 0, {}},
      {"A:^sub/x", 0, {}},
      {"A:^a\\b", 0, {}},
      {"K:^X", 0, {}},
      {"C:^X", 0, {}},
  };
  for (const Case& c : cases) {
    kv.ResolvePath(1, c.in);
    EXPECT_EQ(kv.number(), c.result) << c.in;
    EXPECT_EQ(kv.text(), c.path.string()) << c.in;
  }
  EXPECT_EQ(kv.ResolvePath(2, "CAB0388.GL1^CAB0388.BAK"), 1);
  EXPECT_EQ(kv.ResolvePath(2, "MISSING.GL1^X.GL1"), 0);
  EXPECT_EQ(kv.ResolvePath(2, "CAB0388.GL1^../X"), 0);
}

TEST_F(KvServiceTest, ARefusedNameIsABadFileNameForTheRecordFiles) {
  SetUpSession();
  ServiceClient kv(MakeService());
  RecordingErrors errors(ErrorChoice::kContinue, 1);
  RecordFiles files(kv, errors);
  // Continue tries the locate again; the user then leaves for the menu.
  EXPECT_THROW(files.Open("../ESCAPE.DAT", 1, 128), BackToMenu);
  EXPECT_EQ(errors.numbers, (std::vector<int>{kErrBadFileName, kErrBadFileName}));
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_FALSE(fs::exists(dir / "ESCAPE.DAT"));
}

TEST_F(KvServiceTest, SharedValuesPersistAndTheDateMovesThePeriod) {
  SetUpSession();
  {
    ServiceClient kv(MakeService());
    kv.PutSharedValue(kValStatementDate, "06/30/89");
    kv.PokeSharedByte(kCellFixedClientFlag, 1);
    EXPECT_EQ(kv.GetSharedValue(kValDrives, 1), 0);
    EXPECT_EQ(kv.text(), "A:");
    kv.GetSharedValue(kValDrives, 0);
    EXPECT_EQ(kv.text(), "B:");
    kv.GetSharedValue(kValMenuProgram);
    EXPECT_EQ(kv.text(), "MENU");
  }
  ServiceClient again(MakeService());
  again.GetSharedValue(kValPeriodSettings);
  EXPECT_EQ(again.text().substr(0, 4), "0689");
  EXPECT_EQ(again.PeekSharedByte(kCellFixedClientFlag), 1);
  EXPECT_EQ(again.GetSharedValue(kValRunFlag), kRunFlagValue);
}

TEST_F(KvServiceTest, ReadClientCodeListsTheChartsOfThePeriod) {
  SetUpSession();
  WriteChart("CAB0388.GL1", "Acme Ltd");
  WriteChart("cx0388.gl1", "Xylo Co");
  WriteChart("CZZ0488.GL1", "Other Period");
  WriteText(data / "CQ0388.GL1", "short");
  ServiceClient kv(MakeService());
  console.PushKeys("x\r");
  kv.ReadClientCode(2, "");
  EXPECT_EQ(kv.text(), "X");
  EXPECT_TRUE(console.Showed("Xylo Co"));
  EXPECT_TRUE(console.Showed("Acme Ltd"));
  EXPECT_TRUE(console.Showed("(unreadable chart)"));
  EXPECT_FALSE(console.Showed("Other Period"));
}

TEST_F(KvServiceTest, TheClientListShowsTheCurrentClientFirstAndEnterTakesIt) {
  SetUpSession();  // current client AB
  WriteChart("CAA0388.GL1", "Aardvark Inc");
  WriteChart("CAB0388.GL1", "Acme Ltd");
  ServiceClient kv(MakeService());
  console.PushKeys("\r");
  kv.ReadClientCode(2, "");
  EXPECT_EQ(kv.text(), "AB");
  EXPECT_TRUE(console.Showed("Acme Ltd  (current)"));
  // A current client without a chart for the period is still offered first.
  kv.PutSharedValue(kValClientCode, "QQ");
  console.PushKeys("\r");
  kv.ReadClientCode(2, "");
  EXPECT_EQ(kv.text(), "QQ");
  EXPECT_TRUE(console.Showed("(no chart for this period)"));
}

TEST_F(KvServiceTest, TheClientDateDialogExplainsAClientItCannotLoad) {
  SetUpSession();  // 03/31/88, period 0388
  WriteChart("CAB0388.GL1", "Acme Ltd");
  WriteChart("CXY1287.GL1", "Xylo Co");
  WriteChart("CXY0188.GL1", "Xylo Co");
  WriteChart("CXY0788.GL1", "Xylo Co");
  ServiceClient kv(MakeService());
  struct Case {
    std::string client;
    std::vector<std::string> shown;
    std::string dateOffered;  // what ENTER in the date field takes
  };
  const std::vector<Case> cases = {
      {"XY",
       {"XY  (no chart for 03/31/88)", "Client XY has no chart of accounts for 03/88. It has charts",
        "for 12/87 01/88 07/88. The nearest is 01/88: change the date", "to 01/31/88, or choose another client."},
       "01/31/88"},
      {"QQ", {"QQ  (unknown client)", "There is no client QQ on the data drive:", "Choose another client."}, "03/31/88"},
      {"AB", {"Client:          AB  Acme Ltd"}, "03/31/88"},
  };
  for (const Case& c : cases) {
    console.screens.clear();
    // The status line still names the previous client's company: the dialog
    // never shows it for another client.
    kv.PutSharedValue(kValCompanyName, "Acme Ltd");
    kv.PutSharedValue(kValClientCode, c.client);
    console.PushKeys("1\r");
    kv.ClientDateDialog(1, "");
    EXPECT_EQ(kv.text(), c.dateOffered) << c.client;
    for (const std::string& text : c.shown) EXPECT_TRUE(console.Showed(text)) << c.client << ": " << text;
    if (c.client != "AB") {
      EXPECT_FALSE(console.Showed(c.client + "  Acme Ltd")) << c.client;
    }
  }
}

TEST_F(KvServiceTest, TheMenuKeepsTheClientUntilAnEmptyReplyDropsIt) {
  // F2 then Esc, F9, a date change then option 1 with ENTER on the list:
  // the session's client stays AB throughout.
  SetUpSession();
  WriteChart("CAB0488.GL1", "Acme Ltd");
  console.PushKey(Key::Function(2));
  console.PushKey(Key{Key::kEsc, 27});
  console.PushKey(Key::Function(9));
  console.PushKeys(" ");
  console.PushKey(Key::Function(2));
  console.PushKeys("4/30/88\r");
  console.PushKeys("1\r");
  console.PushKeys("4");
  {
    DemoProgram program(MakeService());
    program.Run();
  }
  EXPECT_EQ(Value(kValClientCode), "AB");
  EXPECT_EQ(Value(kValStatementDate), "04/30/88");
  EXPECT_TRUE(console.Showed("Acme Ltd  (current)"));
}

TEST_F(KvServiceTest, AnAccountIsPickedFromTheLookupListWithTheArrowsAndEnter) {
  SetUpSession();
  ServiceClient kv(MakeService());
  auto openList = [&] {
    kv.MessageBox(1, 15, "General Ledger Account Lookup");
    service->Print("The account number entered *1500      *   ");
    kv.NewLine();
    service->Print("   is invalid.  You may PageUp/Down       ");
    for (const char* line : {"1010        Cash in Bank", "1200        Receivables", "2000        Payables"}) {
      kv.NewLine();
      service->Print(line);
    }
  };
  openList();
  // Down, Down, Up, Down: the second account; ENTER takes it to the prompt.
  for (Key k : {Key{Key::kDown, 0}, Key{Key::kDown, 0}, Key{Key::kUp, 0}, Key{Key::kDown, 0}, Key{Key::kEnter, 13}}) {
    console.PushKey(k);
  }
  EXPECT_EQ(kv.EscapeMode(1), kKeyEnter);
  kv.MessageBox(1, 0, "");
  console.PushKeys("\r");
  kv.ReadLine();
  EXPECT_EQ(kv.text(), "1200");
  // Past the last listed account Down pages on, as the list expects.
  openList();
  for (int i = 0; i < 4; ++i) console.PushKey(Key{Key::kDown, 0});
  EXPECT_EQ(kv.EscapeMode(1), kKeyDown);
  // Esc offers nothing.
  console.PushKey(Key{Key::kUp, 0});
  console.PushKeys("\x1b");
  kv.EscapeMode(1);
  kv.MessageBox(1, 0, "");
  console.PushKeys("\r");
  kv.ReadLine();
  EXPECT_EQ(kv.text(), "");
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

TEST_F(KvServiceTest, FreeMemoryShowsTheFiguresOfThisProcess) {
  SetUpSession();
  console.PushKey(Key::Function(9));
  console.PushKeys(" 4");
  DemoProgram program(MakeService());
  program.Run();
  EXPECT_TRUE(console.Showed("Process resident"));
  EXPECT_GT(service->FreeMemory(), 0);
}

TEST_F(KvServiceTest, F2AtTheMenuChangesTheStatementDateOnly) {
  SetUpSession();
  console.PushKey(Key::Function(2));
  console.PushKeys("13/01/88\r");  // refused
  console.PushKeys("4/30/88\r");
  console.PushKeys("4");
  DemoProgram program(MakeService());
  program.Run();
  EXPECT_TRUE(console.Showed("New date (MM/DD/YY) :"));
  EXPECT_GE(console.beeps, 1);
  EXPECT_EQ(Value(kValStatementDate), "04/30/88");
  EXPECT_EQ(Value(kValPeriodSettings).substr(0, 4), "0488");
}

TEST_F(KvServiceTest, ShowRunErrorGivesTheUsersChoice) {
  SetUpSession();
  ServiceClient kv(MakeService());
  for (const auto& [keys, choice] : std::vector<std::pair<std::string, int>>{{"2", 2}, {"3", 3}, {"1", 1}, {"\x1b", 3}}) {
    console.PushKeys(keys);
    EXPECT_EQ(kv.ShowRunError(53, "CAB0388.GL1"), choice) << keys;
    EXPECT_EQ(kv.text(), "") << keys;
  }
  // Ctrl+C: the menu, with the character that makes it the emergency stop.
  console.PushKeys("\x03");
  EXPECT_EQ(kv.ShowRunError(53, "CAB0388.GL1"), 3);
  EXPECT_EQ(kv.text(), std::string(1, kCtrlC));
  EXPECT_TRUE(console.Showed("Error 53: File not found"));
  EXPECT_TRUE(console.Showed("CAB0388.GL1"));
}

// The service's heading text and frames follow the programs' colour rule: a
// pair whose two cells are equal is white on black.
TEST_F(KvServiceTest, HeadingTextAndFramesFollowTheColourRule) {
  struct Case {
    int fg, bg, hi;
    ColourPair normal, highlight;
  };
  const Case cases[] = {
      {14, 1, 15, {14, 1}, {15, 1}},
      {14, 1, 1, {14, 1}, {7, 0}},  // highlight cell equals the background
      {3, 3, 15, {7, 0}, {15, 3}},  // normal cells equal: only the normal pair
      {5, 5, 5, {7, 0}, {7, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fg) + "/" + std::to_string(c.bg) + "/" + std::to_string(c.hi));
    fs::remove_all(home);
    SetUpSession();
    ServiceClient kv(MakeService());
    kv.PokeSharedByte(kCellNormalFg, c.fg);
    kv.PokeSharedByte(kCellNormalBg, c.bg);
    kv.PokeSharedByte(kCellHighlightFg, c.hi);
    kv.ShowScreenTitle("Colours");
    service->Locate(6, 3);
    kv.BodyTextMode();
    service->Print("BODY");
    kv.HeadingTextMode();
    service->Print("HEAD");
    EXPECT_EQ((ColourPair{console.FgAt(5, 2), console.BgAt(5, 2)}), c.normal);
    EXPECT_EQ((ColourPair{console.FgAt(5, 6), console.BgAt(5, 6)}), c.highlight);
    kv.MessageBox(1, 1, "Box");
    const int top = console.FindRow("Box");
    ASSERT_GE(top, 0);
    const int col = console.FindInRow(top, "Box") - 2;  // the frame's line left of the title
    EXPECT_EQ(console.FgAt(top, col), c.highlight.fg);
    EXPECT_NE(console.FgAt(top, col), console.BgAt(top, col)) << "the frame can be seen";
  }
}

TEST_F(KvServiceTest, MessageBoxRowAndDigitSubFunctions) {
  SetUpSession();
  ServiceClient kv(MakeService());
  kv.MessageBox(1, 15, "General Ledger Account Lookup");
  service->Print("first line\r\nsecond line\r\nthird line");
  // Sub-function 2: the window goes on from that row, cleared from there.
  EXPECT_EQ(kv.MessageBox(2, 1, ""), 1);
  service->Print("NEW");
  const std::string screen = console.ScreenText();
  EXPECT_NE(screen.find("first line"), std::string::npos);
  EXPECT_EQ(screen.find("second line"), std::string::npos);
  EXPECT_EQ(screen.find("third line"), std::string::npos);
  EXPECT_NE(screen.find("NEW"), std::string::npos);
  kv.MessageBox(1, 0, "");
  // Sub-function 7: the digit, or 1 for a longer text or 0.
  for (const auto& [text, number] : std::vector<std::pair<std::string, int>>{{"5", 5}, {"0", 1}, {"42", 1}, {"x", 0}}) {
    EXPECT_EQ(kv.MessageBox(7, 0, text), number) << text;
  }
}

// --- the program menu -------------------------------------------------------------

class MenuTest : public PlatformTest {
 protected:
  void Install(const std::string& name) {
    WriteText(programs / name, "#!/bin/sh\n");
    ::chmod((programs / name).c_str(), 0755);
  }
};

TEST_F(MenuTest, ListsTheInstalledProgramsAndStartsTheChosenOne) {
  SetUpSession();
  Install("finrpt");
  Install("ledreg");
  Install("clearkv");
  WriteText(programs / "ledytd", "not executable");
  console.PushKeys("3");
  platform::MenuProgram menu(MakeService());
  EXPECT_EQ(menu.Run(), 0);
  EXPECT_TRUE(console.Showed("Financial Statements"));
  EXPECT_TRUE(console.Showed("Ledger Registers"));
  EXPECT_FALSE(console.Showed("Year-to-Date Ledger"));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (programs / "ledreg").string());
  EXPECT_EQ(Value(kValNextProgram), "LEDREG");
  platform::SessionStore store(home);
  EXPECT_EQ(store.Values().Value(kValRunFlag).number, kRunFlagValue);
}

TEST_F(MenuTest, ExitEndsTheSession) {
  SetUpSession();
  console.PushKeys("2");
  platform::MenuProgram menu(MakeService());
  EXPECT_EQ(menu.Run(), 0);
  EXPECT_TRUE(started.empty());
  platform::SessionStore store(home);
  EXPECT_NE(store.Values().Value(kValRunFlag).number, kRunFlagValue);
}

TEST_F(MenuTest, ChoosingAClientTakesItsCompanyName) {
  SetUpSession();
  WriteChart("CXY0388.GL1", "Xylo Trading");
  console.PushKeys("1");     // Change Client/System Date
  console.PushKeys("2");     // Choose another client
  console.PushKeys("xy\r");  // the client
  console.PushKeys("2");     // Exit
  platform::MenuProgram menu(MakeService());
  menu.Run();
  EXPECT_EQ(Value(kValClientCode), "XY");
  EXPECT_EQ(Value(kValCompanyName), "Xylo Trading");
}

TEST_F(MenuTest, ChangingTheDateSelectsTheNewPeriodAndKeepsTheClient) {
  SetUpSession();  // client AB
  WriteChart("CAB0488.GL1", "Acme Ltd");
  console.PushKeys("1");
  console.PushKeys("1");          // Change the statement date
  console.PushKeys("04/30/88\r");
  console.PushKeys("2");
  platform::MenuProgram menu(MakeService());
  menu.Run();
  EXPECT_EQ(Value(kValStatementDate), "04/30/88");
  EXPECT_EQ(Value(kValPeriodSettings).substr(0, 4), "0488");
  EXPECT_EQ(Value(kValClientCode), "AB");
  EXPECT_EQ(Value(kValCompanyName), "Acme Ltd");
}

}  // namespace
}  // namespace kp::test
