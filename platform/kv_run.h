// `kv run`: a program's options run without the screen, for one client, a
// list of them or every client of the data drive, with the questions
// answered from the command line or a job file and the reports written to
// the device named.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kp::platform {

// A device `--output` names: the output choice it answers and what becomes
// of the report it leaves. Another device is one more entry of the list.
struct JobOutputDevice {
  std::string name;         // as --output names it
  int device = 0;           // the output choice's device code
  bool leavesFile = false;  // its report is a file that goes where --output says
  std::string extension;    // of that file
  bool appends = false;     // several reports can follow one another in one file
  std::string help;         // for kv --help
};
const std::vector<JobOutputDevice>& JobOutputDevices();

// The lines kv --help shows for `kv run`.
std::string KvRunHelp();

// Runs `kv run` with the words after "run". Returns the exit status: 0 every
// client done, 1 a job failed (its error on `err`), 2 wrong usage.
int KvRun(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace kp::platform
