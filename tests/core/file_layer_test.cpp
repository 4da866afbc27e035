/*
 * Replaces single files and sets of files in a real temporary directory while write errors, kills
 * and planted symbolic links get in the way, then checks what is left on disk. A fault test arms a
 * FaultyFiles first and then installs it with UseFileSystem, whose scope bounds the faults; checks
 * through std::filesystem and ReadText look at the directory directly. Kills happen in a child
 * process, so the parent can inspect the remains. The set sweeps count the calls of an undisturbed
 * run, repeat the replacement with a fault at each of those numbers, and judge the outcome by what
 * the next lock holder finds.
 */
#include "core/file_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "tests/support/faulty_files.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

namespace fs = std::filesystem;
using test::FaultyFiles;
using test::ReadText;
using test::RecordingErrors;
using test::RunInChild;
using test::TempDir;
using test::WriteText;

// Returns a view, not a copy, so the string must outlive its use. A temporary made from a literal
// lasts until the end of the full expression, which is enough for ReplaceFile(path, Bytes("new"));
// members kept in a vector need named strings behind them.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Sorted because directory_iterator gives no order, so results can be compared with literal lists.
// Symbolic links are listed under their own names.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// --- the error convention ------------------------------------------------------------

TEST(FileLayerErrors, WithoutAHandlerAFailureIsThrownNamingTheFileAndTheReason) {
  TempDir dir;
  FaultyFiles faults;
  // With just "write" counted, FailAt(1) means the first write, however many other calls come
  // before it.
  faults.CountOnly({"write"});
  faults.FailAt(1, ENOSPC);
  const UseFileSystem use(faults);
  try {
    ReplaceFile(dir / "CAB0388.GL1", Bytes("new"));
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.number(), kErrDiskFull);
    EXPECT_EQ(e.file(), "CAB0388.GL1");
    EXPECT_EQ(e.systemError(), ENOSPC);
    EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("the old file is as it was"), std::string::npos)
        << e.what();
  }
  // The target never existed here, so an empty folder shows both that no partial target appeared
  // and that the temporary was cleared up.
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{}) << "no temporary left";
  // The record of the last failure outlives the caught exception.
  EXPECT_EQ(LastFileFailure().file, "CAB0388.GL1");
}

TEST(FileLayerErrors, RetryRunsTheFailingOperationAgainAndContinueReportsFailure) {
  TempDir dir;
  WriteText(dir / "OUT.PRN", "old");
  struct Case {
    ErrorChoice choice;
    bool written;
    std::string contents;
  };
  // The fault hits write number 1. A retry writes again as a later number and succeeds, giving
  // true and "new"; continue gives up, returning false with "old" still in place.
  for (const Case& c :
       {Case{ErrorChoice::kRetry, true, "new"}, Case{ErrorChoice::kContinue, false, "old"}}) {
    WriteText(dir / "OUT.PRN", "old");
    FaultyFiles faults;
    faults.CountOnly({"write"});
    faults.FailAt(1, ENOSPC);
    RecordingErrors errors(c.choice);
    // With a handler in scope the failure goes to it and comes back as a return value instead of
    // being thrown.
    const FileErrorScope scope(&errors);
    const UseFileSystem use(faults);
    EXPECT_EQ(ReplaceFile(dir / "OUT.PRN", Bytes("new")), c.written);
    // One entry in both cases: the handler is asked once, and the retried write raises no second
    // question.
    EXPECT_EQ(errors.numbers, std::vector<int>{kErrDiskFull});
    EXPECT_EQ(errors.files, std::vector<std::string>{"OUT.PRN"});
    EXPECT_EQ(ReadText(dir / "OUT.PRN"), c.contents);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"OUT.PRN"});
  }
}

TEST(FileLayerErrors, ExcerptsCutAnOverLongFieldAndSayHowLongItWas) {
  EXPECT_EQ(Excerpt("short"), "short");
  const std::string huge(50'000'000, 'x');  // NOLINT(bugprone-string-constructor): meant
  const std::string cut = Excerpt(huge);
  EXPECT_LT(cut.size(), 80u);
  EXPECT_NE(cut.find("50000000 characters"), std::string::npos) << cut;
}

// --- hostile paths ------------------------------------------------------------------

