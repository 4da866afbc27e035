/*
 * Resolves the session home for the kv commands and turns a non-empty error text into a thrown
 * Failure.
 */
#include "platform/kv_command.h"

#include <system_error>

namespace kp::platform::kv_command {

namespace fs = std::filesystem;

fs::path HomeFrom(const std::optional<std::string>& home) {
  if (home) {
    std::error_code ec;
    fs::path p = fs::absolute(*home, ec);
    // An empty --home is refused as wrong usage, like a path that cannot be made absolute.
    if (ec || home->empty()) Fail("--home needs a directory");
    return p;
  }
  return kp::platform::DefaultSessionHome();
}

void Check(const std::string& error) {
  if (!error.empty()) Error(error);
}

}  // namespace kp::platform::kv_command
