/*
 * Runs report jobs into temporary spool folders and checks their headings, page breaks, line ends,
 * file names and what a report cut short leaves behind. A job is opened on a folder, given text,
 * paced where a page may break and finished, then read back through path() or lines(). The tests
 * of kills and failures first count the file system calls of a good run, then repeat that run with
 * the fault at each call in turn.
 */
#include "platform/report_job.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "tests/support/faulty_files.h"
#include "tests/support/test_files.h"

namespace kp::platform {
namespace {

using test::ReadText;
using test::TempDir;

// Sets neither a date line nor heading lines, so a block made from these is three lines: the first
// line, the title and a blank. The page break counts below rest on that.
ReportHeadings Headings() {
  ReportHeadings h;
  h.company = "Acme Ltd";
  h.title = "Trial Balance";
  h.runDate = "01/02/24";
  return h;
}

TEST(HeadingBlockTest, CompanyTitleAndDateLineAreCentredWithThePageNumberAtTheRight) {
  ReportHeadings h = Headings();
  h.dateLine = "As of 03/31/88 - Unaudited";
  // The balance sheet's two date columns: heading 2 continues heading 1 up
  // to its carriage return, heading 4 continues heading 3.
  h.lines = {"   As of 03/31/88", "    As of 02/29/88\r", "   --------------", "  --------------"};
  const std::vector<std::string> block = HeadingBlock(h, 12);
  ASSERT_EQ(block.size(), 7u);
  EXPECT_EQ(block[0].size(), 80u) << "the page number ends at the report width";
  EXPECT_EQ(block[0].find("01/02/24"), 0u);
  // Centring puts half of the spare width on the left, rounded down: (80 - 8) / 2 = 36 for the
  // company, (80 - 13) / 2 = 33 for the title and (80 - 26) / 2 = 27 for the date line. "Page 12"
  // is 7 wide and so starts at 80 - 7 = 73.
  EXPECT_EQ(block[0].find("Acme Ltd"), 36u);
  EXPECT_EQ(block[0].find("Page 12"), 73u);
  EXPECT_EQ(block[1], std::string(33, ' ') + "Trial Balance");
  EXPECT_EQ(block[2], std::string(27, ' ') + "As of 03/31/88 - Unaudited");
  const std::vector<std::string> rest(block.begin() + 3, block.end());
  const std::vector<std::string> expected = {"", "   As of 03/31/88    As of 02/29/88",
                                             "   --------------  --------------", ""};
  EXPECT_EQ(rest, expected) << "heading lines run on; a CR ends a printed line";
}

TEST(HeadingBlockTest, TheMarginShiftsEverythingAndEmptyHeadingsTakeNoLines) {
  ReportHeadings h = Headings();
  h.margin = 5;
  h.width = 40;
  const std::vector<std::string> block = HeadingBlock(h, 1);
  ASSERT_EQ(block.size(), 3u) << "first line, title, blank";
  EXPECT_EQ(block[0].find("01/02/24"), 5u);
  // The margin is added after centring in the width of 40: (40 - 8) / 2 = 16 for the company and
  // (40 - 13) / 2 = 13 for the title, each moved 5 to the right. The page number does not move
  // with them, so the line is still 40 long.
  EXPECT_EQ(block[0].find("Acme Ltd"), 5u + 16u);
  EXPECT_EQ(block[0].size(), 40u) << "the page number ends at the report width";
  EXPECT_EQ(block[1], std::string(5 + 13, ' ') + "Trial Balance");
  EXPECT_EQ(block[2], "");
}

TEST(HeadingBlockTest, ALongCompanyNameKeepsThePageNumber) {
  ReportHeadings h = Headings();
  h.width = 30;
  h.company = "A Company Name Far Too Long For The Width";
  // The name alone has 41 characters against a width of 30. Both it and the page number must
  // appear in full, so the first line may grow past the width.
  const std::string first = HeadingBlock(h, 3)[0];
  EXPECT_NE(first.find(h.company), std::string::npos);
  EXPECT_NE(first.find("Page 3"), std::string::npos);
}

// Writes `lines` report lines with a pacing call after each.
void PrintLines(ReportJob& job, int lines) {
  for (int i = 1; i <= lines; ++i) {
    job.Write("line " + std::to_string(i) + "\r\n");
    job.Pace();
  }
}

TEST(ReportJobTest, PagesBreakAtPacingCallsAndRepeatTheHeadings) {
  TempDir spool;
  ReportJob job(ReportJob::Device::kScreen, Headings(), PosixFileSystem(), nullptr);
  ASSERT_EQ(job.Open(spool.path()), "");
  // With 3 heading lines and a break at the pacing call that finds 60 lines, a page takes 57 of
  // these: 57 + 57 + 6 = 120, hence 3 pages.
  PrintLines(job, 120);
  job.Finish();
  EXPECT_EQ(job.page(), 3);
  int headings = 0;
  for (const std::string& l : job.lines()) headings += l.find("Trial Balance") != std::string::npos;
  EXPECT_EQ(headings, 3);
  EXPECT_EQ(job.lines().back(), "line 120");
}

TEST(ReportJobTest, ABlockWithoutPacingNeverRunsOverThePage) {
  TempDir spool;
  ReportJob job(ReportJob::Device::kFile, Headings(), PosixFileSystem(), nullptr);
  ASSERT_EQ(job.Open(spool.path()), "");
  // No Pace call offers a break here, so the job has to break by itself when the page is full: 63
  // lines fit under the 3 of the headings, and 200 = 3 * 63 + 11 makes 4 pages.
  for (int i = 0; i < 200; ++i) job.Write("x\n");
  job.Finish();
  const std::string text = ReadText(job.path());
  std::size_t start = 0;
  int pages = 0;
  for (;;) {
    // Form feeds stand between pages, so the last page is the one with no form feed after it.
    const std::size_t end = text.find('\f', start);
    const std::string page =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    int lines = 0;
    for (char c : page) lines += c == '\n';
    EXPECT_LE(lines, kPageLength);
    ++pages;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  EXPECT_EQ(pages, 4);
}

TEST(ReportJobTest, LineEndsAndCp437Bytes) {
  TempDir spool;
  ReportJob job(ReportJob::Device::kFile, Headings(), PosixFileSystem(), nullptr);
  ASSERT_EQ(job.Open(spool.path()), "");
  job.Write("one\r");
  // The CR ended the previous write and its LF begins this one; the pair must still count as one
  // line end. The CR after "two" has no LF and ends a line on its own.
  job.Write("\ntwo\rthree\n");
  job.Write("caf\x82\r\n");  // CP437 e-acute
  job.Write("unended");
  job.Finish();
  const std::string text = ReadText(job.path());
  // The newline in front of "one" shows that no stray text precedes it on its line, and the one
  // after "unended" that Finish closes a line the program left open.
  EXPECT_NE(text.find("\none\ntwo\nthree\ncaf\xC3\xA9\nunended\n"), std::string::npos) << text;
}

// Whole lines in one write go out without being gathered byte by byte: the
// result must not depend on how the program cut its text into writes.
TEST(ReportJobTest, TheSameTextCutAnyWayGivesTheSameReport) {
  using namespace std::string_literals;
  // The s suffix keeps the text whole: without it the string would stop at the NUL after "vr".
  const std::string text =
      "one\r\ntwo\rthree\nvr\0#12\r\ncaf\x82\r\nhalf\fnext page\r\n\r\n\r\r\nlast\r\nunended"s;
  std::string whole;
  std::vector<std::string> wholeLines;
  // The uncut text has to come first, since its output is what the other sizes are compared with.
  // Pieces of one byte part every CR from its LF; 2 and 7 cut at shifting places.
  for (const std::size_t piece : {text.size(), std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
    TempDir spool;
    ReportJob file(ReportJob::Device::kFile, Headings(), PosixFileSystem(), nullptr);
    ReportJob screen(ReportJob::Device::kScreen, Headings(), PosixFileSystem(), nullptr);
    ASSERT_EQ(file.Open(spool.path()), "");
    ASSERT_EQ(screen.Open(spool.path()), "");
    for (std::size_t at = 0; at < text.size(); at += piece) {
      // substr shortens the last piece when less than a full one is left.
      file.Write(std::string_view(text).substr(at, piece));
      screen.Write(std::string_view(text).substr(at, piece));
    }
    file.Finish();
    screen.Finish();
    if (piece == text.size()) {
      whole = ReadText(file.path());
      wholeLines = screen.lines();
      continue;
    }
    EXPECT_EQ(ReadText(file.path()), whole) << "pieces of " << piece;
    EXPECT_EQ(screen.lines(), wholeLines) << "pieces of " << piece;
  }
  // The NUL comes out as a blank, and the form feed in mid-line first ends the line "half", then
  // the page.
  EXPECT_NE(whole.find("\none\ntwo\nthree\nvr #12\ncaf\xC3\xA9\nhalf\n\f"), std::string::npos)
      << whole;
  // After the line end of "next page", CR LF, CR and CR LF are three more line ends, so three
  // blank lines come before "last".
  EXPECT_NE(whole.find("\nnext page\n\n\n\nlast\nunended\n"), std::string::npos) << whole;
}

TEST(ReportJobTest, FileNamesAreUniqueAndComeFromTheTitle) {
  TempDir spool;
  ReportJob a(ReportJob::Device::kFile, Headings(), PosixFileSystem(), nullptr);
  ReportJob b(ReportJob::Device::kFile, Headings(), PosixFileSystem(), nullptr);
  ASSERT_EQ(a.Open(spool.path()), "");
  ASSERT_EQ(b.Open(spool.path()), "");
  // Both jobs have the same title and folder, and both are still open.
  EXPECT_NE(a.path(), b.path());
  EXPECT_EQ(a.path().filename().string().rfind("trial-balance-", 0), 0u) << a.path();
  ReportHeadings odd = Headings();
  odd.title = "../../etc/x";
  ReportJob c(ReportJob::Device::kFile, odd, PosixFileSystem(), nullptr);
  ASSERT_EQ(c.Open(spool.path()), "");
  // The slashes and dots of the title must not act as a path: the file lies directly in the spool
  // folder.
  EXPECT_EQ(c.path().parent_path(), spool.path());
}

// Pages of a text file, split at its form feeds.
std::vector<std::string> Pages(const std::string& text) {
  // A text that ends with a form feed gives an empty last page, and one without any gives a single
  // page. Tests that count pages notice a form feed too many that way.
  std::vector<std::string> pages;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\f', start);
    pages.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return pages;
    start = end + 1;
  }
}

TEST(ReportJobTest, AReportEndingAtAPageEndHasNoEmptyLastPage) {
  // Headings take 3 lines: 57 lines reach the pacing limit of 60 exactly; 63
  // lines without pacing fill the 66 lines of the page exactly.
  for (const bool paced : {true, false}) {
    TempDir spool;
    ReportJob job(ReportJob::Device::kFile, Headings(), PosixFileSystem(), nullptr);
    ASSERT_EQ(job.Open(spool.path()), "");
    const int lines = paced ? 57 : 63;
    for (int i = 1; i <= lines; ++i) {
      job.Write("line " + std::to_string(i) + "\r\n");
      if (paced) job.Pace();
    }
    job.Finish();
    const std::vector<std::string> pages = Pages(ReadText(job.path()));
    // A form feed written as soon as the page was full would show here as a second, empty page.
    ASSERT_EQ(pages.size(), 1u) << (paced ? "paced" : "unpaced");
    EXPECT_NE(pages[0].find("line " + std::to_string(lines) + "\n"), std::string::npos);
    EXPECT_EQ(job.page(), 1);
  }
  // A page the program ends counts as empty until its next line.
  {
    TempDir own;
    // With false as the last argument no headings are printed, so only the program's own lines
    // count on the page and reach the file.
    ReportJob job(ReportJob::Device::kFile, Headings(), PosixFileSystem(), nullptr, false);
    ASSERT_EQ(job.Open(own.path()), "");
    job.Write("a\r\nb\r\n");
    EXPECT_EQ(job.linesOnPage(), 2);
    job.EndPage();
    EXPECT_EQ(job.linesOnPage(), 0);
    job.Finish();
    EXPECT_EQ(ReadText(job.path()), "a\nb\n") << "no form feed without a page after it";
  }
  // One more line starts the second page, headings and all.
  TempDir spool;
  ReportJob job(ReportJob::Device::kFile, Headings(), PosixFileSystem(), nullptr);
  ASSERT_EQ(job.Open(spool.path()), "");
  PrintLines(job, 58);
  job.Finish();
  const std::vector<std::string> pages = Pages(ReadText(job.path()));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].rfind("01/02/24", 0), 0u);
  EXPECT_NE(pages[1].find("Page 2"), std::string::npos);
  EXPECT_NE(pages[1].find("line 58\n"), std::string::npos);
}

TEST(ReportJobTest, PartsOfOneJobFollowEachOtherOnNewPages) {
  TempDir spool;
  ReportHeadings first = Headings();
  first.title = "Statement of Changes";
  ReportJob job(ReportJob::Device::kFile, first, PosixFileSystem(), nullptr);
  ASSERT_EQ(job.Open(spool.path()), "");
  // 57 lines on page 1 and 13 on page 2. The next part does not fill up page 2 but starts page 3.
  PrintLines(job, 70);
  ReportHeadings same = first;
  same.lines[0] = "Components";
  job.NextPart(same);  // the same title: the page numbers go on
  PrintLines(job, 3);
  ReportHeadings other = first;
  other.title = "Schedule of Cash";
  job.NextPart(other);  // another title: page 1 again
  PrintLines(job, 3);
  job.Finish();
  EXPECT_EQ(job.parts(), 3);
  const std::vector<std::string> pages = Pages(ReadText(job.path()));
  // Two pages for the first part and one for each of the other two.
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_NE(pages[1].find("line 70\n"), std::string::npos);
  EXPECT_NE(pages[2].find("Page 3"), std::string::npos);
  EXPECT_NE(pages[2].find("Components"), std::string::npos);
  EXPECT_EQ(pages[2].find("line 4\n"), std::string::npos);
  EXPECT_NE(pages[3].find("Page 1"), std::string::npos);
  EXPECT_NE(pages[3].find("Schedule of Cash"), std::string::npos);
  EXPECT_EQ(job.jobTitle(), "Reports") << "parts that share no words";
}

TEST(ReportJobTest, FileNamesCarryClientAndPeriodAndWholeWords) {
  ReportHeadings h = Headings();
  h.client = "DM";
  h.period = "0626";
  struct Case {
    std::vector<std::string> titles;
    std::string stem;
  };
  // A title repeated counts once, and different titles that all begin with "Schedule" become
  // "schedules". A shared last word, as in the two registers, is not enough and gives "reports". A
  // long name is cut between words: the 42 characters of
  // "statement-of-changes-in-financial-position" stay, while the last case stops at 41 because
  // "-portion" would make it 49.
  const std::vector<Case> cases = {
      {{"Balance Sheet"}, "DM-0626-balance-sheet"},
      {{"Statement of Changes in Financial Position", "Statement of Changes in Financial Position"},
       "DM-0626-statement-of-changes-in-financial-position"},
      {{"Schedule of Cash on hand and in bank", "Schedule of Accounts receivable - trade"},
       "DM-0626-schedules"},
      {{"Cash Transaction Register", "Check Register"}, "DM-0626-reports"},
      {{"Schedule of Long-term debt, net of current portion due within one year"},
       "DM-0626-schedule-of-long-term-debt-net-of-current"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportFileStem(h, c.titles), c.stem);
  h.client = "";
  // An empty client takes its hyphen along, so the name starts with the period.
  EXPECT_EQ(ReportFileStem(h, {"Balance Sheet"}), "0626-balance-sheet");
}

TEST(ReportJobTest, AJobOfSchedulesIsNamedForThemAll) {
  TempDir spool;
  ReportHeadings h = Headings();
  h.client = "DM";
  h.period = "0626";
  h.title = "Schedule of Cash";
  ReportJob job(ReportJob::Device::kFile, h, PosixFileSystem(), nullptr);
  ASSERT_EQ(job.Open(spool.path()), "");
  EXPECT_EQ(job.path().filename().string().rfind("DM-0626-schedule-of-cash-", 0), 0u) << job.path();
  h.title = "Schedule of Inventory";
  job.NextPart(h);
  PrintLines(job, 2);
  job.Finish();
  // The name given at Open fits the first title only; by the end of Finish the file carries one
  // that fits all parts. A path() taken earlier is out of date then.
  EXPECT_EQ(job.path().filename().string().rfind("DM-0626-schedules-", 0), 0u) << job.path();
  EXPECT_TRUE(std::filesystem::exists(job.path()));
  // One entry in the folder means the file was renamed, with nothing left under the first name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(spool.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(ReportJobTest, AStoppedFileEndsWithTheNoteAndTakesNoMoreText) {
  TempDir spool;
  ReportJob job(ReportJob::Device::kFile, Headings(), PosixFileSystem(), nullptr);
  ASSERT_EQ(job.Open(spool.path()), "");
  job.Write("kept\r\n");
  job.Stop("*** stopped ***");
  job.Write("lost\r\n");
  // Read without a call to Finish: Stop alone must bring the kept text and the note into the file.
  const std::string text = ReadText(job.path());
  EXPECT_NE(text.find("kept\n*** stopped ***\n"), std::string::npos);
  EXPECT_EQ(text.find("lost"), std::string::npos);
}

// The file system calls of a report printed whole with `print`, which
// leaves all its 400 lines and no mark.
long CountCalls(const std::function<void(ReportJob&)>& print) {
  TempDir counted;
  // No fault is set on this one, so it only counts.
  test::FaultyFiles counter;
  ReportJob job(ReportJob::Device::kFile, Headings(), counter, nullptr);
  // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this function
  // returns a long.
  EXPECT_EQ(job.Open(counted.path()), "");
  print(job);
  const std::string text = ReadText(job.path());
  EXPECT_NE(text.find("line 400\n"), std::string::npos);
  EXPECT_EQ(text.find(kUnfinishedReport), std::string::npos);
  // Read while job still exists, so calls its destructor might make are not in the count. Those of
  // Open are.
  return counter.calls();
}

// A report cut short never passes for a whole one: killed at any write,
// its name holds the mark alone; once finished, the whole report without it.
TEST(ReportJobTest, AReportKilledAtAnyWriteLeavesOnlyTheMarkUnderItsName) {
  const auto print = [](ReportJob& job) {
    for (int i = 1; i <= 400; ++i) job.Write("line " + std::to_string(i) + "\r\n");
    job.Finish();
  };
  // The good run is measured once, before the loop, and n then visits each of its calls, the ones
  // in Open included.
  for (long n = 1, calls = CountCalls(print); n <= calls; ++n) {
    TempDir spool;
    // The report runs in a child process, so the kill ends that process and the test can go on to
    // look at the folder.
    const int status = test::RunInChild([&] {
      test::FaultyFiles killer;
      killer.KillAt(n);
      ReportJob job(ReportJob::Device::kFile, Headings(), killer, nullptr);
      if (job.Open(spool.path()).empty()) print(job);
    });
    // n never exceeds the calls of a good run, so each child must reach its kill; any other status
    // means the run did not repeat the counted one.
    EXPECT_EQ(status, test::FaultyFiles::kKilled) << n;
    for (const auto& e : std::filesystem::directory_iterator(spool.path())) {
      const std::string name = e.path().filename().string();
      if (IsTemporaryName(name)) continue;  // removed by the next report
      const std::string text = ReadText(e.path());
      // Three states may be found: a file still empty, the mark and nothing else, or a report down
      // to its last line. Part of the lines without the end would pass for a whole report.
      EXPECT_TRUE(text.empty() || text == kUnfinishedReport ||
                  text.find("line 400\n") != std::string::npos)
          << "call " << n << ": " << name << " holds " << text.substr(0, 80);
    }
    // The next report clears what the killed one left.
    ReportJob next(ReportJob::Device::kFile, Headings(), PosixFileSystem(), nullptr);
    // Uses the real file system, since the clearing has to work after the kill, not under it.
    ASSERT_EQ(next.Open(spool.path()), "");
    next.Finish();
    for (const auto& e : std::filesystem::directory_iterator(spool.path())) {
      EXPECT_FALSE(IsTemporaryName(e.path().filename().string())) << "call " << n;
    }
  }
}

TEST(ReportJobTest, AFailureAtAnyCallStoppingTheReportLeavesItMarked) {
  const auto print = [](ReportJob& job) {
    // Once the error handler has stopped the report there is no point in writing on, but Finish is
    // still called on the stopped job.
    for (int i = 1; i <= 400 && !job.stopped(); ++i)
      job.Write("line " + std::to_string(i) + "\r\n");
    job.Finish();
  };
  for (long n = 1, calls = CountCalls(print); n <= calls; ++n) {
    TempDir spool;
    test::FaultyFiles faults;
    // Only this run's call n is made to fail, with the error of a full disk; the process lives on,
    // so the job can still clean up and mark the file.
    faults.FailAt(n, ENOSPC);
    {
      // Every error is answered with "stop the report".
      ReportJob job(ReportJob::Device::kFile, Headings(), faults,
                    [](int, const std::string&) { return 3; });
      if (job.Open(spool.path()).empty()) print(job);
    }
    // The job's block has ended, so its destructor has run. Unlike after a kill, no temporary file
    // may remain, even before another report is opened.
    for (const auto& e : std::filesystem::directory_iterator(spool.path())) {
      const std::string name = e.path().filename().string();
      EXPECT_FALSE(IsTemporaryName(name)) << "call " << n;
      const std::string text = ReadText(e.path());
      // The mark is searched for, not compared with the whole text as in the kill test, because
      // lines written before the failure may stand in the file with it. If Open itself failed
      // there may be no file to check.
      EXPECT_TRUE(text.find(kUnfinishedReport) != std::string::npos ||
                  text.find("line 400\n") != std::string::npos)
          << "call " << n << ": " << name << " holds " << text.substr(0, 80);
    }
  }
}

TEST(ReportJobTest, AReportStoppedAtAFullDiskIsMarkedAsCutShort) {
  TempDir spool;
  test::FaultyFiles faults;
  // With only writes counted, the fault hits the third write however many other calls lie between.
  faults.CountOnly({"write"});
  faults.FailAt(3, ENOSPC);
  ReportJob job(ReportJob::Device::kFile, Headings(), faults,
                [](int, const std::string&) { return 3; });
  ASSERT_EQ(job.Open(spool.path()), "");
  // Far more lines than the test needs, so that a third write comes even if many lines are
  // gathered into one; the loop ends as soon as the job has stopped.
  for (int i = 1; i <= 5000 && !job.stopped(); ++i) job.Write("line " + std::to_string(i) + "\r\n");
  job.Finish();
  ASSERT_TRUE(job.stopped());
  const std::string text = ReadText(job.path());
  EXPECT_NE(text.find(kUnfinishedReport), std::string::npos);
  // What went out before the failed write is kept, and the mark is added to it.
  EXPECT_NE(text.find("line 1\n"), std::string::npos);
}

TEST(FindOnPathTest, FindsExecutablesOnly) {
  EXPECT_NE(FindOnPath("sh"), "");
  // A command found in no folder of the path gives an empty string, not an error.
  EXPECT_EQ(FindOnPath("no-such-command-kestrovan"), "");
}

}  // namespace
}  // namespace kp::platform