// A file outside the data folder that links planted inside it point to.
class PlantedLinks : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(data);
    WriteText(outside, "secret");
  }
  // The link points to an existing file, so a write that followed it would change "secret" and be
  // noticed.
  void Plant(const std::string& name) { fs::create_symlink(outside, data / name); }
  void ExpectOutsideUntouched() { EXPECT_EQ(ReadText(outside), "secret"); }

  // Must stay the first field: data and outside are initialised from it, in declaration order.
  TempDir root;
  fs::path data = root / "data";
  fs::path outside = root / "outside.txt";
};

TEST_F(PlantedLinks, AReplaceNeverWritesThroughALinkAtTheTargetOrAnyTemporaryName) {
  // Covers the target itself, some easily guessed temporary names, and one in the layer's own form
  // of ".~" and six characters. That last one alone is expected to be cleared away below.
  for (const char* name : {"CAB0388.GL1", "CAB0388.GL1.tmp", "CAB0388.GL1.new", "CAB0388.GL1.part",
                           "CAB0388.GL1.~AAAAAA"}) {
    Plant(name);
  }
  ASSERT_TRUE(ReplaceFile(data / "CAB0388.GL1", Bytes("chart")));
  ExpectOutsideUntouched();
  // symlink_status looks at the name itself. Plain status would follow a surviving link and report
  // a regular file as well.
  EXPECT_EQ(fs::symlink_status(data / "CAB0388.GL1").type(), fs::file_type::regular);
  EXPECT_EQ(ReadText(data / "CAB0388.GL1"), "chart");
  EXPECT_FALSE(fs::exists(fs::symlink_status(data / "CAB0388.GL1.~AAAAAA")))
      << "a planted temporary is removed";
}

TEST_F(PlantedLinks, AReaderRefusesALinkAndNamesTheFile) {
  Plant("CAB0388.GL2");
  try {
    ReadWholeFile(data / "CAB0388.GL2");
    FAIL() << "read through a link";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), "CAB0388.GL2");
    EXPECT_EQ(e.systemError(), ELOOP);
  }
  File file;
  // TryOpen hands back the errno value instead of throwing. The creating mode is tried too, as it
  // must neither open nor create anything through the link.
  EXPECT_EQ(file.TryOpen(data / "CAB0388.GL2", OpenMode::kReadWriteCreate), ELOOP);
  ExpectOutsideUntouched();
}

TEST_F(PlantedLinks, ASetRefusesALinkAtItsLockFileAndReplacesLinksAtItsMembersAndMarker) {
  const FileSet set{data, "CABGL"};
  Plant("CABGL.LCK");
  // Named strings, because the members hold views of them and the same vector serves both
  // replacements below.
  const std::string one = "one", two = "two";
  const std::vector<SetMember> files = {{"CAB0188.GL1", Bytes(one)}, {"CAB0188.GL2", Bytes(two)}};
  try {
    ReplaceFileSet(set, files);
    FAIL() << "locked through a link";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), "CABGL.LCK");
  }
  // Removes the link, not the file it points to. Left there, it would stop the next replacement at
  // the lock again.
  fs::remove(data / "CABGL.LCK");
  Plant("CAB0188.GL1");
  Plant("CABGL.SET");
  ASSERT_TRUE(ReplaceFileSet(set, files));
  ExpectOutsideUntouched();
  EXPECT_EQ(ReadText(data / "CAB0188.GL1"), "one");
  EXPECT_EQ(ReadText(data / "CAB0188.GL2"), "two");
  // The marker is gone after a completed replacement, while the lock file stays.
  EXPECT_EQ(Names(data), (std::vector<std::string>{"CAB0188.GL1", "CAB0188.GL2", "CABGL.LCK"}));
}

TEST_F(PlantedLinks, AMarkerNamingFilesOutsideItsFolderIsNotFollowed) {
  WriteText(data / "CAB0188.GL1", "old");
  // A marker has a header line, then one line per member: temporary name, tab, final name. The
  // first entry here climbs out of the folder, the second is an ordinary one that must still be
  // carried out.
  WriteText(data / "CABGL.SET",
            "KESTROVAN FILE SET 1\n../outside.txt.~AAAAAA\t../outside.txt\n"
            "CAB0188.GL1.~BBBBBB\tCAB0188.GL1\n");
  WriteText(data / "CAB0188.GL1.~BBBBBB", "new");
  FileSetLock lock;
  // Taking the lock is what acts on a marker found in the folder, so this call does the work
  // checked below.
  ASSERT_TRUE(lock.Take({data, "CABGL"}, LockMode::kExclusive));
  ExpectOutsideUntouched();
  EXPECT_EQ(ReadText(data / "CAB0188.GL1"), "new");
  EXPECT_EQ(Names(data), (std::vector<std::string>{"CAB0188.GL1", "CABGL.LCK"}));
}

