/*
 * Reads a whole regular file into memory. A path that does not exist gives no value, an empty file
 * an empty vector, and other failures throw RunError; the guard closes the descriptor on each way
 * out.
 */
#include "ledger/gl2_file_bytes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/record_file.h"

namespace kp {

namespace {

[[noreturn]] void Fail(int err, const std::filesystem::path& path, const char* what) {
  throw RunError(ErrorNumberFromErrno(err), path.string(),
                 std::string(what) + " " + path.string() + ": " + std::strerror(err));
}

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path) {
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    Fail(errno, path, "cannot open");
  }
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) Fail(errno, path, "cannot read");
  // A directory can be opened read-only without an error, so the type is checked before the size
  // is used.
  if (!S_ISREG(st.st_mode)) Fail(EISDIR, path, "cannot read");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // A signal interrupted the read before it gave bytes; the same range is asked for again.
      if (errno == EINTR) continue;
      Fail(errno, path, "cannot read");
    }
    if (n == 0) break;  // shrank while reading
    done += static_cast<std::size_t>(n);
  }
  // Drops the unread zero bytes when the file ended early.
  bytes.resize(done);
  return bytes;
}

}  // namespace kp
