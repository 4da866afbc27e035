// A run without the screen (`kv run`): what `kv` hands the station's
// programs in the station's folder, and what they hand back. The programs
// run as on the terminal; only the service's questions are answered from
// the job's list, the output choice from its device and the client prompt
// from its client.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kp::platform {

// One answer: a typed text (CP437; empty is ENTER alone) or a named key.
struct JobAnswer {
  std::string text;
  std::string key;  // "" for a text; else one of JobKeyNames()
  bool operator==(const JobAnswer&) const = default;
};

// Keys an answer can name: Enter Esc F1..F10 PgUp PgDn Up Down Home End Tab.
const std::vector<std::string>& JobKeyNames();
// "<Esc>", "<f2>" (any case) give the key; anything else is a text.
JobAnswer ParseJobAnswer(std::string_view word);
// How an answer reads in messages: "3", "ENTER", "<Esc>".
std::string ShowAnswer(const JobAnswer& answer);

struct JobSettings {
  int device = 2;      // the output choice's device code
  std::string client;  // answers the client prompt
  bool trace = false;  // every question and answer on standard error
  std::vector<JobAnswer> answers;
};

// The job's files in a station's folder.
std::filesystem::path JobFileIn(const std::filesystem::path& stateDir);      // the job
std::filesystem::path JobPositionIn(const std::filesystem::path& stateDir);  // answers taken
std::filesystem::path JobOutcomeIn(const std::filesystem::path& stateDir);   // reports, error

std::string FormatJob(const JobSettings& job);
std::optional<JobSettings> ParseJob(const std::string& text);

// What the programs of a job hand back, one line each: a finished report
// ("report DEVICE STEM PATH") and the error that ended the job.
struct JobReport {
  int device = 0;
  std::string stem;  // the file name without its time stamp
  std::filesystem::path path;
};
struct JobOutcome {
  std::vector<JobReport> reports;
  std::string error;  // empty: the job did all it was asked
};
std::string FormatReportLine(const JobReport& report);
std::string FormatErrorLine(std::string_view error);
JobOutcome ParseOutcome(const std::string& text);

// The bytes of a job's file (or a report), none when it cannot be opened.
std::optional<std::string> ReadFileText(const std::filesystem::path& path);

}  // namespace kp::platform
