// The names of report files and the titles of report jobs: made of the
// words their reports' titles share.
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <unistd.h>

#include "core/text.h"
#include "platform/report_job.h"

namespace kp::platform {

namespace fs = std::filesystem;

namespace {

// The words of a text: runs of ASCII letters and digits, lower case.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
    if (letter) {
      word += text::Lower(c);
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
  while (!shared.empty() && std::find(small.begin(), small.end(), shared.back()) != small.end())
    shared.pop_back();
  if (shared.empty()) return {"reports"};
  if (shared.back().back() != 's') shared.back() += 's';
  return shared;
}

bool AllSame(const std::vector<std::string>& titles) {
  return std::all_of(titles.begin(), titles.end(),
                     [&](const std::string& t) { return t == titles.front(); });
}

constexpr std::size_t kNameWordsLimit = 48;

}  // namespace

std::string ReportTimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

std::string ReportFileStem(const ReportHeadings& h, const std::vector<std::string>& titles) {
  const std::vector<std::string> words = titles.size() > 1 && !AllSame(titles)
                                             ? SharedWords(titles)
                                             : Words(titles.empty() ? h.title : titles.front());
  std::string name;
  for (const std::string& part : {NamePart(h.client), NamePart(h.period)}) {
    if (!part.empty()) name += part + "-";
  }
  const std::string joined = JoinWords(words, kNameWordsLimit);
  name += joined.empty() ? "report" : joined;
  return name;
}

std::string ReportJob::JobTitle() const {
  if (titles_.size() <= 1 || AllSame(titles_)) return headings_.title;
  std::string title;
  for (const std::string& w : SharedWords(titles_)) {
    if (!title.empty()) title += ' ';
    title += w;
  }
  if (!title.empty()) title[0] = text::Upper(title[0]);
  return title;
}

void ReportJob::NameFileAfterJob() {
  if (device_ != Device::kFile || path_.empty() || titles_.size() <= 1 || AllSame(titles_)) return;
  const std::string stem = ReportFileStem(headings_, titles_);
  // The time stamp of the name it was opened under stays.
  const std::string old = path_.filename().string();
  const std::string first = ReportFileStem(headings_, {titles_.front()});
  const std::string stamp =
      old.size() > first.size() ? old.substr(first.size()) : "-" + ReportTimeStamp() + ".txt";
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

}  // namespace kp::platform
