// Running one measured command as a child process: wall time, the child's
// peak resident set (getrusage of the reaped child) and a time limit.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kp::bench {

struct ChildResult {
  bool started = false;
  bool timedOut = false;
  int exitCode = -1;  // -1 when killed by a signal
  int signal = 0;
  double wallSeconds = 0;
  double userSeconds = 0;
  double systemSeconds = 0;
  long maxRssKb = 0;   // ru_maxrss
  std::string output;  // what it wrote to stdout (when captured)

  bool ok() const { return started && !timedOut && exitCode == 0; }
  std::string Failure() const;  // "exit 3", "killed by signal 9", "timed out", ...
};

struct ChildOptions {
  std::filesystem::path stdoutTo;  // empty: captured into output
  std::filesystem::path stderrTo;  // empty: inherited
  double timeLimitSeconds = 0;     // 0: none; the child is killed when exceeded
};

// argv[0] is the program path. The child's stdin is /dev/null.
ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

// Path of the running executable.
std::filesystem::path SelfPath();

}  // namespace kp::bench
