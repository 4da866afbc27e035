// What the kv command's parts share: its failures, its words, and the
// commands themselves (setup, status and start; run is kv_run.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/session_store.h"

namespace kp::platform::kv_command {

struct Failure {
  std::string message;
  bool usage = true;  // wrong usage (exit 2), else an error (exit 1)
};

// A wrong option or value.
[[noreturn]] inline void Fail(const std::string& message) { throw Failure{message, true}; }
// Something in the way of a correct command: no session, a file not written.
[[noreturn]] inline void Error(const std::string& message) { throw Failure{message, false}; }

struct Args {
  std::vector<std::string> words;
  std::size_t at = 0;
  bool More() const { return at < words.size(); }
  const std::string& Next() { return words[at++]; }
  std::string Value(const std::string& option) {
    if (!More()) Fail(option + " needs a value");
    return Next();
  }
};

// The session home --home names, else the user's own.
std::filesystem::path HomeFrom(const std::optional<std::string>& home);
// Fails with `error` unless it is empty.
void Check(const std::string& error);

int Setup(Args& args);
int Status(SessionStore& store);
int Start(Args& args);

}  // namespace kp::platform::kv_command
