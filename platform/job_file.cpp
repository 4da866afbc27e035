/*
 * Writes and reads the line-based files that carry a job to the programs and its results back.
 * FormatJob and ParseJob are the two ends of the job file; FormatReportLine and FormatErrorLine
 * make the outcome lines that ParseOutcome collects. Each line after the job's heading starts with
 * a word that tells how to read the rest, so free text goes through OneLine first.
 */
#include "platform/job_file.h"

#include <fstream>
#include <sstream>

#include "core/text.h"

namespace kp::platform {

namespace fs = std::filesystem;

namespace {

// Line ends inside a value would start another line of the file.
std::string OneLine(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

}  // namespace

const std::vector<std::string>& JobKeyNames() {
  static const std::vector<std::string> names = {
      "Enter", "Esc", "F1",   "F2",   "F3", "F4",   "F5",   "F6",  "F7", "F8",
      "F9",    "F10", "PgUp", "PgDn", "Up", "Down", "Home", "End", "Tab"};
  return names;
}

JobAnswer ParseJobAnswer(std::string_view word) {
  if (word.size() > 2 && word.front() == '<' && word.back() == '>') {
    const std::string name = text::Lower(word.substr(1, word.size() - 2));
    for (const std::string& key : JobKeyNames()) {
      // "<f2>" gives the key "F2" in the list's spelling. "<Enter>" gives the empty answer, the
      // same as an empty text, so ENTER has one form only. A name not in the list, such as
      // "<foo>", stays a text with its brackets.
      if (text::Lower(key) == name) return key == "Enter" ? JobAnswer{} : JobAnswer{"", key};
    }
  }
  return {std::string(word), ""};
}

std::string ShowAnswer(const JobAnswer& answer) {
  if (!answer.key.empty()) return "<" + answer.key + ">";
  return answer.text.empty() ? "ENTER" : "\"" + answer.text + "\"";
}

fs::path JobFileIn(const fs::path& stateDir) { return stateDir / "job"; }
fs::path JobPositionIn(const fs::path& stateDir) { return stateDir / "job.at"; }
fs::path JobOutcomeIn(const fs::path& stateDir) { return stateDir / "job.out"; }

std::string FormatJob(const JobSettings& job) {
  std::string out = "kestrovan-job 1\n";
  out += "device " + std::to_string(job.device) + "\n";
  out += "client " + OneLine(job.client) + "\n";
  out += std::string("trace ") + (job.trace ? "1" : "0") + "\n";
  for (const JobAnswer& a : job.answers) {
    // A key wins over a text: F2 becomes "key F2", the text 3 "answer 3", and ENTER "answer " with
    // nothing after the blank.
    out += a.key.empty() ? "answer " + OneLine(a.text) + "\n" : "key " + a.key + "\n";
  }
  return out;
}

std::optional<JobSettings> ParseJob(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  // The heading must match exactly, or the whole file is refused.
  if (!std::getline(in, line) || line != "kestrovan-job 1") return std::nullopt;
  JobSettings job;
  while (std::getline(in, line)) {
    // Only the first blank divides, so "answer a b" keeps the value "a b". A line without one is
    // all word and has an empty value.
    const std::size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (word == "device") {
      try {
        job.device = std::stoi(value);
      } catch (...) {
        return std::nullopt;
      }
    } else if (word == "client") {
      job.client = value;
    } else if (word == "trace") {
      job.trace = value == "1";
    } else if (word == "answer") {
      job.answers.push_back({value, ""});
    } else if (word == "key") {
      job.answers.push_back({"", value});
    } else {
      // An unknown word refuses the job rather than running it with a part left out.
      return std::nullopt;
    }
  }
  return job;
}

std::string FormatReportLine(const JobReport& report) {
  // The path comes last because ParseOutcome reads it to the end of the line, blanks included.
  return "report " + std::to_string(report.device) + " " + OneLine(report.stem) + " " +
         OneLine(report.path.string()) + "\n";
}

std::string FormatErrorLine(std::string_view error) { return "error " + OneLine(error) + "\n"; }

std::optional<std::string> ReadFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

JobOutcome ParseOutcome(const std::string& text) {
  JobOutcome outcome;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("error ", 0) == 0) {
      // The first error is the one that ended the job.
      if (outcome.error.empty()) outcome.error = line.substr(6);
    } else if (line.rfind("report ", 0) == 0) {
      std::istringstream fields(line.substr(7));
      JobReport r;
      std::string path;
      // Device and stem end at a blank, and std::ws drops the one before the path: "report 2 LIST
      // /out/my list.txt" gives 2, "LIST" and "/out/my list.txt".
      fields >> r.device >> r.stem >> std::ws;
      std::getline(fields, path);
      r.path = path;
      outcome.reports.push_back(std::move(r));
    }
  }
  return outcome;
}

}  // namespace kp::platform
