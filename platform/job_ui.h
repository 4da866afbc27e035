// The service's screens in a run without the screen: drawn as on the
// terminal, on a screen nobody sees, and answered from the job. An answer
// the question cannot take, a refused answer, a run-time error, a client
// without a chart or a question the job has no answer for ends the job with
// that error; the program then goes back to its menu and ends.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/job_answers.h"
#include "platform/ui.h"

namespace kp::platform {

// A key is never waited for: a wait the job cannot answer ends the job.
class JobConsole : public VirtualConsole {
 public:
  explicit JobConsole(JobRun& job) : job_(job) {}
  Key ReadKey(int timeoutMs = -1) override;

 private:
  JobRun& job_;
  int waits_ = 0;
};

class JobUi : public Ui {
 public:
  JobUi(Console& console, JobRun& job) : Ui(console), job_(job) {}

  MenuAnswer ReadMenuChoice() override;
  MenuAnswer ShowSubMenu() override;
  EntryAnswer MessageReply(std::string_view text, int seconds, bool typed, int width) override;
  EntryAnswer MessageLines(std::string_view text, bool wait) override;
  EntryAnswer ReadField(int row, int col, int width, std::string_view initial = "") override;
  Key ReadOneKey() override;
  EntryAnswer ReadKeyAnswer() override;
  EntryAnswer AskValidate(std::string_view prompt) override;
  void SignalInvalid() override;
  int ShowRunError(int number, std::string_view meaning, std::string_view fileName) override;
  int ChooseOutput(bool printerAvailable, std::string_view printerNote) override;
  void ViewReport(std::string_view title, const std::vector<std::string>& lines) override;
  void Notice(std::string_view text) override;
  EntryAnswer ChooseClient(const std::vector<std::pair<std::string, std::string>>& clients,
                           int width) override;
  EntryAnswer ClientDateDialog(std::string_view text, std::string_view currentDate,
                               std::string_view client = {},
                               std::string_view suggestedDate = {}) override;

 private:
  // The answer to an entry; `maxLength` 0: any length; `oneKey`: a single
  // character or ENTER.
  EntryAnswer Entry(std::string_view question, std::size_t maxLength = 0, bool oneKey = false);
  // After the job failed: Esc, and Ctrl+C should a program keep asking.
  EntryAnswer Leave();
  // The text on `row` left of `col` (the prompt before a field).
  std::string PromptAt(int row, int col) const;
  void Refuse(std::string_view why);

  JobRun& job_;
};

}  // namespace kp::platform
