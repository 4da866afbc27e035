/*
 * Runs the program in-process on a temporary home directory and checks its printed report and the
 * store it leaves. Two tests first put a vector there through SessionStore, while the third starts
 * from a directory that does not exist. RunOnce also requires exit code 0 and an empty error
 * stream.
 */
#include "programs/clearkv/clearkv.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/session_store.h"
#include "tests/support/test_files.h"

namespace kp::clearkv {
namespace {

using platform::SessionStore;
using platform::VectorBytes;

std::string RunOnce(const std::filesystem::path& home) {
  std::ostringstream out, err;
  EXPECT_EQ(Run(home, out, err), 0);
  EXPECT_EQ(err.str(), "");
  return out.str();
}

TEST(ClearKvTest, ShowsTheOldBytesSegmentFirstAndClearsThem) {
  test::TempDir dir;
  SessionStore store(dir.path());
  // The four bytes lie offset first, low byte first, so the report shows them in reverse order.
  ASSERT_EQ(store.WriteVector({0x78, 0x56, 0x34, 0x12}), "");  // 1234h:5678h
  EXPECT_EQ(RunOnce(dir.path()),
            "The KV interrupt was previously : 12 34 56 78  \n"
            "The KV interrupt has been cleared, and is now ready.\n");
  EXPECT_EQ(store.ReadVector(), VectorBytes{});
  EXPECT_EQ(RunOnce(dir.path()),
            "The KV interrupt was previously : 00 00 00 00  \n"
            "The KV interrupt has been cleared, and is now ready.\n");
}

TEST(ClearKvTest, ARegisteredServiceIsNoLongerPresent) {
  test::TempDir dir;
  SessionStore store(dir.path());
  ASSERT_EQ(store.Register(), "");
  // The 46 characters are the label's 34 plus four bytes at three characters each.
  EXPECT_EQ(RunOnce(dir.path()).substr(0, 46), "The KV interrupt was previously : 0C 66 4B 56 ");
  EXPECT_FALSE(store.Present());
}

TEST(ClearKvTest, WithoutAVectorNothingIsCreated) {
  test::TempDir dir;
  EXPECT_EQ(RunOnce(dir / "never-set-up").substr(0, 46),
            "The KV interrupt was previously : 00 00 00 00 ");
  EXPECT_FALSE(std::filesystem::exists(dir / "never-set-up"));
}

}  // namespace
}  // namespace kp::clearkv
