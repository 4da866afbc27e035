/*
 * Starts a program with fork and execv, waits for it under an optional time limit and reports its
 * exit state, times and peak memory. RunChild opens the descriptors and builds the argument array
 * before the fork, so the child only redirects and executes. The parent alternates a non-blocking
 * wait4 with a poll until the child is reaped, and the usage figures come from that same wait4
 * call. Captured output is read back only after that.
 */
#include "bench/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kp::bench {

std::string ChildResult::Failure() const {
  if (!started) return "could not start";
  // Tested before the signal, because a child that ran out of time was itself ended by SIGKILL.
  if (timedOut) return "timed out";
  if (exitCode < 0) return "killed by signal " + std::to_string(signal);
  if (exitCode != 0) return "exit " + std::to_string(exitCode);
  return "";
}

std::filesystem::path SelfPath() { return std::filesystem::read_symlink("/proc/self/exe"); }

namespace {
int OpenFor(const std::filesystem::path& path, bool write) {
  return write ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
               : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}
}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options) {
  ChildResult r;
  // Captured output goes through a temporary file, so a chatty child never
  // blocks on a full pipe while the parent sleeps.
  std::filesystem::path capture = options.stdoutTo;
  const bool captured = capture.empty();
  if (captured) {
    char tmpl[] = "/tmp/kp_bench_out.XXXXXX";
    int fd = ::mkstemp(tmpl);
    // started is still false here, so Failure gives "could not start".
    if (fd < 0) return r;
    ::close(fd);
    capture = tmpl;
  }
  const int out = OpenFor(capture, true);
  const int err = options.stderrTo.empty() ? -1 : OpenFor(options.stderrTo, true);
  const int in = OpenFor("/dev/null", false);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers refer to the caller's strings, and execv needs the null entry that follows them.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    if (err >= 0) ::dup2(err, 2);
    ::execv(args[0], args.data());
    // Reached only when execv fails. The parent still sees a started child, which ends with exit
    // code 127.
    std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
    ::_exit(127);
  }
  ::close(out);
  ::close(in);
  if (err >= 0) ::close(err);
  if (pid < 0) return r;
  r.started = true;

  int status = 0;
  struct rusage usage {};
  // Wait on a pidfd so the end is seen at once; the limit is the poll timeout.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    const pid_t w = ::wait4(pid, &status, WNOHANG, &usage);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) break;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The limit is checked between polls of up to a second, so a limit of 2.5 seconds may act at
    // about 3. The flag makes the kill happen once, and the loop goes on until the child is
    // reaped.
    if (options.timeLimitSeconds > 0 && elapsed > options.timeLimitSeconds && !r.timedOut) {
      r.timedOut = true;
      ::kill(pid, SIGKILL);
    }
    if (pidfd >= 0) {
      struct pollfd p {
        pidfd, POLLIN, 0
      };
      ::poll(&p, 1, 1000);
    } else {
      // Without a pidfd the loop falls back to looking every millisecond.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.userSeconds = static_cast<double>(usage.ru_utime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
  r.systemSeconds = static_cast<double>(usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
  r.maxRssKb = usage.ru_maxrss;
  if (WIFEXITED(status)) {
    r.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
  }
  if (captured) {
    std::ifstream f(capture, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    r.output = s.str();
    std::error_code ec;
    std::filesystem::remove(capture, ec);
  }
  return r;
}

}  // namespace kp::bench
