// Reports for the printer: handed to lp, kept in the spool when it refuses.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/report_job.h"

extern char** environ;

namespace kp::platform {

namespace fs = std::filesystem;

std::string FindOnPath(const std::string& command) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // With "/usr/bin:" the last start equals the length; that empty entry is looked at and skipped.
  while (start <= dirs.size()) {
    std::size_t colon = dirs.find(':', start);
    std::string dir =
        dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // Only absolute entries count: an empty or relative one would make the result depend on the
    // current directory.
    if (!dir.empty() && dir[0] == '/') {
      std::string candidate = dir + "/" + command;
      // A directory can pass the X_OK test too, hence the check for a regular file.
      struct stat st {};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return {};
}

// Nothing is flushed here, so Finish must have run first or text still pending would not be
// printed. The call waits until lp exits.
std::string ReportJob::SendToPrinter(const std::string& lpPath) {
  if (device_ != Device::kPrinter || path_.empty()) return "nothing to print";
  const fs::path spool = path_.parent_path();
  std::string errors = (spool / ".lp-errors-XXXXXX").string();
  // mkstemp fills in the X's in place, so errors then holds the real name. If it fails, lp runs
  // with the caller's stderr and the message has no detail.
  int errFd = ::mkstemp(errors.data());

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  const std::string jobTitle = JobTitle();
  std::string title = jobTitle.empty() ? "Kestrovan report" : Cp437ToUtf8(jobTitle);
  std::string a0 = "lp", a1 = "-t", a3 = "--", file = path_.string();
  char* argv[] = {a0.data(), a1.data(), title.data(), a3.data(), file.data(), nullptr};
  pid_t pid = -1;
  // posix_spawn returns the error number itself, which is why rc and not errno goes to strerror.
  int rc = posix_spawn(&pid, lpPath.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);

  std::string error;
  if (rc != 0) {
    error = std::string("cannot run lp: ") + std::strerror(rc);
  } else {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      error = "lp refused the report";
      if (errFd >= 0) {
        char buf[200] = {};
        // lp wrote through a duplicate of this descriptor and moved the offset they share; reading
        // at position 0 gets its text from the start.
        ssize_t got = ::pread(errFd, buf, sizeof buf - 1, 0);
        std::string first(buf, got > 0 ? static_cast<std::size_t>(got) : 0);
        first = first.substr(0, first.find('\n'));
        if (!first.empty()) error += ": " + first;
      }
    }
  }
  if (errFd >= 0) {
    ::close(errFd);
    ::unlink(errors.c_str());
  }
  if (error.empty()) {
    ::unlink(path_.c_str());
    // With the path empty, a second call answers "nothing to print".
    path_.clear();
    return {};
  }
  // Keep what was printed: nothing is lost when the printer is not there.
  fs::path kept =
      spool / (ReportFileStem(headings_, titles_) + "-" + ReportTimeStamp() + "-unprinted.txt");
  std::error_code ec;
  // If the rename fails, path_ goes on naming the spool file under its old name.
  fs::rename(path_, kept, ec);
  if (!ec) path_ = kept;
  return error;
}

}  // namespace kp::platform