// --- temporaries ------------------------------------------------------------------------

TEST(FileLayerTemporaries, OnlyThoseWhoseWriterIsGoneAreRemoved) {
  TempDir dir;
  // A writer that died with its temporary written.
  const int status = RunInChild([&] {
    FaultyFiles faults;
    faults.CountOnly({"rename"});
    // Killed at the first rename, the child has written its temporary but not given it the final
    // name, so one leftover remains and no A.PRN.
    faults.KillAt(1);
    const UseFileSystem use(faults);
    ReplaceFile(dir / "A.PRN", Bytes("half"));
  });
  ASSERT_EQ(status, FaultyFiles::kKilled);
  ASSERT_EQ(Names(dir.path()).size(), 1u);
  // A writer still at work beside it.
  std::string live;
  int fd = -1;
  // The open descriptor stands for the working writer: the temporary survives the first clearing,
  // and once fd is closed the same call removes it.
  ASSERT_EQ(PosixFileSystem().CreateTemporary((dir / "B.PRN").string(), live, fd), 0);
  RemoveStaleTemporaries(dir.path());
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{fs::path(live).filename().string()});
  PosixFileSystem().Close(fd);
  RemoveStaleTemporaries(dir.path());
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{});
}

TEST(FileLayerTemporaries, NamesAreTheTargetsWithSixLettersOrDigits) {
  EXPECT_TRUE(IsTemporaryName("CAB.AA1.~x9Zq0A"));
  EXPECT_FALSE(IsTemporaryName("CAB.AA1"));
  // A hyphen is neither letter nor digit, and the next name has no target in front of its ".~".
  EXPECT_FALSE(IsTemporaryName("CAB.AA1.~x9Z-0A"));
  EXPECT_FALSE(IsTemporaryName(".~abcdef"));
}

// --- sets -----------------------------------------------------------------------------

// The syncs of a set's files run at once; a failure of any of them is told,
// whichever it is.
TEST(FileSetSyncs, AllAreSyncedAndAnyFailureIsTold) {
  TempDir dir;
  FileSystem& files = PosixFileSystem();
  std::vector<int> fds;
  for (const char* name : {"A.GL1", "A.GL2", "A.GL3"}) {
    std::string temp;
    int fd = -1;
    ASSERT_EQ(files.CreateTemporary((dir / name).string(), temp, fd), 0);
    ASSERT_EQ(files.WriteAt(fd, "data", 4, 0), 0);
    fds.push_back(fd);
  }
  EXPECT_EQ(files.SyncAll(fds), 0);
  for (std::size_t bad = 0; bad < fds.size(); ++bad) {
    std::vector<int> some = fds;
    // A descriptor of -1 makes the sync fail with EBADF. Each position takes its turn, so a result
    // that reported just the first or last file would be caught.
    some[bad] = -1;
    EXPECT_EQ(files.SyncAll(some), EBADF) << "file " << bad;
  }
  for (int fd : fds) files.Close(fd);
}

