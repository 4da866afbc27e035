// The PDF device's end: the spooled pages become a PDF file in the spool.
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/pdf_pages.h"
#include "platform/report_job.h"

namespace kp::platform {

namespace fs = std::filesystem;

namespace {

// Gives `from` a visible name in its folder, never replacing a file there.
// Returns the new path, empty when none could be given.
fs::path LinkUnique(const fs::path& from, const std::string& base, const std::string& extension) {
  for (int n = 1; n < 1000; ++n) {
    fs::path candidate =
        from.parent_path() / (base + (n > 1 ? "-" + std::to_string(n) : "") + extension);
    if (::link(from.c_str(), candidate.c_str()) == 0) {
      ::unlink(from.c_str());
      return candidate;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

std::string ReportJob::WritePdf(Paper paper) {
  if (device_ != Device::kPdf || path_.empty()) return "no PDF report to write";
  const fs::path spool = path_.parent_path();
  const std::string base = ReportFileStem(headings_, titles_) + "-" + ReportTimeStamp();

  std::string error;
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) error = "cannot read the report's spool file " + path_.string();

  std::string temp = (spool / ".pdf-XXXXXX").string();
  const int fd = error.empty() ? ::mkstemp(temp.data()) : -1;
  if (error.empty() && fd < 0) error = "cannot create a PDF file in " + spool.string();
  if (fd >= 0) {
    // Readable as the spool's text files are (mkstemp makes it private).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0644 & ~mask);
    ::close(fd);
  }
  if (error.empty()) {
    const std::string title = JobTitle();
    error = WritePdfPages(SplitTextPages(text.str()), temp, {Cp437ToUtf8(title), paper});
  }
  if (error.empty()) {
    const fs::path pdf = LinkUnique(temp, base, ".pdf");
    if (!pdf.empty()) {
      ::unlink(path_.c_str());
      path_ = pdf;
      return {};
    }
    error = "cannot name the PDF file in " + spool.string();
  }
  if (fd >= 0) ::unlink(temp.c_str());
  // The pages stay readable as a text file.
  const fs::path kept = LinkUnique(path_, base, ".txt");
  if (!kept.empty()) path_ = kept;
  return error;
}

}  // namespace kp::platform
