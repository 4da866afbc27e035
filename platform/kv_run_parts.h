// The parts of `kv run`: its settings read from the job file and the command
// line, the delivery of its reports, and one client's run of the program.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/job_file.h"
#include "platform/kv_run.h"
#include "platform/session_store.h"

namespace kp::platform::kv_run {

// Wrong usage (exit 2), and what else keeps a run from being done (exit 1).
struct Usage {
  std::string message;
};
struct Trouble {
  std::string message;
};

// The words of `text` between the `by` characters.
std::vector<std::string> Split(const std::string& text, char by);
// A client code checked and in upper case; throws Usage.
std::string ClientCode(const std::string& code);
// Throws Usage unless `d` is a date MM/DD/YY.
void CheckDate(const std::string& d);

// What a run is asked to do: from the job file, then the command line.
struct Settings {
  std::optional<std::string> program;
  std::optional<std::vector<std::string>> clients;
  bool allClients = false;
  std::optional<std::string> date;
  std::optional<std::string> output;
  std::optional<std::vector<JobAnswer>> answers;
  bool trace = false;
};

// The settings of the command line, over those of the job file it names;
// --home goes to `home`.
Settings ReadArguments(const std::vector<std::string>& words, std::optional<std::string>& home);

// Where the reports of a device go.
struct Destination {
  const JobOutputDevice* device = nullptr;
  std::string where;  // after the colon; may hold {client} and {period}
};

// The device and place --output names; throws Usage.
Destination ParseOutput(const std::string& text);

// Puts a finished report file where the run's output says. Returns the
// file it is now in, or throws Trouble.
class Delivery {
 public:
  explicit Delivery(Destination d) : d_(std::move(d)) {}

  std::filesystem::path Deliver(const JobReport& report, const std::string& client,
                                const std::string& period);

 private:
  Destination d_;
  std::set<std::filesystem::path> written_;
};

struct ClientRun {
  int status = 0;
  JobOutcome outcome;
};

// Runs `program` at the station, the job file already in place: its exit
// status and the outcome the job left.
ClientRun RunOneClient(SessionStore& home, const std::string& station,
                       const std::filesystem::path& program, const std::string& lpDestination);

// Ctrl+C, hang-up and termination while a run lasts: passed on to the
// running program, and the run stops after it.
void CatchSignals();
void RestoreSignals();
bool Interrupted();

}  // namespace kp::platform::kv_run
