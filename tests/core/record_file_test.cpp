/*
 * Runs RecordFiles on real files in a temporary directory, with a scripted service answering its
 * calls and a recording handler answering its errors. Open has the service locate the name, takes
 * the count from the file's length and looks for an end marker near the end; Read and Write then
 * move one record through the buffer of that file number. The fixture serves the plain cases,
 * several fault tests put a failing file system in place before the first Open, and the last test
 * shares one file between two processes.
 */
#include "core/record_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/faulty_files.h"
#include "tests/support/scripted_service.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

using test::ReadBytes;
using test::RecordingErrors;
using test::ScriptedService;
using test::TempDir;
using test::WriteBytes;

// Fills record r with the byte first + r, so one buffer byte tells which record was read:
// Records(3, 40) is 40 'A', 40 'B', 40 'C'.
std::vector<std::uint8_t> Records(int count, int length, std::uint8_t first = 'A') {
  std::vector<std::uint8_t> bytes;
  for (int r = 0; r < count; ++r)
    bytes.insert(bytes.end(), static_cast<std::size_t>(length),
                 static_cast<std::uint8_t>(first + r));
  return bytes;
}

// The two leading bytes make the record a marker, whatever the rest holds. length must be at least
// 2.
void AppendMarkerRecord(std::vector<std::uint8_t>& bytes, int length) {
  std::vector<std::uint8_t> marker(static_cast<std::size_t>(length), 'z');
  marker[0] = marker[1] = kEndMarkerByte;
  bytes.insert(bytes.end(), marker.begin(), marker.end());
}

// The order of declaration matters: service needs the directory, kv the service, and files both kv
// and errors. Destruction runs backwards, so files goes before the objects it was given.
class RecordFilesTest : public testing::Test {
 protected:
  TempDir dir;
  ScriptedService service{dir.path()};
  ServiceClient kv{service};
  RecordingErrors errors;
  RecordFiles files{kv, errors};
};

// There are 13 records on disk and the marker is the 11th, so 10 count. The scan starts 128 / 40 =
// 3 records before the last, at record 10, and so reaches the marker.
TEST_F(RecordFilesTest, EndMarkerEndsTheCountAndStaleRecordsBehindItAreIgnored) {
  auto bytes = Records(10, 40);
  AppendMarkerRecord(bytes, 40);
  auto stale = Records(2, 40, 'x');
  bytes.insert(bytes.end(), stale.begin(), stale.end());
  WriteBytes(dir / "CHART.DAT", bytes);
  files.Open("CHART.DAT", 3, 40);
  EXPECT_EQ(files.Count(3), 10);
  EXPECT_TRUE(errors.numbers.empty());
}

TEST_F(RecordFilesTest, RecordsOf128BytesAreNeverScannedForTheMarker) {
  auto bytes = Records(3, 128);
  bytes[128] = bytes[129] = kEndMarkerByte;  // record 2 begins with the marker bytes
  WriteBytes(dir / "BIG.DAT", bytes);
  files.Open("BIG.DAT", 1, 128);
  EXPECT_EQ(files.Count(1), 3);
}

TEST_F(RecordFilesTest, MarkerBeforeTheScanWindowIsNotSeen) {
  // The scan starts 128/reclen records before the end: a marker far earlier
  // does not shorten the file.
  auto bytes = Records(1, 40);
  AppendMarkerRecord(bytes, 40);
  auto more = Records(10, 40, 'a');
  bytes.insert(bytes.end(), more.begin(), more.end());
  WriteBytes(dir / "OLD.DAT", bytes);
  files.Open("OLD.DAT", 1, 40);
  // With 12 records on disk the scan starts at record 9. The marker in record 2 lies outside it
  // and is counted like any other record.
  EXPECT_EQ(files.Count(1), 12);
}

