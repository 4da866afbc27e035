// What the KV service's tests share: the platform fixture, a disk that fills
// up, and the report spool's files.
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kv_service.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/faulty_files.h"

namespace kp::test {

using platform::Key;
using platform::KvServiceOptions;

inline int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size()))
    ++n;
  return n;
}

inline std::vector<std::filesystem::path> SpoolFiles(const std::filesystem::path& home) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(home / "reports", ec))
    files.push_back(e.path());
  return files;
}

// Fails the Nth write (1-based) with ENOSPC, once.
struct FailingIo : test::FaultyFiles {
  explicit FailingIo(int failAt) {
    CountOnly({"write"});
    FailAt(failAt, ENOSPC);
  }
};

class KvServiceTest : public PlatformTest {};

}  // namespace kp::test
