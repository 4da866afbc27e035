// Notes to financial statements: a text file sent to the printer, names that
// would leave a drive refused, drives outside A to J refused.
#include "tests/programs/finrpt/finrpt_fixture.h"

namespace kp::test {
namespace {

class NotesTest : public FinrptTest {
 protected:
  NotesTest() {
    WriteChart({{"1000", "Cash", 1, -100, 0}, {"6400", "Rent", 64, 100, 0}});
    kv.Reply("2");
    ClientReplies();
    kv.Reply("3");  // notes
  }
  std::size_t Count(const std::string& text) const {
    const std::string shown = kv.Shown();
    std::size_t n = 0;
    for (std::size_t at = shown.find(text); at != std::string::npos; at = shown.find(text, at + 1))
      ++n;
    return n;
  }
};

// A file with CR LF line ends and one with LF alone print the same lines;
// each document is a report of its own, to the output the user chooses.
TEST_F(NotesTest, PrintsLineByLineWhateverTheLineEndsUpToEndOfText) {
  WriteText(data / "NOTES.TXT", "Note 1. Basis of\r\naccounting.\r\n\x1aNot part of the notes");
  WriteText(program / "UNIX.TXT", "Note 1. Basis of\naccounting.\n\tTabbed\x01\n");
  WriteText(program / "ODD.TXT", "ABC");
  kv.Reply("NOTES.TXT").Reply("a").Reply("");  // name, drive, output choice
  kv.Reply("");                                // "Document printed. ..."
  kv.Reply("unix.txt").Reply("b").Reply("").Reply("");
  kv.Reply("odd.txt").Reply("b").Reply("");  // another drive, found whatever the case
  kv.Escape();                               // leave through the escape check
  EndReplies();
  ASSERT_EQ(Run(), 0);

  const std::vector<std::string> expected = {
      "Note 1. Basis of", "accounting.",     " ", "Note 1. Basis of",
      "accounting.",      "        Tabbed ", " ", "AB "};
  EXPECT_EQ(Printed(), expected);
  EXPECT_EQ(Count("Document printed. Press ENTER to print a different document :"), 3u);
  EXPECT_EQ(CountOf(kChooseOutput), 3u);
  EXPECT_EQ(CountOf(kRestoreAfterReport), 3u);
  const std::vector<std::string> titles = TextsOf(kSetReportHeading);
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Notes to Financial Statements - NOTES.TXT"),
            titles.end());
  // The drive question is a one-key answer, and the screen says what the
  // letters stand for.
  EXPECT_GE(kv.CallsOf(kReadLine).size(), 3u);
  std::size_t oneKey = 0;
  for (const RecordedCall& c : kv.CallsOf(kReadLine)) oneKey += c.n == 1;
  EXPECT_EQ(oneKey, 3u);
  EXPECT_EQ(Count("  A: " + data.string()), 3u);
  EXPECT_EQ(Count("  B: " + program.string()), 3u);
}

TEST_F(NotesTest, RefusesNamesOutsideTheDriveAndDrivesBeyondJ) {
  WriteText(root / "x", "secret");
  WriteText(data / "NOTES", "Public notes");
  kv.Reply("@");             // F1: a command key, no name
  kv.Reply("../x");          // leaves the drive's directory
  kv.Reply("");              // no name
  kv.Reply("LONGFILENAME");  // more than 8 characters without an extension
  kv.Reply("NOTES").Reply("K");
  kv.Reply("A").Reply("");  // the drive, the output choice
  kv.Reply("");
  kv.Reply("MISSING.TXT").Reply("A");
  kv.Reply("");  // "Press ENTER to try again :"
  kv.Escape();
  EndReplies();
  ASSERT_EQ(Run(), 0);

  EXPECT_EQ(kv.printed, "Public notes \r\n");
  EXPECT_EQ(CountOf(kSignalInvalidEntry), 4u);
  EXPECT_EQ(Count("What is the file name ?"), 7u);
  EXPECT_EQ(Count("What drive is NOTES on ?"), 2u);
  EXPECT_EQ(Count(">>> File MISSING.TXT not found on drive A <<<"), 1u);
  EXPECT_FALSE(std::filesystem::exists(data / "MISSING.TXT"));
}

}  // namespace
}  // namespace kp::test