TEST_F(RecordFilesTest, AppendingWritesTheMarkerIntoTheNextRecord) {
  auto bytes = Records(10, 40);
  AppendMarkerRecord(bytes, 40);
  WriteBytes(dir / "T.DAT", bytes);
  files.Open("T.DAT", 2, 40);
  ASSERT_EQ(files.Count(2), 10);
  std::fill(files.Buffer(2).begin(), files.Buffer(2).end(), 'N');
  // Record 11 takes the marker's place at byte 400, so a new marker must follow at byte 440, which
  // makes the file 480 bytes long. Without it, stale records behind the new one would count at the
  // next open.
  files.Write(2, 11);
  EXPECT_EQ(files.Count(2), 11);
  const auto after = ReadBytes(dir / "T.DAT");
  ASSERT_EQ(after.size(), 12u * 40);
  EXPECT_EQ(after[10 * 40], 'N');
  EXPECT_EQ(after[11 * 40], kEndMarkerByte);
  EXPECT_EQ(after[11 * 40 + 1], kEndMarkerByte);
  EXPECT_EQ(after[11 * 40 + 2], 'N');  // the rest of the marker record is the written record
  // Re-opened, the count is 11 again.
  files.Open("T.DAT", 2, 40);
  EXPECT_EQ(files.Count(2), 11);
}

TEST_F(RecordFilesTest, RewritingARecordInsideTheFileKeepsTheCount) {
  WriteBytes(dir / "T.DAT", Records(5, 64));
  files.Open("T.DAT", 1, 64);
  // Write puts out the whole buffer, so the record is read first to keep its other 63 bytes.
  // Inside the file no marker is added, and the size stays 5 * 64.
  files.Read(1, 3);
  files.Buffer(1)[0] = 'Q';
  files.Write(1, 3);
  EXPECT_EQ(files.Count(1), 5);
  EXPECT_EQ(ReadBytes(dir / "T.DAT").size(), 5u * 64);
}

TEST_F(RecordFilesTest, ARecordStartingWithTheMarkerIsError201AndNothingIsWritten) {
  // Rewriting as well as appending: a marker inside the file would end the
  // count there at the next open and hide the records behind it.
  for (const long record : {1L, 2L, 3L}) {
    WriteBytes(dir / "T.DAT", Records(2, 40));
    // Records 1 and 2 are rewrites and record 3 is an append. A new handler for each pass keeps
    // its error list to that one write.
    RecordingErrors seen;
    RecordFiles f(kv, seen);
    f.Open("T.DAT", 1, 40);
    f.Buffer(1)[0] = f.Buffer(1)[1] = kEndMarkerByte;
    f.Write(1, record);
    EXPECT_EQ(seen.numbers, std::vector<int>{kErrEndMarkerRecord}) << record;
    EXPECT_EQ(ReadBytes(dir / "T.DAT"), Records(2, 40)) << record;
    f.Open("T.DAT", 1, 40);
    EXPECT_EQ(f.Count(1), 2) << record;
  }
}

// 250 / 100 gives two whole records. Reading record 3 returns false but still brings in its 50
// bytes, and the buffer is zeroed beyond them, so nothing of an earlier record stays visible.
TEST_F(RecordFilesTest, PartialLastRecordAndReadsPastTheEnd) {
  auto bytes = Records(3, 100);
  bytes.resize(250);  // record 3 is half there
  WriteBytes(dir / "P.DAT", bytes);
  files.Open("P.DAT", 1, 100);
  EXPECT_EQ(files.Count(1), 2);
  EXPECT_TRUE(files.Read(1, 2));
  EXPECT_EQ(files.Buffer(1)[99], 'B');
  EXPECT_FALSE(files.Read(1, 3));
  EXPECT_EQ(files.Buffer(1)[0], 'C');
  EXPECT_EQ(files.Buffer(1)[60], 0);  // the missing half reads as zeros
  EXPECT_FALSE(files.Read(1, 50));
  EXPECT_EQ(files.Buffer(1), std::vector<std::uint8_t>(100, 0));
}

TEST_F(RecordFilesTest, OpeningAMissingFileCreatesItEmpty) {
  files.Open("NEW.DAT", 4, 40);
  EXPECT_TRUE(files.IsOpen(4));
  EXPECT_EQ(files.Count(4), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "NEW.DAT"));
}

TEST_F(RecordFilesTest, NamesFromDosMediaAreFoundWhateverTheirCase) {
  WriteBytes(dir / "chart.dat", Records(4, 128));
  files.Open("CHART.DAT", 1, 128);
  EXPECT_EQ(files.Count(1), 4);
  EXPECT_EQ(files.Path(1), (dir / "chart.dat").string());
}

