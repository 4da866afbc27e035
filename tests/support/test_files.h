// Small helpers for tests that work on real files: a fresh temporary
// directory per test, whole-file reads and writes, and an error handler that
// records what it was asked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"

namespace kp::test {

// A fresh directory, removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::string ReadText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, const std::string& text);

// What a program run by RunCommand did: its exit status (-1 when it did not
// exit) and its standard output and error together.
struct CommandOutcome {
  int code = -1;
  std::string out;
};
// Runs argv[0] (no shell) with standard input at /dev/null, so a program
// that waited for a key shows as a hang, and with `env` ("NAME=VALUE")
// added to its environment.
CommandOutcome RunCommand(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env = {});

// Answers every error with a fixed choice and keeps the error numbers. With
// menuAfter > 0 only that many errors get the choice; the next one goes back
// to the menu (throws BackToMenu), as a user leaves an error that retrying
// or continuing cannot mend.
class RecordingErrors : public ErrorHandler {
 public:
  explicit RecordingErrors(ErrorChoice choice = ErrorChoice::kContinue, int menuAfter = 0)
      : choice_(choice), menuAfter_(menuAfter) {}
  ErrorChoice Handle(int number, const std::string& fileName) override {
    numbers.push_back(number);
    files.push_back(fileName);
    if (menuAfter_ > 0 && static_cast<int>(numbers.size()) > menuAfter_) throw BackToMenu{};
    return choice_;
  }
  std::vector<int> numbers;
  std::vector<std::string> files;

 private:
  ErrorChoice choice_;
  int menuAfter_;
};

}  // namespace kp::test
