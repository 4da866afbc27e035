/*
 * Starts the program as a child process, waits for it and turns its exit status and outcome file
 * into one ClientRun. While CatchSignals is in force, the handler notes a signal and passes it on
 * to the child through the shared pid in running; the caller asks Interrupted afterwards. A
 * ClientRun leaves here with a nonzero status exactly when it has an error text.
 */
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/kv_run_parts.h"
#include "platform/stations.h"

namespace kp::platform::kv_run {

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t interrupted = 0;
pid_t running = 0;

void OnSignal(int signal) {
  interrupted = 1;
  // The test matters: kill with pid 0 would signal the whole process group.
  if (running > 0) ::kill(running, signal);
}

}  // namespace

void CatchSignals() {
  interrupted = 0;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGHUP, OnSignal);
}

void RestoreSignals() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
}

bool Interrupted() { return interrupted != 0; }

ClientRun RunOneClient(SessionStore& home, const std::string& station, const fs::path& program,
                       const std::string& lpDestination) {
  ClientRun run;
  const pid_t child = ::fork();
  if (child < 0) {
    run.status = 1;
    run.outcome.error = std::string("cannot start the program: ") + std::strerror(errno);
    return run;
  }
  if (child == 0) {
    ::setenv("KV_HOME", home.home().c_str(), 1);
    ::setenv(kStationVariable, station.c_str(), 1);
    if (!lpDestination.empty()) ::setenv("LPDEST", lpDestination.c_str(), 1);
    // Nothing is read from the terminal: the job answers.
    const int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
    std::string argv0 = program.filename().string();
    char* argv[] = {argv0.data(), nullptr};
    ::execv(program.c_str(), argv);
    // Reached only if execv failed; the parent then sees exit status 127.
    std::fprintf(stderr, "kv: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    ::_exit(127);
  }
  running = child;
  int status = 0;
  // A signal can cut the wait short; without the retry the status would be read before the child
  // ended.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Cleared so that a later signal is not sent to a pid already reaped.
  running = 0;
  const fs::path dir = SessionStore(home.home(), station).StateDir();
  run.outcome = ParseOutcome(ReadFileText(JobOutcomeIn(dir)).value_or(""));
  if (WIFSIGNALED(status)) {
    // SIGKILL, number 9, gives 137.
    run.status = 128 + WTERMSIG(status);
    if (run.outcome.error.empty())
      run.outcome.error = std::string("the program ended by ") + strsignal(WTERMSIG(status));
  } else {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  if (run.status != 0 && run.outcome.error.empty()) {
    run.outcome.error = run.status == 99 ? "the KV interrupt is not present (run \"kv setup\")"
                        : run.status == 130
                            ? "stopped by Ctrl+C"
                            : "the program ended with status " + std::to_string(run.status);
  }
  // A recorded error counts as a failure even after exit status 0.
  if (run.status == 0 && !run.outcome.error.empty()) run.status = 1;
  return run;
}

}  // namespace kp::platform::kv_run