TEST_F(RecordFilesTest, ANameLeavingItsDirectoryIsRefused) {
  // Retry and continue both try again; only the menu leaves the open.
  for (const ErrorChoice choice : {ErrorChoice::kRetry, ErrorChoice::kContinue}) {
    // The handler gives its choice twice and then the menu, which makes three errors in all.
    RecordingErrors leaving(choice, 2);
    RecordFiles f(kv, leaving);
    EXPECT_THROW(f.Open("../ESCAPE.DAT", 1, 40), BackToMenu);
    EXPECT_FALSE(f.IsOpen(1));
    EXPECT_EQ(leaving.numbers, std::vector<int>(3, kErrBadFileName));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "ESCAPE.DAT"));
}

TEST_F(RecordFilesTest, ContinueAfterAFailingLocateRepeatsItAndTheFileIsRead) {
  WriteBytes(dir / "C.DAT", Records(3, 40));
  // The scripted result fails the first locate and later ones go through. Answering the error
  // repeats the name and the check together, hence four calls.
  service.locateResults = {kErrFileNotFound};
  files.Open("C.DAT", 2, 40);
  EXPECT_EQ(errors.numbers, std::vector<int>{kErrFileNotFound});
  EXPECT_EQ(service.CallsOf(kLocateFile).size(), 4u);  // twice the name, twice the check
  ASSERT_TRUE(files.IsOpen(2));
  EXPECT_EQ(files.Count(2), 3);
  EXPECT_TRUE(files.Read(2, 2));
  EXPECT_EQ(files.Buffer(2)[0], 'B');
}

TEST_F(RecordFilesTest, AFileNumberNeverOpenedIsError52NotZeros) {
  try {
    files.Read(6, 1);
    FAIL() << "read a file that was never opened";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), kErrBadFileNumber);
  }
  EXPECT_THROW(files.Write(6, 1), RunError);
  // After the menu left an open, the number is not open either.
  RecordingErrors leaving(ErrorChoice::kContinue, 1);
  RecordFiles f(kv, leaving);
  EXPECT_THROW(f.Open("../X.DAT", 3, 40), BackToMenu);
  EXPECT_THROW(f.Read(3, 1), RunError);
}

TEST_F(RecordFilesTest, LockErrorsOfTheServiceAreRaisedAndTheLockTriedAgain) {
  WriteBytes(dir / "L.DAT", Records(4, 40, 'a'));
  files.multiUser = true;
  files.Open("L.DAT", 1, 40);
  // Two refusals and then a grant take three lock calls. Reading the record after the lock is held
  // matters, because another station may have changed it before.
  service.lockResults = {kErrPermissionDenied, kErrPermissionDenied};
  files.LockRecord(1, 3);
  EXPECT_EQ(errors.numbers, std::vector<int>(2, kErrPermissionDenied));
  EXPECT_EQ(service.CallsOf(kLockRecord).size(), 3u);
  EXPECT_EQ(files.Buffer(1)[0], 'c');  // then read fresh
  service.lockResults = {kErrPermissionDenied};
  files.LockFile(1);
  EXPECT_EQ(errors.numbers.size(), 3u);
  EXPECT_EQ(service.CallsOf(kLockFile).size(), 2u);
}

// The first call carries the name and the file number 5; the check after it sends 128 in n and 255
// in sub.
TEST_F(RecordFilesTest, OpenGoesThroughLocateFileThenTheCheck) {
  files.Open("X.DAT", 5, 40, 1);
  auto locates = service.CallsOf(kLocateFile);
  ASSERT_EQ(locates.size(), 2u);
  EXPECT_EQ(locates[0].text, "X.DAT");
  EXPECT_EQ(locates[0].n, -1);
  EXPECT_EQ(locates[0].sub, 5);
  EXPECT_EQ(locates[1].n, 128);
  EXPECT_EQ(locates[1].sub, 255);
}

TEST_F(RecordFilesTest, CloseAllClosesEveryFileAndReleasesLocks) {
  files.Open("A.DAT", 1, 40);
  files.Open("B.DAT", 14, 40);
  files.currentUpdateFile = 14;
  // File number 0 means all open files. currentUpdateFile must be cleared too, or it would go on
  // naming a closed file.
  files.Close(0);
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_FALSE(files.IsOpen(14));
  EXPECT_EQ(files.currentUpdateFile, 0);
  auto releases = service.CallsOf(kReleaseLocks);
  ASSERT_FALSE(releases.empty());
  EXPECT_EQ(releases.back().sub, 255);
}

