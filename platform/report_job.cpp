#include <algorithm>
#include "platform/report_job.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/text.h"
#include "platform/cp437.h"

extern char** environ;

namespace kp::platform {

namespace fs = std::filesystem;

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

// The words of a text: runs of ASCII letters and digits, lower case.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
    if (letter) {
      word += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Letters and digits only: a client code or period as a name can hold it.
std::string NamePart(std::string_view text) {
  std::string out;
  for (char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) out += c;
  }
  return out;
}

// Words joined by "-" up to a length, never cutting one (a single word too
// long for it alone is cut).
std::string JoinWords(const std::vector<std::string>& words, std::size_t limit) {
  std::string out;
  for (const std::string& w : words) {
    const std::size_t need = out.empty() ? w.size() : out.size() + 1 + w.size();
    if (need > limit) {
      if (out.empty()) out = w.substr(0, limit);
      break;
    }
    if (!out.empty()) out += '-';
    out += w;
  }
  return out;
}

// Words the titles of a job's parts share at their start, without a
// trailing "of", "and" and the like, the last one made plural.
std::vector<std::string> SharedWords(const std::vector<std::string>& titles) {
  std::vector<std::string> shared = Words(titles.front());
  for (const std::string& t : titles) {
    const std::vector<std::string> w = Words(t);
    std::size_t n = 0;
    while (n < shared.size() && n < w.size() && shared[n] == w[n]) ++n;
    shared.resize(n);
  }
  static const std::vector<std::string> small = {"a", "and", "for", "in", "of", "on", "the", "to"};
  while (!shared.empty() && std::find(small.begin(), small.end(), shared.back()) != small.end()) shared.pop_back();
  if (shared.empty()) return {"reports"};
  if (shared.back().back() != 's') shared.back() += 's';
  return shared;
}

bool AllSame(const std::vector<std::string>& titles) {
  return std::all_of(titles.begin(), titles.end(), [&](const std::string& t) { return t == titles.front(); });
}

constexpr std::size_t kNameWordsLimit = 48;

std::string TimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

}  // namespace

std::string ReportFileStem(const ReportHeadings& h, const std::vector<std::string>& titles) {
  const std::vector<std::string> words =
      titles.size() > 1 && !AllSame(titles) ? SharedWords(titles) : Words(titles.empty() ? h.title : titles.front());
  std::string name;
  for (const std::string& part : {NamePart(h.client), NamePart(h.period)}) {
    if (!part.empty()) name += part + "-";
  }
  const std::string joined = JoinWords(words, kNameWordsLimit);
  name += joined.empty() ? "report" : joined;
  return name;
}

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
    out.emplace_back(text::TrimRight(margin + joined.substr(start, cr == std::string::npos ? std::string::npos : cr - start)));
    if (cr == std::string::npos) break;
    start = cr + 1;
  }
  if (any) out.emplace_back();
  return out;
}

std::string FindOnPath(const std::string& command) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty() && dir[0] == '/') {
      std::string candidate = dir + "/" + command;
      struct stat st {};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return {};
}

ReportJob::ReportJob(Device device, ReportHeadings headings, FileSystem& io, ErrorPrompt onError, bool paged)
    : device_(device), headings_(std::move(headings)), paged_(paged), io_(io), onError_(std::move(onError)) {
  titles_.push_back(headings_.title);
}

ReportJob::~ReportJob() {
  // A job dropped without Finish still leaves what it was given (best effort:
  // no one is left to ask about an error), marked as cut short.
  if (fd_ >= 0 && !stopped_) {
    pending_ += kUnfinishedReport;
    if (io_.WriteAt(fd_, pending_.data(), pending_.size(), offset_) == 0 && device_ == Device::kFile) Publish();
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
      const std::string base = ReportFileStem(headings_, titles_) + "-" + TimeStamp();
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
    if (fd_ < 0) return "cannot create a report file in " + spool.string() + ": " + std::strerror(err);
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

std::string ReportJob::JobTitle() const {
  if (titles_.size() <= 1 || AllSame(titles_)) return headings_.title;
  std::string title;
  for (const std::string& w : SharedWords(titles_)) {
    if (!title.empty()) title += ' ';
    title += w;
  }
  if (!title.empty()) title[0] = static_cast<char>(title[0] >= 'a' && title[0] <= 'z' ? title[0] - 32 : title[0]);
  return title;
}

void ReportJob::NameFileAfterJob() {
  if (device_ != Device::kFile || path_.empty() || titles_.size() <= 1 || AllSame(titles_)) return;
  const std::string stem = ReportFileStem(headings_, titles_);
  // The time stamp of the name it was opened under stays.
  const std::string old = path_.filename().string();
  const std::string first = ReportFileStem(headings_, {titles_.front()});
  const std::string stamp = old.size() > first.size() ? old.substr(first.size()) : "-" + TimeStamp() + ".txt";
  for (int n = 1; n < 1000; ++n) {
    std::string name = stem + stamp;
    if (n > 1) name.insert(name.size() - 4, "-" + std::to_string(n));
    const fs::path candidate = path_.parent_path() / name;
    // link, then unlink: a file of that name already there is never replaced.
    if (::link(path_.c_str(), candidate.c_str()) == 0) {
      ::unlink(path_.c_str());
      path_ = candidate;
      return;
    }
    if (errno != EEXIST) return;
  }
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

std::string ReportJob::SendToPrinter(const std::string& lpPath) {
  if (device_ != Device::kPrinter || path_.empty()) return "nothing to print";
  const fs::path spool = path_.parent_path();
  std::string errors = (spool / ".lp-errors-XXXXXX").string();
  int errFd = ::mkstemp(errors.data());

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  const std::string jobTitle = JobTitle();
  std::string title = jobTitle.empty() ? "Kestrovan report" : Cp437ToUtf8(jobTitle);
  std::string a0 = "lp", a1 = "-t", a3 = "--", file = path_.string();
  char* argv[] = {a0.data(), a1.data(), title.data(), a3.data(), file.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, lpPath.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);

  std::string error;
  if (rc != 0) {
    error = std::string("cannot run lp: ") + std::strerror(rc);
  } else {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      error = "lp refused the report";
      if (errFd >= 0) {
        char buf[200] = {};
        ssize_t got = ::pread(errFd, buf, sizeof buf - 1, 0);
        std::string first(buf, got > 0 ? static_cast<std::size_t>(got) : 0);
        first = first.substr(0, first.find('\n'));
        if (!first.empty()) error += ": " + first;
      }
    }
  }
  if (errFd >= 0) {
    ::close(errFd);
    ::unlink(errors.c_str());
  }
  if (error.empty()) {
    ::unlink(path_.c_str());
    path_.clear();
    return {};
  }
  // Keep what was printed: nothing is lost when the printer is not there.
  fs::path kept = spool / (ReportFileStem(headings_, titles_) + "-" + TimeStamp() + "-unprinted.txt");
  std::error_code ec;
  fs::rename(path_, kept, ec);
  if (!ec) path_ = kept;
  return error;
}

}  // namespace kp::platform
