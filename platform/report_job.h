// One report on its way to an output device: the page length, the page
// headings, the page breaks, and the device's sink (lines kept for the screen
// viewer, a text file in the report spool, a spool file handed to `lp`, a
// spool file drawn into a PDF file when the job ends).
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_layer.h"
#include "core/report_headings.h"
#include "platform/report_paper.h"

namespace kp::platform {

inline constexpr int kPageLength = 66;
// A pacing call that finds this many lines on the page starts a new one; the
// rest of the page is room for the block that was just printed.
inline constexpr int kPageBreakAt = 60;
// What a report file's name holds until the report ends.
inline constexpr std::string_view kUnfinishedReport =
    "*** This report was cut short: it is not complete ***\n";

using kp::ReportHeadings;

// The name of a report file without its time stamp: client code, period
// and the job's name in lower-case words joined by "-", cut after a whole
// word ("DM-0626-balance-sheet"). A job of several parts whose titles differ
// is named by the words they share ("Schedule of ..." gives "schedules").
std::string ReportFileStem(const ReportHeadings& headings, const std::vector<std::string>& titles);

// The heading block of page `page`: company, title and date line centred
// over the report width, the run date at the left and the page number at
// the right of the first line, then a blank line, the heading lines as given
// (after the margin) and another blank line when there are any.
std::vector<std::string> HeadingBlock(const ReportHeadings& headings, int page);

// Where the `lp` command is, from PATH; empty when it is not installed.
std::string FindOnPath(const std::string& command);

// The local time as report files' names hold it: YYYYMMDD-HHMMSS.
std::string ReportTimeStamp();

class ReportJob {
 public:
  enum class Device { kScreen = 1, kFile = 2, kPrinter = 3, kPdf = 4 };
  // Asked when a write fails: returns 2 to retry, 3 to stop the report, any
  // other number to go on without the failed text.
  using ErrorPrompt = std::function<int(int errorNumber, const std::string& fileName)>;

  // `paged`: the service's headings start every page and a full page breaks
  // by itself; without it (printer output with no report open) pages end
  // only by EndPage.
  ReportJob(Device device, ReportHeadings headings, FileSystem& io, ErrorPrompt onError,
            bool paged = true);
  ~ReportJob();
  ReportJob(const ReportJob&) = delete;
  ReportJob& operator=(const ReportJob&) = delete;

  // Creates the file (a unique name in `spool` from the title and the time)
  // and prints the first page's headings. Returns an error text. Until the
  // report ends that name holds only a line saying the report is not
  // finished; the report itself is written to a temporary beside it, which
  // takes the name when the report ends (or stops, with its note), so a
  // report cut short never passes for a whole one.
  std::string Open(const std::filesystem::path& spool);

  // Report text: "\r\n", "\n" or a lone "\r" end a line. A page that fills
  // up without a pacing call is broken here, so no page runs over.
  void Write(std::string_view text);
  // A pacing call: when this page is full enough, the next line starts a
  // new one (a report that ends here has no empty last page).
  void Pace();
  // Ends the page: the next line starts a new one.
  void EndPage();
  // The next report of the same job: its headings start a new page (page 1
  // when its title is another). The text goes on into the same file, print
  // job or viewer.
  void NextPart(ReportHeadings headings);
  int parts() const { return static_cast<int>(titles_.size()); }
  // What the job is called in the viewer and by `lp`.
  std::string jobTitle() const { return JobTitle(); }
  // Its file's name without the time stamp ("DM-0626-balance-sheet").
  std::string fileStem() const { return ReportFileStem(headings_, titles_); }
  // Ends the last line, closes the file and gives it its name.
  void Finish();
  // Stops: a note closes the text file; the printer's spool file is dropped.
  void Stop(std::string_view note);

  Device device() const { return device_; }
  bool stopped() const { return stopped_; }
  bool paged() const { return paged_; }
  int page() const { return page_; }
  // Lines on the current page; a page break that is due counts as the next
  // page's headings.
  int linesOnPage() const;
  const ReportHeadings& headings() const { return headings_; }
  const std::filesystem::path& path() const { return path_; }
  // The screen device's lines, CP437.
  const std::vector<std::string>& lines() const { return lines_; }

  // Sends the printer's spool file to `lp` and removes it. Returns an error
  // text; on failure the file is kept in the spool under a visible name,
  // which path() then gives.
  std::string SendToPrinter(const std::string& lpPath);
  // Draws the PDF device's spool file, page by page, into a PDF file in the
  // spool named like a text file, and removes it. Returns an error text; on
  // failure the pages are kept as a text file, which path() then gives.
  std::string WritePdf(Paper paper);

 private:
  // The printer and the PDF file take the text from a hidden spool file.
  bool Spooled() const { return device_ == Device::kPrinter || device_ == Device::kPdf; }
  void EmitLine(std::string_view line);
  void NewPage();
  // The job's name for the viewer and `lp`: the title, or for parts of
  // other titles the words they share.
  std::string JobTitle() const;
  // A text file renamed after a job whose parts have other titles.
  void NameFileAfterJob();
  // Writes bytes to the file; on failure asks onError. False when the report
  // was stopped there.
  // Report text is written page by page (or every kFlushAt bytes), and
  // whatever is left when the report ends or stops.
  bool Put(std::string_view bytes);
  bool Flush();
  // The temporary takes the report's name.
  void Publish();
  static constexpr std::size_t kFlushAt = 64 * 1024;
  std::string pending_;

  Device device_;
  ReportHeadings headings_;
  bool paged_;
  FileSystem& io_;
  ErrorPrompt onError_;
  std::filesystem::path path_;
  std::string temp_;  // what the text file device writes until the report ends
  int fd_ = -1;
  long long offset_ = 0;
  std::string partial_;
  bool afterCr_ = false;
  bool stopped_ = false;
  bool finished_ = false;
  int page_ = 0;
  bool anyPage_ = false;
  bool breakDue_ = false;
  int linesOnPage_ = 0;
  std::vector<std::string> titles_;  // of the parts, in order
  std::vector<std::string> lines_;
};

}  // namespace kp::platform