TEST_F(RecordFilesTest, DeleteAndRename) {
  WriteBytes(dir / "OLD.DAT", Records(1, 40));
  files.Rename("OLD.DAT", "NEW.DAT");
  EXPECT_TRUE(errors.numbers.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "OLD.DAT"));
  EXPECT_TRUE(std::filesystem::exists(dir / "NEW.DAT"));
  // A missing source is reported once and the call then returns, so the test can go on.
  files.Rename("GONE.DAT", "X.DAT");
  ASSERT_EQ(errors.numbers.size(), 1u);
  EXPECT_EQ(errors.numbers[0], kErrFileNotFound);
  files.Open("NEW.DAT", 1, 40);
  files.Delete(1);
  EXPECT_FALSE(std::filesystem::exists(dir / "NEW.DAT"));
}

TEST(RecordFilesFaults, AFullDiskIsReportedAndRetried) {
  TempDir dir;
  ScriptedService service(dir.path());
  ServiceClient kv(service);
  RecordingErrors errors(ErrorChoice::kRetry);
  test::FaultyFiles faults;
  // Counting writes alone keeps the fault off the other calls that Open makes. The first write
  // fails, the handler answers retry, and the record ends up on disk once.
  faults.CountOnly({"write"});
  faults.FailAt(1, ENOSPC);
  const UseFileSystem use(faults);
  RecordFiles files(kv, errors);
  files.Open("T.DAT", 1, 128);
  files.Buffer(1).assign(128, 'R');
  files.Write(1, 1);
  ASSERT_EQ(errors.numbers.size(), 1u);
  EXPECT_EQ(errors.numbers[0], kErrDiskFull);
  EXPECT_EQ(files.Count(1), 1);
  EXPECT_EQ(ReadBytes(dir / "T.DAT"), std::vector<std::uint8_t>(128, 'R'));
}

// A length that cannot be read is told and read again, never taken for an
// empty file (whose next append would be written over record 1): at the
// open, at a multi-user read's fresh count and at a file lock.
TEST(RecordFilesFaults, ALengthThatCannotBeReadIsRaisedAndReadAgainNotTakenAsEmpty) {
  enum class At { kOpen, kSharedRead, kFileLock };
  for (const At at : {At::kOpen, At::kSharedRead, At::kFileLock}) {
    SCOPED_TRACE(static_cast<int>(at));
    TempDir dir;
    WriteBytes(dir / "T.DAT", Records(3, 128));
    ScriptedService service(dir.path());
    ServiceClient kv(service);
    RecordingErrors errors(ErrorChoice::kContinue);
    test::FaultyFiles faults;
    faults.CountOnly({"size"});
    // Open reads the length once, so size call 1 falls in the open and call 2 in the shared read
    // or the file lock. The repeated call brings the total to 2 or 3.
    faults.FailAt(at == At::kOpen ? 1 : 2, EIO);
    const UseFileSystem use(faults);
    RecordFiles files(kv, errors);
    files.multiUser = true;
    files.Open("T.DAT", 1, 128);
    if (at == At::kSharedRead) {
      EXPECT_TRUE(files.Read(1, 2));
    }
    if (at == At::kFileLock) files.LockFile(1);
    EXPECT_EQ(errors.numbers, std::vector<int>{kErrDeviceIo});
    EXPECT_EQ(errors.files, std::vector<std::string>{"T.DAT"});
    EXPECT_EQ(LastFileFailure().file, "T.DAT");
    EXPECT_EQ(faults.calls(), at == At::kOpen ? 2 : 3);  // the failed call, then again
    EXPECT_EQ(files.Count(1), 3);
    files.Buffer(1).assign(128, 'N');
    files.Write(1, files.Count(1) + 1);  // an append lands behind the records
    auto expected = Records(3, 128);
    expected.insert(expected.end(), 128, 'N');
    EXPECT_EQ(ReadBytes(dir / "T.DAT"), expected);
  }
}

