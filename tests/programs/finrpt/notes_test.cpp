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
    for (std::size_t at = shown.find(text); at != std::string::npos; at = shown.find(text, at + 1)) ++n;
    return n;
  }
};

TEST_F(NotesTest, PrintsTheFileUpToEndOfTextWithoutLineFeeds) {
  WriteText(data / "NOTES.TXT", "Note 1. Basis of\r\naccounting.\r\n\x1aNot part of the notes");
  WriteText(program / "ODD.TXT", "ABC");
  kv.Reply("NOTES.TXT").Reply("a");
  kv.Reply("");                      // "Document printed. ..."
  kv.Reply("odd.txt").Reply("b");    // another drive, found whatever the case
  kv.Escape();                       // leave through the escape check
  EndReplies();
  ASSERT_EQ(Run(), 0);

  EXPECT_EQ(kv.printed, "Note 1. Basis of\raccounting.\r \r\nAB \r\n");
  EXPECT_EQ(Count("Document printed. Press ENTER to print a different document :"), 2u);
  EXPECT_EQ(CountOf(kChooseOutput), 0u);
}

TEST_F(NotesTest, RefusesNamesOutsideTheDriveAndDrivesBeyondJ) {
  WriteText(root / "x", "secret");
  WriteText(data / "NOTES", "Public notes");
  kv.Reply("../x");          // leaves the drive's directory
  kv.Reply("");              // no name
  kv.Reply("LONGFILENAME");  // more than 8 characters without an extension
  kv.Reply("NOTES").Reply("K");
  kv.Reply("A");
  kv.Reply("");
  kv.Reply("MISSING.TXT").Reply("A");
  kv.Reply("");  // "Press ENTER to try again :"
  kv.Escape();
  EndReplies();
  ASSERT_EQ(Run(), 0);

  EXPECT_EQ(kv.printed, "Public notes \r\n");
  EXPECT_EQ(CountOf(kSignalInvalidEntry), 3u);
  EXPECT_EQ(Count("What is the file name ?"), 6u);
  EXPECT_EQ(Count("What drive is NOTES on ?"), 2u);
  EXPECT_EQ(Count(">>> File MISSING.TXT not found on drive A <<<"), 1u);
  EXPECT_FALSE(std::filesystem::exists(data / "MISSING.TXT"));
}

}  // namespace
}  // namespace kp::test
