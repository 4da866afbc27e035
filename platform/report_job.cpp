#include "platform/report_job.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/errors.h"
#include "platform/cp437.h"

namespace kp::platform {

namespace fs = std::filesystem;

ReportJob::ReportJob(Device device, ReportHeadings headings, FileSystem& io, ErrorPrompt onError,
                     bool paged)
    : device_(device),
      headings_(std::move(headings)),
      paged_(paged),
      io_(io),
      onError_(std::move(onError)) {
  titles_.push_back(headings_.title);
}

ReportJob::~ReportJob() {
  // A job dropped without Finish still leaves what it was given (best effort:
  // no one is left to ask about an error), marked as cut short.
  if (fd_ >= 0 && !stopped_) {
    pending_ += kUnfinishedReport;
    if (io_.WriteAt(fd_, pending_.data(), pending_.size(), offset_) == 0 &&
        device_ == Device::kFile)
      Publish();
  }
  if (fd_ >= 0) io_.Close(fd_);
  if (!temp_.empty()) io_.Remove(temp_);
  if (Spooled() && !path_.empty() && !finished_) io_.Remove(path_.string());
}

std::string ReportJob::Open(const fs::path& spool) {
  if (device_ != Device::kScreen) {
    std::error_code ec;
    fs::create_directories(spool, ec);
    RemoveStaleTemporaries(spool);  // what reports cut short by a kill left
    int err = 0;
    if (device_ == Device::kFile) {
      const std::string base = ReportFileStem(headings_, titles_) + "-" + ReportTimeStamp();
      err = EEXIST;
      for (int n = 1; n < 1000 && err == EEXIST; ++n) {
        fs::path candidate = spool / (base + (n > 1 ? "-" + std::to_string(n) : "") + ".txt");
        int fd = -1;
        err = io_.Open(candidate.string(), OpenMode::kCreateNew, fd);
        if (err != 0) continue;
        err = io_.WriteAt(fd, kUnfinishedReport.data(), kUnfinishedReport.size(), 0);
        io_.Close(fd);
        if (err == 0) err = io_.CreateTemporary(candidate.string(), temp_, fd_);
        if (err == 0) {
          path_ = candidate;
        } else {
          io_.Remove(candidate.string());
        }
      }
    } else {
      std::string temp;
      err = io_.CreateTemporary((spool / ".print").string(), temp, fd_);
      if (err == 0) path_ = temp;
    }
    if (fd_ < 0)
      return "cannot create a report file in " + spool.string() + ": " + std::strerror(err);
  }
  NewPage();
  return {};
}

void ReportJob::Publish() {
  if (temp_.empty()) return;
  for (;;) {
    int err = io_.Sync(fd_);
    if (err == 0) err = io_.Rename(temp_, path_.string());
    if (err == 0) {
      temp_.clear();
      io_.SyncDirectory(path_.parent_path().string());
      return;
    }
    const int number = ErrorNumberFromErrno(err);
    RememberFileFailure(FileError(err, path_, "write"));  // the reason, for the error box
    if (!onError_ || onError_(number, path_.filename().string()) != 2) return;
  }
}

bool ReportJob::Put(std::string_view bytes) {
  if (device_ == Device::kScreen) return true;
  if (stopped_ || fd_ < 0) return false;
  pending_ += bytes;
  return pending_.size() < kFlushAt || Flush();
}

bool ReportJob::Flush() {
  if (stopped_ || fd_ < 0) return false;
  if (pending_.empty()) return true;
  std::string bytes;
  bytes.swap(pending_);
  for (;;) {
    // A failed write is tried again whole, at the same place.
    const int err = io_.WriteAt(fd_, bytes.data(), bytes.size(), offset_);
    if (err == 0) {
      offset_ += static_cast<long long>(bytes.size());
      return true;
    }
    const int number = ErrorNumberFromErrno(err);
    RememberFileFailure(FileError(err, path_, "write"));  // the reason, for the error box
    const int choice = onError_ ? onError_(number, path_.filename().string()) : 1;
    if (choice == 2) continue;
    if (choice == 3) {
      Stop("");
      return false;
    }
    return true;  // go on without this text
  }
}

int ReportJob::linesOnPage() const {
  if (!breakDue_) return linesOnPage_;
  return paged_ ? static_cast<int>(HeadingBlock(headings_, page_ + 1).size()) : 0;
}

void ReportJob::EmitLine(std::string_view line) {
  if (stopped_) return;
  // A page break waits for the line that needs it.
  if (breakDue_ || (paged_ && linesOnPage_ >= kPageLength)) NewPage();
  if (stopped_) return;
  // Control bytes inside a line (the NUL that flags a voucher description)
  // print as blanks, as a printer would leave them, so the text stays text.
  const auto blanked = [](std::string_view from) {
    std::string text(from);
    for (char& c : text) {
      if (static_cast<unsigned char>(c) < 0x20 && c != '\f') c = ' ';
    }
    return text;
  };
  if (device_ == Device::kScreen) {
    lines_.push_back(blanked(line));
  } else if (std::all_of(line.begin(), line.end(), [](char c) {
               return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80;
             })) {
    // Printable ASCII is its own UTF-8: the usual line goes out as it is
    // (what Put does, without building the line first).
    if (!stopped_ && fd_ >= 0) {
      pending_.append(line);
      pending_ += '\n';
      if (pending_.size() >= kFlushAt) Flush();
    }
  } else {
    Put(Cp437ToUtf8(blanked(line)) + "\n");
  }
  ++linesOnPage_;
}

void ReportJob::NewPage() {
  breakDue_ = false;
  if (anyPage_) {
    if (device_ == Device::kScreen) {
      lines_.emplace_back();
    } else if (!Flush() || !Put("\f")) {  // each finished page goes to disk
      return;
    }
  }
  anyPage_ = true;
  ++page_;
  linesOnPage_ = 0;
  if (!paged_) return;
  for (std::string& line : HeadingBlock(headings_, page_)) {
    EmitLine(line);
    if (stopped_) return;
  }
}

void ReportJob::Write(std::string_view text) {
  const auto isBreak = [](char c) { return c == '\n' || c == '\r' || c == '\f'; };
  std::size_t i = 0;
  while (i < text.size()) {
    if (stopped_) return;
    const char c = text[i];
    if (isBreak(c)) {
      ++i;
      if (c == '\n' && afterCr_) {  // the LF of a CR LF
        afterCr_ = false;
        continue;
      }
      if (c != '\f' || !partial_.empty()) EmitLine(partial_);
      partial_.clear();
      if (c == '\f') breakDue_ = true;
      afterCr_ = c == '\r';
      continue;
    }
    // A run of line text; a whole line goes out without being gathered.
    std::size_t end = i;
    while (end < text.size() && !isBreak(text[end])) ++end;
    const std::string_view run = text.substr(i, end - i);
    afterCr_ = false;
    if (partial_.empty() && end < text.size() && text[end] != '\f') {
      EmitLine(run);
      afterCr_ = text[end] == '\r';
      i = end + 1;
    } else {
      partial_.append(run);
      i = end;
    }
  }
}

void ReportJob::Pace() {
  if (paged_ && !stopped_ && linesOnPage_ >= kPageBreakAt) breakDue_ = true;
}

void ReportJob::EndPage() {
  if (stopped_) return;
  if (!partial_.empty()) EmitLine(partial_);
  partial_.clear();
  breakDue_ = true;
}

void ReportJob::NextPart(ReportHeadings headings) {
  if (stopped_ || finished_) return;
  if (!partial_.empty()) EmitLine(partial_);
  partial_.clear();
  afterCr_ = false;
  if (headings.title != headings_.title) page_ = 0;
  headings_ = std::move(headings);
  titles_.push_back(headings_.title);
  NewPage();
}

void ReportJob::Finish() {
  if (finished_) return;
  if (!partial_.empty()) EmitLine(partial_);
  partial_.clear();
  // A page the program ended already had its form feed.
  if (device_ == Device::kPrinter && !stopped_ && linesOnPage_ > 0) Put("\f");
  const bool whole = Flush();
  if (device_ == Device::kFile && fd_ >= 0) {
    // What did not reach the disk leaves the report marked as cut short.
    if (!whole) io_.WriteAt(fd_, kUnfinishedReport.data(), kUnfinishedReport.size(), offset_);
    Publish();
  }
  if (fd_ >= 0) io_.Close(fd_);
  fd_ = -1;
  finished_ = true;
  if (!stopped_) NameFileAfterJob();
}

void ReportJob::Stop(std::string_view note) {
  if (stopped_) return;
  if (device_ == Device::kFile && !note.empty()) {
    if (!partial_.empty()) EmitLine(partial_);
    partial_.clear();
    EmitLine(note);
  }
  Flush();
  if (device_ == Device::kFile && fd_ >= 0) {
    // The note says it was stopped; without one, the mark does.
    if (note.empty()) io_.WriteAt(fd_, kUnfinishedReport.data(), kUnfinishedReport.size(), offset_);
    Publish();
  }
  stopped_ = true;
  if (fd_ >= 0) io_.Close(fd_);
  fd_ = -1;
  if (Spooled() && !path_.empty()) {
    io_.Remove(path_.string());
    path_.clear();
  }
  lines_.clear();
  finished_ = true;
}

}  // namespace kp::platform