// The end marker's record that cannot be read is told and read again, not
// passed over: the records behind the marker do not count, and an append
// goes in the marker's place.
TEST(RecordFilesFaults, AnUnreadableRecordWhereTheMarkerMayBeIsRaisedAndReadAgain) {
  TempDir dir;
  auto bytes = Records(3, 40);
  AppendMarkerRecord(bytes, 40);
  auto stale = Records(1, 40, 'x');
  bytes.insert(bytes.end(), stale.begin(), stale.end());
  WriteBytes(dir / "T.DAT", bytes);
  ScriptedService service(dir.path());
  ServiceClient kv(service);
  RecordingErrors errors(ErrorChoice::kContinue);
  test::FaultyFiles faults;
  faults.CountOnly({"read"});
  faults.FailAt(3, EIO);  // the marker's record, third of the scan (records 2 to 5)
  const UseFileSystem use(faults);
  RecordFiles files(kv, errors);
  files.Open("T.DAT", 1, 40);
  EXPECT_EQ(errors.numbers, std::vector<int>{kErrDeviceIo});
  EXPECT_EQ(files.Count(1), 3);
  files.Buffer(1).assign(40, 'N');
  files.Write(1, files.Count(1) + 1);
  const std::vector<std::uint8_t> now = ReadBytes(dir / "T.DAT");
  // The file has five records of 40 bytes before and after. The new one is record 4, bytes 120 to
  // 159, where the marker was, and the next marker falls on the stale record 5.
  ASSERT_EQ(now.size(), 200u);
  EXPECT_EQ(std::vector<std::uint8_t>(now.begin() + 120, now.begin() + 160),
            std::vector<std::uint8_t>(40, 'N'));
}

TEST(RecordFilesFaults, ALengthThatStaysUnreadableLeavesTheOpenForTheMenu) {
  TempDir dir;
  WriteBytes(dir / "T.DAT", Records(3, 40));
  ScriptedService service(dir.path());
  ServiceClient kv(service);
  RecordingErrors errors(ErrorChoice::kContinue, 2);  // twice continued, then the menu
  test::FaultyFiles faults;
  faults.CountOnly({"size"});
  // The third argument makes the fault last, so repeating the call cannot help and the menu is the
  // way out after three errors.
  faults.FailAt(1, EIO, true);
  const UseFileSystem use(faults);
  RecordFiles files(kv, errors);
  EXPECT_THROW(files.Open("T.DAT", 1, 40), BackToMenu);
  EXPECT_EQ(errors.numbers, std::vector<int>(3, kErrDeviceIo));
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_THROW(files.Write(1, 1), RunError);  // nothing can be written through it
  EXPECT_EQ(ReadBytes(dir / "T.DAT"), Records(3, 40));
}

TEST(RecordFilesFaults, ALinkPlantedAtADataFileIsRefusedAndNothingOutsideIsTouched) {
  TempDir dir;
  TempDir elsewhere;
  WriteBytes(elsewhere / "secret", {'s'});
  // The name is a valid data file name but leads to another directory. Open must refuse the link
  // instead of following it, and the unchanged 's' shows that the target was not written.
  std::filesystem::create_symlink(elsewhere / "secret", dir / "T.DAT");
  ScriptedService service(dir.path());
  ServiceClient kv(service);
  RecordingErrors errors(ErrorChoice::kRetry, 1);  // retried once, then the menu
  RecordFiles files(kv, errors);
  EXPECT_THROW(files.Open("T.DAT", 1, 128), BackToMenu);
  EXPECT_FALSE(files.IsOpen(1));
  ASSERT_EQ(errors.numbers.size(), 2u);
  EXPECT_EQ(errors.numbers[0], kErrPathAccess);
  EXPECT_EQ(errors.files[0], "T.DAT");
  EXPECT_EQ(ReadBytes(elsewhere / "secret"), std::vector<std::uint8_t>{'s'});
}

TEST(RecordFilesFaults, LargeRecordNumbersUseWideOffsets) {
  TempDir dir;
  ScriptedService service(dir.path());
  ServiceClient kv(service);
  RecordingErrors errors;
  RecordFiles files(kv, errors);
  files.Open("S.DAT", 1, 128);
  files.Buffer(1).assign(128, 'S');
  const long record = 20'000'000;  // 2.56 GB into a sparse file
  // The record starts at 19,999,999 * 128 = 2,559,999,872 bytes, above the 2,147,483,647 that a
  // signed 32-bit offset can hold. The count jumps to the record written, though none before it
  // was.
  files.Write(1, record);
  EXPECT_EQ(files.Count(1), record);
  EXPECT_TRUE(files.Read(1, record));
  EXPECT_EQ(files.Buffer(1)[127], 'S');
}

