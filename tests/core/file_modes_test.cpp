// A replaced file keeps who may read and write it: its permissions, and its
// owner and group where the saver may give them. A new file gets the
// default of the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <grp.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/file_layer.h"
#include "tests/support/faulty_files.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

namespace fs = std::filesystem;
using test::FaultyFiles;
using test::ReadText;
using test::RunInChild;
using test::TempDir;
using test::WriteText;

// The bytes of a text that outlives the call (a literal).
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct stat StatOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}
mode_t ModeOf(const fs::path& path) { return StatOf(path).st_mode & 07777; }

class FileModes : public testing::Test {
 protected:
  // The usual mask, whatever the test runner's: it must not narrow a kept
  // mode (0660 under 022 would become 0640).
  void SetUp() override { saved_ = ::umask(022); }
  void TearDown() override { ::umask(saved_); }
  void WriteWithMode(const std::string& name, const std::string& text, mode_t mode) {
    WriteText(dir / name, text);
    ASSERT_EQ(::chmod((dir / name).c_str(), mode), 0);
  }
  static constexpr mode_t kNewFile = 0644;  // 0666 under the mask

  TempDir dir;
  mode_t saved_ = 0;
};

TEST_F(FileModes, AReplacedFileKeepsItsModeAndANewOneGetsTheDefault) {
  for (const mode_t mode : {0600, 0640, 0660, 0604}) {
    WriteWithMode("CLIENT.DAT", "old", mode);
    ASSERT_TRUE(ReplaceFile(dir / "CLIENT.DAT", Bytes("new")));
    EXPECT_EQ(ReadText(dir / "CLIENT.DAT"), "new");
    EXPECT_EQ(ModeOf(dir / "CLIENT.DAT"), mode) << std::oct << mode;
    ASSERT_TRUE(ReplaceFile(dir / "CLIENT.DAT", Bytes("newer")));  // and again
    EXPECT_EQ(ModeOf(dir / "CLIENT.DAT"), mode) << std::oct << mode;
  }
  ASSERT_TRUE(ReplaceFile(dir / "FRESH.DAT", Bytes("first")));
  EXPECT_EQ(ModeOf(dir / "FRESH.DAT"), kNewFile);
  // A link at the name is replaced, never followed: the new file is a new one.
  fs::create_symlink(dir / "CLIENT.DAT", dir / "LINKED.DAT");
  ASSERT_TRUE(ReplaceFile(dir / "LINKED.DAT", Bytes("own")));
  EXPECT_EQ(ModeOf(dir / "LINKED.DAT"), kNewFile);
  EXPECT_EQ(ModeOf(dir / "CLIENT.DAT"), 0604u);
}

TEST_F(FileModes, TheMembersOfAReplacedSetKeepTheirModes) {
  const FileSet set{dir.path(), "SET1"};
  WriteWithMode("X1.DAT", "old one", 0600);
  WriteWithMode("X2.DAT", "old two", 0640);
  const std::vector<SetMember> members = {
      {"X1.DAT", Bytes("new one")}, {"X2.DAT", Bytes("new two")}, {"X3.DAT", Bytes("new three")}};
  ASSERT_TRUE(ReplaceFileSet(set, members));
  EXPECT_EQ(ReadText(dir / "X2.DAT"), "new two");
  EXPECT_EQ(ModeOf(dir / "X1.DAT"), 0600u);
  EXPECT_EQ(ModeOf(dir / "X2.DAT"), 0640u);
  EXPECT_EQ(ModeOf(dir / "X3.DAT"), kNewFile);
}