// A set of three files replaced under faults at every call: old files
// (or none, on a fresh folder) or new ones, never a mix, nothing left over.
class FileSetSweep : public testing::Test {
 protected:
  const std::vector<SetMember>& NewSet() {
    // X2 is streamed: appended, read back and patched in its temporary.
    static const std::string a = "new one", c = "";
    // Static, as are the strings, because the members keep views of them after the function
    // returns. X3 becomes an existing but empty file, so the complete new state reads "new one|new
    // two||".
    static const std::vector<SetMember> files = {
        {"X1.DAT", Bytes(a)}, {"X2.DAT", {}, StreamNewTwo}, {"X3.DAT", Bytes(c)}};
    return files;
  }
  // Builds "new two" in steps: six bytes, then "?" at offset 6. Three bytes read from offset 4 are
  // "tw?", and the patch at offset 6 turns "?" into "o". The logic_error is not a FileError, so
  // the failure sweep does not swallow it.
  static void StreamNewTwo(FileSink& sink) {
    sink.Append(Bytes("new tw"));
    sink.Append(Bytes("?"));
    std::uint8_t back[3] = {};
    sink.ReadAt(back, 4);
    if (std::string(back, back + 3) != "tw?") throw std::logic_error("read back wrong bytes");
    sink.WriteAt(Bytes("o"), 6);
  }
  void WriteOld(bool fresh) {
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
    if (fresh) return;
    WriteText(dir / "X1.DAT", "old one");
    WriteText(dir / "X2.DAT", "old two");
    WriteText(dir / "X3.DAT", "old three");
  }
  // A missing file shows as "-" and an empty one as nothing, so a fresh folder, "-|-|-|", cannot
  // be confused with a set holding empty files.
  std::string State() {
    std::string s;
    for (const char* name : {"X1.DAT", "X2.DAT", "X3.DAT"}) {
      s += fs::exists(dir / name) ? ReadText(dir / name) : "-";
      s += "|";
    }
    return s;
  }
  // The next open of the set, then what a reader finds.
  void ExpectOldOrNew(bool fresh, long n) {
    FileSetLock reader;
    // Runs without faults and settles an interrupted replacement. ASSERT leaves just this helper,
    // not the calling test.
    ASSERT_TRUE(reader.Take(set, LockMode::kShared)) << n;
    const std::string state = State();
    EXPECT_TRUE(state == "new one|new two||" ||
                state == (fresh ? "-|-|-|" : "old one|old two|old three|"))
        << "call " << n << ": " << state;
    std::vector<std::string> names = Names(dir.path());
    std::erase(names, "SET1.LCK");
    // The lock file was dropped from the list, so anything beyond the three members is a stray
    // marker or temporary.
    EXPECT_EQ(names.size(), state[0] == '-' ? 0u : 3u) << "call " << n << ": leftovers";
  }
  // Counted over an existing old set, and used as the bound for fresh folders too; the kill sweep
  // therefore needs a fresh run to make at least this many calls.
  long CallsOfAWholeRun() {
    WriteOld(false);
    FaultyFiles counter;
    const UseFileSystem use(counter);
    ReplaceFileSet(set, NewSet());
    return counter.calls();
  }

  TempDir dir;
  FileSet set{dir.path(), "SET1"};
};

TEST_F(FileSetSweep, AFailureAtAnyCallLeavesTheOldSetOrTheNewAndSaysWhich) {
  const long calls = CallsOfAWholeRun();
  // Keeps the sweep from passing emptily if calls stopped being counted.
  ASSERT_GT(calls, 15);
  for (const bool fresh : {false, true}) {
    for (long n = 1; n <= calls; ++n) {
      WriteOld(fresh);
      FaultyFiles faults;
      faults.FailAt(n, ENOSPC, true);
      {
        const UseFileSystem use(faults);
        try {
          ReplaceFileSet(set, NewSet());
        } catch (const FileError& e) {
          // Past the lock, the message says whether the new set is committed.
          const std::string what = e.what();
          const bool committed = what.find("the new set is committed") != std::string::npos;
          if (e.operation() != "lock") {
            EXPECT_TRUE(
                committed ||
                what.find("nothing was replaced: the 3 files of the set are as they were") !=
                    std::string::npos)
                << what;
          }
          // Looked at before the next open: without a commit the old files must already be in
          // place, with no recovery needed. After a commit a mix is allowed until ExpectOldOrNew
          // takes the lock.
          if (!committed) {
            EXPECT_EQ(State(), fresh ? "-|-|-|" : "old one|old two|old three|") << what;
          }
        }
      }
      ExpectOldOrNew(fresh, n);
    }
  }
}

TEST_F(FileSetSweep, AKillAtAnyCallLeavesTheOldSetOrTheNewForTheNextOpen) {
  const long calls = CallsOfAWholeRun();
  for (const bool fresh : {false, true}) {
    for (long n = 1; n <= calls; ++n) {
      WriteOld(fresh);
      const int status = RunInChild([&] {
        FaultyFiles faults;
        faults.KillAt(n);
        const UseFileSystem use(faults);
        ReplaceFileSet(set, NewSet());
      });
      EXPECT_EQ(status, FaultyFiles::kKilled) << n;
      ExpectOldOrNew(fresh, n);
    }
  }
}

