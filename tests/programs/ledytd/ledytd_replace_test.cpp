// LEDYTD replaces the pair of files safely: a failure or a kill at any call
// leaves the old pair or the new, and two stations never see a torn one.
#include "tests/programs/ledytd/ledytd_fixture.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/faulty_files.h"

namespace kp::test {
namespace {

// --- replacing the files safely ---------------------------------------------------

class LedytdReplaceTest : public LedytdTest {
 protected:
  // An old pair on disk, the month that makes the new one, and the new
  // pair's bytes (built once, then the old pair put back).
  void SetUp() override {
    StandardChart();
    WriteMonth("0188", {Entry(5, "Old", {{"1010", 1}})});
    Build();
    oldIndex_ = ReadBytes(dir / "CAB.AA1");
    oldLines_ = ReadBytes(dir / "CAB.AA2");
    WriteMonth("0288", {Entry(5, "New", {{"1010", 2}, {"2000", -2}})});
    FaultyFiles counter;
    {
      const UseFileSystem use(counter);
      Rebuild(0);
    }
    calls_ = counter.calls();
    newIndex_ = ReadBytes(dir / "CAB.AA1");
    newLines_ = ReadBytes(dir / "CAB.AA2");
    ASSERT_NE(newLines_, oldLines_);
    PutOld();
  }
  void PutOld() {
    WriteBytes(dir / "CAB.AA1", oldIndex_);
    WriteBytes(dir / "CAB.AA2", oldLines_);
  }
  // Option 2; every error box answered with `choice` (0: none expected).
  std::string Rebuild(int choice) {
    ScriptedService s(dir.path());
    s.errorChoice = choice;
    s.Reply("2").Reply("AB").Reply("Y").Reply("").Reply("4");
    Ledytd program(s);
    program.Run();
    return s.Shown();
  }
  // What the next print finds: the old pair or the new, and nothing else.
  bool NextReaderFindsOldPair(long n) {
    ScriptedService next(dir.path());
    next.Reply("3").Reply("AB").Reply("1").Reply("").Escape().Reply("4");
    Ledytd reader(next);
    reader.Run();
    EXPECT_TRUE(Leftovers().empty()) << n;
    const bool old =
        ReadBytes(dir / "CAB.AA1") == oldIndex_ && ReadBytes(dir / "CAB.AA2") == oldLines_;
    const bool fresh =
        ReadBytes(dir / "CAB.AA1") == newIndex_ && ReadBytes(dir / "CAB.AA2") == newLines_;
    EXPECT_TRUE(old || fresh) << n;
    return old;
  }

  std::vector<std::uint8_t> oldIndex_, oldLines_, newIndex_, newLines_;
  long calls_ = 0;
};

TEST_F(LedytdReplaceTest, AFailureAtAnyCallLeavesTheOldPairOrTheNew) {
  ASSERT_GT(calls_, 10);
  long keptOld = 0;
  for (long n = 1; n <= calls_; ++n) {
    PutOld();
    FaultyFiles faults;
    faults.FailAt(n, ENOSPC, true);  // a disk that stays full
    std::string shown;
    {
      const UseFileSystem use(faults);
      shown = Rebuild(3);  // back to the menu at the error
    }
    const bool old = NextReaderFindsOldPair(n);
    if (old) {
      ++keptOld;
      EXPECT_EQ(shown.find("The YTD General Ledger file has been created."), std::string::npos)
          << n;
    }
  }
  EXPECT_GT(keptOld, 0);
}

TEST_F(LedytdReplaceTest, AKillAtAnyCallLeavesTheOldPairOrTheNewForTheNextReader) {
  long keptOld = 0;
  for (long n = 1; n <= calls_; ++n) {
    PutOld();
    const int status = test::RunInChild([&] {
      FaultyFiles faults;
      faults.KillAt(n);
      const UseFileSystem use(faults);
      Rebuild(3);
    });
    EXPECT_EQ(status, FaultyFiles::kKilled) << n;
    if (NextReaderFindsOldPair(n)) ++keptOld;
  }
  EXPECT_GT(keptOld, 0);
  EXPECT_LT(keptOld, calls_);
}

TEST_F(LedytdReplaceTest, ARetriedFailureBuildsTheNewPair) {
  for (const int err : {ENOSPC, EIO}) {
    PutOld();
    FaultyFiles faults;
    faults.CountOnly({"write"});
    faults.FailAt(2, err);  // inside the streamed line file
    {
      const UseFileSystem use(faults);
      EXPECT_NE(Rebuild(2).find("The YTD General Ledger file has been created."),
                std::string::npos);
    }
    EXPECT_EQ(faults.failures(), 1);
    EXPECT_EQ(ReadBytes(dir / "CAB.AA1"), newIndex_);
    EXPECT_EQ(ReadBytes(dir / "CAB.AA2"), newLines_);
    EXPECT_TRUE(Leftovers().empty());
  }
}

TEST_F(LedytdReplaceTest, AReadOnlyDriveStillPrints) {
  FaultyFiles faults;
  faults.ReadOnly();
  const UseFileSystem use(faults);
  ScriptedService s(dir.path());
  s.Reply("3").Reply("AB").Reply("1").Reply("").Escape().Reply("4");
  Ledytd reader(s);
  reader.Run();
  EXPECT_TRUE(s.CallsOf(kShowRunError).empty());
  EXPECT_NE((s.printed + s.Shown()).find("Old"), std::string::npos);
}

TEST_F(LedytdTest, ASecondRebuildIsRefusedWhileOneRuns) {
  StandardChart();
  WriteMonth("0188", {Entry(5, "Old", {{"1010", 1}})});
  service.SetValue(kValMultiUser, "", 1);
  // Another user's rebuild holds the pair's lock.
  File other;
  ASSERT_TRUE(other.Open(dir / "CAB.AA.LCK", OpenMode::kReadWriteCreate));
  ASSERT_TRUE(other.Lock(LockMode::kExclusive, 0, 0, false));

  service.Reply("2").Reply("AB").Reply("Y").Reply("", 3).Reply("4");
  Ledytd program(service);
  program.Run();
  const auto errors = service.CallsOf(kShowRunError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].n, kErrPermissionDenied);
  EXPECT_FALSE(std::filesystem::exists(dir / "CAB.AA1"));

