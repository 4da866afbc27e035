// The program's side of a run without the screen: the job `kv run` left in
// the station's folder, the answers taken from it (the count survives a
// hand-over to the next program), and what the job hands back: the reports
// it finished and the error that ended it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/job_file.h"
#include "platform/kv_service.h"

namespace kp::platform {

class JobConsole;

class JobRun : public ServiceJob {
 public:
  JobRun(std::filesystem::path stateDir, JobSettings settings, std::size_t position);
  ~JobRun() override;
  // The job of the station whose folder is `stateDir`; null when it has none.
  static std::unique_ptr<JobRun> FromStation(const std::filesystem::path& stateDir);

  // The screen the programs draw on while the job answers for the user.
  Console& console();

  std::unique_ptr<Ui> MakeUi(Console& console) override;
  void ReportFinished(const ReportJob& report) override;
  int ExitStatus(int code) override;

  const JobSettings& settings() const { return settings_; }
  bool AnswersLeft() const { return !failed() && position_ < settings_.answers.size(); }
  // The next answer for `question`; null when the job has none left, which
  // ends the job with an error naming the question.
  const JobAnswer* Take(std::string_view question);
  // The question and answer of the last Take.
  const std::string& lastQuestion() const { return lastQuestion_; }
  const JobAnswer& lastAnswer() const { return lastAnswer_; }

  // Ends the job with an error: every later question is left with Esc (and,
  // should a program keep asking, with Ctrl+C) and the menu ends the program.
  void Fail(std::string_view error);
  bool failed() const { return !error_.empty(); }
  // How many questions were met since the job failed.
  int QuestionsAfterFailure() { return ++afterFailure_; }
  // A line on standard error when the job is traced.
  void Trace(std::string_view line) const;

 private:
  void Append(const std::string& line);

  std::filesystem::path stateDir_;
  JobSettings settings_;
  std::size_t position_ = 0;
  std::string error_;
  int afterFailure_ = 0;
  std::string lastQuestion_;
  JobAnswer lastAnswer_;
  std::unique_ptr<JobConsole> console_;
};

}  // namespace kp::platform