// Two stations on one data directory: two processes, each with its own
// service and record files, in multi-user mode.
class Station {
 public:
  // Continue makes a refused lock be tried again; a menuAfter of 1 allows one such repeat before
  // the menu ends it.
  Station(const std::filesystem::path& data, int menuAfter = 0)
      : service(data), kv(service), errors(ErrorChoice::kContinue, menuAfter), files(kv, errors) {
    files.multiUser = true;
  }
  ScriptedService service;
  ServiceClient kv;
  RecordingErrors errors;
  RecordFiles files;
};

void Send(int fd, char c) { ASSERT_EQ(::write(fd, &c, 1), 1); }
// Waits until a byte arrives, which keeps the two processes in step. '?' stands for a failed read
// and matches none of the expected signals.
char Receive(int fd) {
  char c = 0;
  return ::read(fd, &c, 1) == 1 ? c : '?';
}

// The pipes fix the order: the child opens and sends 'o', the parent appends records 4 and 5 and
// sends 'a', the child reads, the parent locks record 2 and sends 'l', and the child then tries
// that lock.
TEST(RecordFilesMultiUser, TwoProcessesSeeAppendsAndHeldRecordLocks) {
  TempDir dir;
  auto bytes = Records(3, 40);
  AppendMarkerRecord(bytes, 40);
  WriteBytes(dir / "SHARED.DAT", bytes);
  int toChild[2], toParent[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(toParent), 0);
  // The fork comes before either Station exists, so each process builds its own service and files.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The second station. Its verdict is its exit status: 0, or the number
    // of the first check that failed.
    int verdict = 0;
    // Keeps the first failure, as later ones may follow from it. A failed gtest check in the child
    // would not reach the parent, so the number travels in the exit status.
    auto check = [&](bool ok, int number) {
      if (!ok && verdict == 0) verdict = number;
    };
    {
      // The inner block destroys the station before _exit, which runs no destructors and so leaves
      // the child's copy of dir alone.
      Station b(dir.path(), 1);
      b.files.Open("SHARED.DAT", 1, 40);
      check(b.files.Count(1) == 3, 1);
      char c = 'o';
      if (::write(toParent[1], &c, 1) != 1) verdict = 90;
      check(Receive(toChild[0]) == 'a', 91);  // the first station appended
      // The count was 3 at the open. Reading record 5 must notice that the file has grown and
      // bring the count to 5.
      check(b.files.Read(1, 5), 2);
      check(b.files.Count(1) == 5, 3);
      check(b.files.Buffer(1)[0] == 'N', 4);
      check(Receive(toChild[0]) == 'l', 92);  // and holds record 2
      bool left = false;
      try {
        b.files.LockRecord(1, 2);
      } catch (const BackToMenu&) {
        left = true;
      }
      check(left, 5);
      check(b.errors.numbers == std::vector<int>(2, kErrPermissionDenied), 6);
      b.files.LockRecord(1, 4);  // a record nobody holds
      check(b.errors.numbers.size() == 2, 7);
      check(b.files.Buffer(1)[0] == 'N', 8);
    }
    ::_exit(verdict);
  }
  Station a(dir.path());
  a.files.Open("SHARED.DAT", 1, 40);
  // The appends must wait for this signal, or the second station could find 5 records at its open
  // and fail check 1.
  ASSERT_EQ(Receive(toParent[0]), 'o');
  std::fill(a.files.Buffer(1).begin(), a.files.Buffer(1).end(), 'N');
  a.files.Write(1, 4);
  a.files.Write(1, 5);
  Send(toChild[1], 'a');
  // The lock must be held before 'l' is sent. The station a lives on past waitpid, so record 2 is
  // still locked while the child tries it.
  a.files.LockRecord(1, 2);
  Send(toChild[1], 'l');
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "the second station's check " << WEXITSTATUS(status) << " failed";
  EXPECT_TRUE(a.errors.numbers.empty());
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
}

}  // namespace
}  // namespace kp