  other.Close();
  ScriptedService again(dir.path());
  again.SetValue(kValMultiUser, "", 1);
  again.Reply("2").Reply("AB").Reply("Y").Reply("").Reply("4");
  Ledytd second(again);
  second.Run();
  EXPECT_TRUE(again.CallsOf(kShowRunError).empty());
  EXPECT_EQ(Files().lineCount(), 1);
}

// Two stations as separate processes, multi-user: one rebuilds again and
// again from a month that changes between rebuilds, the other prints the
// entire ledger meanwhile. Every print is the whole ledger of one rebuild;
// a station that finds the other at work is told and retries.
TEST_F(LedytdTest, TwoStationsRebuildAndPrintAtOnceWithoutATornRead) {
  StandardChart();
  WriteMonth("0188", {Entry(5, "Old", {{"1010", 1}})});
  const std::vector<PostedEntry> one = {Entry(5, "One", {{"1010", 2}, {"2000", -2}})};
  const std::vector<PostedEntry> two = {Entry(5, "One", {{"1010", 2}, {"2000", -2}}),
                                        Entry(1, "Two", {{"1010", 3}, {"7777", -3}}, 5)};
  const auto rebuild = [&](const std::vector<PostedEntry>& month) {
    WriteMonth("0288", month);
    ScriptedService s(dir.path());
    s.SetValue(kValMultiUser, "", 1);
    s.errorChoice = 2;  // told the other station is at work: try again
    s.Reply("2").Reply("AB").Reply("Y").Reply("").Reply("4");
    Ledytd program(s);
    program.Run();
    return s.Shown().find("The YTD General Ledger file has been created.") != std::string::npos;
  };
  const auto print = [&] {
    ScriptedService s(dir.path());
    s.SetValue(kValMultiUser, "", 1);
    s.errorChoice = 2;
    s.Reply("3").Reply("AB").Reply("1").Reply("").Escape().Reply("4");
    Ledytd program(s);
    program.Run();
    return s.PrintedLines();
  };
  ASSERT_TRUE(rebuild(one));
  const std::vector<std::string> printedOne = print();
  ASSERT_TRUE(rebuild(two));
  const std::vector<std::string> printedTwo = print();
  ASSERT_NE(printedOne, printedTwo);

  const std::filesystem::path done =
      dir.path().parent_path() / (dir.path().filename().string() + "-built");
  const std::filesystem::path seenBoth =
      dir.path().parent_path() / (dir.path().filename().string() + "-seen");
  const pid_t builder = ::fork();
  if (builder == 0) {
    // A slow disk: the two files take their names well apart.
    test::FaultyFiles slow;
    slow.Slow("rename", 10);
    const UseFileSystem use(slow);
    // Rebuilds go on until the printer has seen both (or a generous cap),
    // so the overlap does not depend on how fast this machine is.
    int failed = 0;
    for (int i = 0; i < 400 && (i < 4 || !std::filesystem::exists(seenBoth)); ++i) {
      failed += !rebuild(i % 2 == 0 ? one : two);
    }
    test::WriteText(done, "");
    ::_exit(failed);
  }
  const pid_t printer = ::fork();
  if (printer == 0) {
    // Prints until the rebuilds are over; exits with 1 for a torn read, 2
    // when it never saw both rebuilds (no overlap to speak of).
    int torn = 0, sawOne = 0, sawTwo = 0;
    for (int i = 0; i < 20000 && !std::filesystem::exists(done); ++i) {
      const std::vector<std::string> lines = print();
      sawOne += lines == printedOne;
      sawTwo += lines == printedTwo;
      torn += lines != printedOne && lines != printedTwo;
      if (sawOne > 0 && sawTwo > 0 && !std::filesystem::exists(seenBoth))
        test::WriteText(seenBoth, "");
    }
    ::_exit(torn > 0 ? 1 : sawOne == 0 || sawTwo == 0 ? 2 : 0);
  }
  int builderStatus = 0, printerStatus = 0;
  ::waitpid(builder, &builderStatus, 0);
  ::waitpid(printer, &printerStatus, 0);
  std::filesystem::remove(done);
  std::filesystem::remove(seenBoth);
  ASSERT_TRUE(WIFEXITED(builderStatus) && WIFEXITED(printerStatus));
  EXPECT_EQ(WEXITSTATUS(builderStatus), 0) << "rebuilds that did not complete";
  EXPECT_EQ(WEXITSTATUS(printerStatus), 0)
      << "1: a print of neither rebuild; 2: the prints saw one rebuild only";
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kp::test
