/*
 * Feeds a job's prepared answers to a program one at a time and records how the job went.
 * FromStation builds the run from the station's files, Take hands out answers and saves the count,
 * and finished reports and the first error are appended to the outcome file. Once an error is set,
 * Take yields nothing more and ExitStatus no longer returns 0.
 */
#include "platform/job_answers.h"

#include <cstdio>
#include <fstream>

#include "platform/cp437.h"
#include "platform/job_ui.h"
#include "platform/session_store.h"

namespace kp::platform {

namespace fs = std::filesystem;

JobRun::JobRun(fs::path stateDir, JobSettings settings, std::size_t position)
    : stateDir_(std::move(stateDir)),
      settings_(std::move(settings)),
      position_(position),
      console_(std::make_unique<JobConsole>(*this)) {}

// Defined here because the header only declares JobConsole, and deleting it through the unique_ptr
// needs the complete type.
JobRun::~JobRun() = default;

std::unique_ptr<JobRun> JobRun::FromStation(const fs::path& stateDir) {
  const std::optional<std::string> text = ReadFileText(JobFileIn(stateDir));
  if (!text) return nullptr;
  std::optional<JobSettings> settings = ParseJob(*text);
  if (!settings) {
    // A job that cannot be read is not run as an interactive one either.
    auto job = std::make_unique<JobRun>(stateDir, JobSettings{}, 0);
    job->Fail("the job file " + JobFileIn(stateDir).string() + " cannot be read");
    return job;
  }
  std::size_t position = 0;
  // Without a position file, or with one that holds no number, the job starts at its first answer.
  if (std::optional<std::string> at = ReadFileText(JobPositionIn(stateDir))) {
    try {
      position = static_cast<std::size_t>(std::stoul(*at));
    } catch (...) {
      position = 0;
    }
  }
  return std::make_unique<JobRun>(stateDir, std::move(*settings), position);
}

Console& JobRun::console() { return *console_; }

std::unique_ptr<Ui> JobRun::MakeUi(Console& console) {
  return std::make_unique<JobUi>(console, *this);
}

void JobRun::ReportFinished(const ReportJob& report) {
  Append(FormatReportLine({static_cast<int>(report.device()), report.fileStem(), report.path()}));
  Trace("report finished: " + report.jobTitle() +
        (report.path().empty() ? "" : " (" + report.path().string() + ")"));
}

int JobRun::ExitStatus(int code) {
  // Answers the programs never asked for mean the job was not what it meant.
  if (!failed() && position_ < settings_.answers.size()) {
    // With 5 answers and 3 taken, this reports 2 and shows the fourth.
    Fail("the program ended with " + std::to_string(settings_.answers.size() - position_) +
         " answer(s) not asked for, from " + ShowAnswer(settings_.answers[position_]));
  }
  // A program's own non-zero status is kept; only a 0 is replaced.
  return code == 0 && failed() ? 1 : code;
}

const JobAnswer* JobRun::Take(std::string_view question) {
  lastQuestion_ = std::string(question);
  if (failed()) return nullptr;
  if (position_ >= settings_.answers.size()) {
    Fail("the job has no answer for " + lastQuestion_);
    return nullptr;
  }
  lastAnswer_ = settings_.answers[position_++];
  // A program that hands over to another takes the count with it.
  WriteFileAtomically(JobPositionIn(stateDir_), std::to_string(position_) + "\n");
  Trace(lastQuestion_ + ": " + ShowAnswer(lastAnswer_));
  // Points into this object, so the next successful Take overwrites what the caller holds.
  return &lastAnswer_;
}

void JobRun::Fail(std::string_view error) {
  if (failed()) return;
  error_ = std::string(error);
  // error_ itself stays in CP437, because Trace does its own conversion.
  Append(FormatErrorLine(Cp437ToUtf8(error_)));
  Trace("error: " + error_);
}

void JobRun::Trace(std::string_view line) const {
  if (!settings_.trace) return;
  std::fprintf(stderr, "  | %s\n", Cp437ToUtf8(line).c_str());
}

void JobRun::Append(const std::string& line) {
  std::ofstream out(JobOutcomeIn(stateDir_), std::ios::app | std::ios::binary);
  out << line;
}

}  // namespace kp::platform
