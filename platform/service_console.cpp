#include "platform/service_console.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace kp::platform {

Console& ServiceConsole::Get() {
  if (console_ == nullptr) {
    try {
      owned_ = make_();
    } catch (const std::runtime_error& e) {
      // Without a terminal no program can run; say why instead of dying
      // mid-call.
      std::fprintf(stderr, "Kestrovan: %s\n", e.what());
      std::exit(1);
    }
    console_ = owned_.get();
  }
  return *console_;
}

Key ServiceConsole::ReadKey(int timeoutMs) {
  if (!ahead_.empty()) {
    Key key = ahead_.front();
    ahead_.pop_front();
    return key;
  }
  return Get().ReadKey(timeoutMs);
}

}  // namespace kp::platform
