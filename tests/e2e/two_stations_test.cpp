// Two stations on one data folder, as separate processes: glpost runs
// against glpost runs and against a reader of the client's files. Every
// run ends posted or told that another station has the files (and posts
// when tried again); a reader never finds charts of two postings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/file_layer.h"
#include "ledger/chart.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

namespace fs = std::filesystem;

const fs::path kGlpost = fs::path(KP_PROGRAM_DIR) / "glpost";
const fs::path kDemo = fs::path(KP_SOURCE_DIR) / "data" / "demo" / "demo.journal";
constexpr const char* kMonths[] = {"0725", "0825", "0925", "1025", "1125", "1225",
                                   "0126", "0226", "0326", "0426", "0526", "0626"};

class TwoStations : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kGlpost)) << "build the glpost target first";
    fs::create_directory(data);
    // Two postings of the demo year that differ in every chart.
    std::string journal = test::ReadText(kDemo);
    for (const char* company : {"Company A", "Company B"}) {
      std::string text = journal;
      const std::string from = "; company: Demo Hardware & Supply, Inc.";
      text.replace(text.find(from), from.size(), std::string("; company: ") + company);
      test::WriteText(dir / (std::string(company).substr(8) + ".journal"), text);
    }
  }
  // Starts glpost on journal A or B; its exit status and messages come back
  // from Wait.
  pid_t Post(const std::string& which, const fs::path& messages) {
    const std::string journal = (dir / (which + ".journal")).string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::freopen(messages.c_str(), "w", stderr);
      std::freopen("/dev/null", "w", stdout);
      ::execl(kGlpost.c_str(), "glpost", journal.c_str(), "--client", "DM", "--period", "0626",
              "--to", data.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }
  // The company of every chart, read under the set's shared lock as a
  // program loads a client: one name, or "MIXED".
  std::string Companies() {
    FileSetLock lock;
    if (!lock.Take(LedgerFileSet(data, "DM"), LockMode::kShared)) return "UNLOCKED";
    std::string company;
    for (const char* month : kMonths) {
      const std::optional<std::vector<std::uint8_t>> bytes =
          ReadWholeFile(data / ChartFileName("DM", month));
      const std::string name = bytes ? ReadChart(*bytes).chart.header.CompanyName() : "-";
      if (company.empty()) company = name;
      if (name != company) return "MIXED";
    }
    return company;
  }

  test::TempDir dir;
  fs::path data = dir / "data";
};

TEST_F(TwoStations, PostingsAtOnceEachPostOrAreToldAndTheFilesAreNeverMixed) {
  int told = 0;
  for (int round = 0; round < 8; ++round) {
    const fs::path messagesA = dir / "a.txt", messagesB = dir / "b.txt";
    const pid_t a = Post("A", messagesA);
    const pid_t b = Post("B", messagesB);
    // A third process reads while they post, until both have ended.
    const fs::path posted = dir / "posted";
    const pid_t reader = ::fork();
    if (reader == 0) {
      int mixed = 0;
      for (int i = 0; i < 100000 && !fs::exists(posted); ++i) mixed += Companies() == "MIXED";
      ::_exit(mixed == 0 ? 0 : 1);
    }
    for (const auto& [pid, messages] : {std::pair{a, messagesA}, std::pair{b, messagesB}}) {
      const int status = Wait(pid);
      const std::string text = test::ReadText(messages);
      if (status == 3) {
        ++told;
        EXPECT_NE(text.find("another station is using these files"), std::string::npos) << text;
      } else {
        EXPECT_EQ(status, 0) << text;
      }
    }
    test::WriteText(posted, "");
    EXPECT_EQ(Wait(reader), 0) << "a reader found charts of two postings";
    fs::remove(posted);
    const std::string now = Companies();
    EXPECT_TRUE(now == "Company A" || now == "Company B") << now;
  }
  std::printf("stations told to try again: %d of 16 runs\n", told);
}

TEST_F(TwoStations, APostingWhileAnotherStationHoldsTheFilesIsToldAndPostsWhenTriedAgain) {
  ASSERT_EQ(Wait(Post("A", dir / "first.txt")), 0);
  {
    // Another station reads the client's files for longer than a posting waits.
    FileSetLock reading;
    ASSERT_TRUE(reading.Take(LedgerFileSet(data, "DM"), LockMode::kShared));
    EXPECT_EQ(Wait(Post("B", dir / "told.txt")), 3);
    const std::string told = test::ReadText(dir / "told.txt");
    EXPECT_NE(told.find("CDMGL.LCK"), std::string::npos) << told;
    EXPECT_NE(told.find("another station is using these files"), std::string::npos) << told;
    EXPECT_EQ(Companies(), "Company A");
  }
  EXPECT_EQ(Wait(Post("B", dir / "again.txt")), 0) << test::ReadText(dir / "again.txt");
  EXPECT_EQ(Companies(), "Company B");
}

}  // namespace
}  // namespace kp