// A set cut short with one member in place, whose marker then cannot be
// read: the failure is told, and the marker and its temporaries are kept
// (read as empty, they were removed, leaving a mix); the next open puts
// the rest in place.
TEST_F(FileSetSweep, AMarkerThatCannotBeReadIsToldNeverTakenAsEmpty) {
  for (const char* failing : {"size", "read"}) {
    WriteOld(false);
    const int status = RunInChild([&] {
      FaultyFiles faults;
      faults.CountOnly({"rename"});
      faults.KillAt(3);  // the marker and X1 have their names
      const UseFileSystem use(faults);
      ReplaceFileSet(set, NewSet());
    });
    ASSERT_EQ(status, FaultyFiles::kKilled);
    ASSERT_EQ(State(), "new one|old two|old three|");
    {
      // Clearing up beside it removes none of the temporaries it may name.
      FaultyFiles faults;
      faults.CountOnly({failing});
      faults.FailAt(1, EIO);
      const UseFileSystem use(faults);
      RemoveStaleTemporaries(dir.path());
      // Proves that the injected error was really met, not that the marker was left unread.
      EXPECT_EQ(faults.failures(), 1) << failing;
    }
    EXPECT_EQ(Names(dir.path()).size(), 7u)
        << failing;  // three files, lock, marker, two temporaries
    {
      FaultyFiles faults;
      faults.CountOnly({failing});
      faults.FailAt(1, EIO);
      const UseFileSystem use(faults);
      FileSetLock reader;
      EXPECT_THROW(reader.Take(set, LockMode::kShared), FileError) << failing;
      EXPECT_EQ(faults.failures(), 1) << failing;
    }
    EXPECT_TRUE(fs::exists(set.MarkerPath())) << failing;
    EXPECT_EQ(Names(dir.path()).size(), 7u) << failing;
    ExpectOldOrNew(false, 0);
    // ExpectOldOrNew would accept the old set as well; a committed one must end as the new.
    EXPECT_EQ(State(), "new one|new two||") << failing;
  }
}

TEST_F(FileSetSweep, AStreamedMemberThatThrowsLeavesTheOldSetAndNoTemporary) {
  WriteOld(false);
  std::string second;
  const std::vector<SetMember> files = {{"X1.DAT",
                                         {},
                                         [&](FileSink& sink) {
                                           sink.Append(Bytes("half"));
                                           throw std::runtime_error("the build went wrong");
                                         }},
                                        {"X2.DAT", Bytes(second)}};
  EXPECT_THROW(ReplaceFileSet(set, files), std::runtime_error);
  EXPECT_EQ(State(), "old one|old two|old three|");
  EXPECT_EQ(Names(dir.path()),
            (std::vector<std::string>{"SET1.LCK", "X1.DAT", "X2.DAT", "X3.DAT"}));
}

TEST_F(FileSetSweep, AStreamedMemberMayWorkOutALaterOne) {
  std::string index;
  const std::vector<SetMember> files = {
      {"X1.DAT",
       {},
       [&](FileSink& sink) {
         sink.Append(Bytes("lines"));
         // Set while the first member is built. The second callback reads index when it runs, so
         // callbacks must run in member order; a view taken while the vector was being made would
         // have been empty.
         index = "5 bytes";
       }},
      {"X2.DAT", {}, [&](FileSink& sink) { sink.Append(Bytes(index)); }}};
  ASSERT_TRUE(ReplaceFileSet(set, files));
  EXPECT_EQ(ReadText(dir / "X1.DAT"), "lines");
  EXPECT_EQ(ReadText(dir / "X2.DAT"), "5 bytes");
}

TEST(FileSetLocks, ReadersShareAndAWriterIsToldWhileOneReads) {
  TempDir dir;
  const FileSet set{dir.path(), "S"};
  ASSERT_TRUE(ReplaceFileSet(set, {{"A", Bytes("1")}}));
  FileSetLock first, second;
  ASSERT_TRUE(first.Take(set, LockMode::kShared));
  ASSERT_TRUE(second.Take(set, LockMode::kShared, false));
  FileSetLock writer;
  try {
    // The last argument, false, has a conflict reported at once as EAGAIN.
    writer.Take(set, LockMode::kExclusive, false);
    FAIL() << "a writer beside readers";
  } catch (const FileError& e) {
    EXPECT_EQ(e.systemError(), EAGAIN);
    EXPECT_EQ(e.file(), "S.LCK");
    EXPECT_NE(std::string(e.what()).find("another station"), std::string::npos);
  }
  // Both readers must let go before the writer succeeds, and the writer object is usable again
  // after its refusal.
  first.Release();
  second.Release();
  EXPECT_TRUE(writer.Take(set, LockMode::kExclusive, false));
}

}  // namespace
}  // namespace kp