TEST_F(FileModes, ASetCutShortAfterItsCommitIsPutInPlaceWithTheModes) {
  const FileSet set{dir.path(), "SET1"};
  WriteWithMode("X1.DAT", "old one", 0600);
  WriteWithMode("X2.DAT", "old two", 0640);
  const std::vector<SetMember> members = {{"X1.DAT", Bytes("new one")},
                                          {"X2.DAT", Bytes("new two")}};
  const int status = RunInChild([&] {
    FaultyFiles faults;
    faults.CountOnly({"rename"});
    faults.KillAt(2);  // the marker has its name; no member has yet
    const UseFileSystem use(faults);
    ReplaceFileSet(set, members);
  });
  ASSERT_EQ(status, FaultyFiles::kKilled);
  ASSERT_TRUE(fs::exists(set.MarkerPath()));
  EXPECT_EQ(ReadText(dir / "X1.DAT"), "old one");
  FileSetLock reader;
  ASSERT_TRUE(reader.Take(set, LockMode::kShared));  // finishes the replacement
  EXPECT_FALSE(fs::exists(set.MarkerPath()));
  EXPECT_EQ(ReadText(dir / "X1.DAT"), "new one");
  EXPECT_EQ(ReadText(dir / "X2.DAT"), "new two");
  EXPECT_EQ(ModeOf(dir / "X1.DAT"), 0600u);
  EXPECT_EQ(ModeOf(dir / "X2.DAT"), 0640u);
}

// Root may give a file back to its owner and group. Another user keeps the
// group when it is one of theirs; when not, the new file is theirs and the
// group's bits go rather than pass to a group of the saver's.
TEST_F(FileModes, OwnerAndGroupAreKeptWhereTheSaverMayGiveThem) {
  if (::geteuid() != 0) {
    // Without root: a second group of this user's is kept.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(
        std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    std::erase(groups, ::getegid());
    if (groups.empty()) GTEST_SKIP() << "needs root, or a second group of this user";
    WriteWithMode("CLIENT.DAT", "old", 0640);
    ASSERT_EQ(::chown((dir / "CLIENT.DAT").c_str(), static_cast<uid_t>(-1), groups[0]), 0);
    ASSERT_TRUE(ReplaceFile(dir / "CLIENT.DAT", Bytes("new")));
    EXPECT_EQ(StatOf(dir / "CLIENT.DAT").st_gid, groups[0]);
    EXPECT_EQ(ModeOf(dir / "CLIENT.DAT"), 0640u);
    return;
  }
  constexpr uid_t kOwner = 4321;
  constexpr gid_t kGroup = 4322;
  constexpr uid_t kColleague = 4323;  // in no group of the file
  WriteWithMode("CLIENT.DAT", "old", 0640);
  ASSERT_EQ(::chown((dir / "CLIENT.DAT").c_str(), kOwner, kGroup), 0);
  ASSERT_TRUE(ReplaceFile(dir / "CLIENT.DAT", Bytes("by root")));
  EXPECT_EQ(StatOf(dir / "CLIENT.DAT").st_uid, kOwner);
  EXPECT_EQ(StatOf(dir / "CLIENT.DAT").st_gid, kGroup);
  EXPECT_EQ(ModeOf(dir / "CLIENT.DAT"), 0640u);

  // The owner, a member of the group, saves it.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  int status = RunInChild([&] {
    const gid_t groups[] = {kGroup};
    if (::setgroups(1, groups) != 0 || ::setgid(kOwner) != 0 || ::setuid(kOwner) != 0) ::_exit(3);
    ReplaceFile(dir / "CLIENT.DAT", Bytes("by the owner"));
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ReadText(dir / "CLIENT.DAT"), "by the owner");
  EXPECT_EQ(StatOf(dir / "CLIENT.DAT").st_uid, kOwner);
  EXPECT_EQ(StatOf(dir / "CLIENT.DAT").st_gid, kGroup);
  EXPECT_EQ(ModeOf(dir / "CLIENT.DAT"), 0640u);

  // A colleague outside the group, who may write the folder, saves it.
  status = RunInChild([&] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kColleague) != 0 || ::setuid(kColleague) != 0)
      ::_exit(3);
    ReplaceFile(dir / "CLIENT.DAT", Bytes("by a colleague"));
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ReadText(dir / "CLIENT.DAT"), "by a colleague");
  EXPECT_EQ(StatOf(dir / "CLIENT.DAT").st_uid, kColleague);
  EXPECT_EQ(StatOf(dir / "CLIENT.DAT").st_gid, kColleague);
  EXPECT_EQ(ModeOf(dir / "CLIENT.DAT"), 0600u);
}

}  // namespace
}  // namespace kp
