/*
 * Tests how session values and the drive map turn into text and back, and how a store keeps a
 * session as files under a home directory. The text tests work on strings alone, while the store
 * tests run in a temporary directory and look at the files both through the store and directly.
 * Stores opened on one home share nothing but those files, so a test can write through one and
 * check through another. CreateHome comes first wherever a test reads or overwrites the files
 * itself. Calls compared with "" return an error text that is empty on success.
 */
#include "platform/session_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/service.h"
#include "tests/support/test_files.h"

namespace kp::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::TempDir;
using test::WriteText;

TEST(SessionValuesText, EveryByteOfATextSurvivesTheFile) {
  SessionValues v;
  std::string allBytes;
  // The counter is an int because a char type could not reach 256 and the loop would not end. The
  // text includes the zero byte, line ends and quotes, which a line-based format has to escape.
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  v.Set(1, allBytes, 0);
  // In a raw string \x41 is four characters, not the letter A, so the backslash must come back as
  // itself and not begin an escape.
  v.Set(2, R"(Quote " and backslash \ and \x41)", -5);
  v.Set(3, "", 32767);
  v.SetCell(91, 7);
  v.SetCell(kCellFixedClient1, 'A');
  std::optional<SessionValues> back = ParseValues(FormatValues(v));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->Value(1).text, allBytes);
  EXPECT_EQ(back->Value(2).text, "Quote \" and backslash \\ and \\x41");
  EXPECT_EQ(back->Value(2).number, -5);
  EXPECT_EQ(back->Value(3).number, 32767);
  EXPECT_EQ(back->Cell(91), 7);
  EXPECT_EQ(back->Cell(kCellFixedClient1), 'A');
}

TEST(SessionValuesText, DamagedOrCutFilesAreRefused) {
  SessionValues v;
  v.Set(1, "AB", 0);
  v.Set(2, "Acme Ltd", 0);
  v.SetCell(91, 7);
  const std::string good = FormatValues(v);
  ASSERT_TRUE(ParseValues(good).has_value());
  // Each text has one kind of damage. Dropping only the final line end already counts as cut. The
  // handwritten texts say "end 1" for their single line, so the count is not what fails them. The
  // junk text gives its length, 20 characters of header line and 3 bytes, because a plain literal
  // would stop at its zero byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"cut in the middle", good.substr(0, good.size() / 2)},
      {"cut before the last line end", good.substr(0, good.size() - 1)},
      {"no end line", good.substr(0, good.find("end"))},
      {"wrong count", good.substr(0, good.find("end")) + "end 9\n"},
      {"text after the end", good + "value 4 0 \"x\"\n"},
      {"other file", "hello\n"},
      {"bad escape", "kestrovan-session 1\nvalue 1 0 \"\\q\"\nend 1\n"},
      {"unclosed text", "kestrovan-session 1\nvalue 1 0 \"AB\nend 1\n"},
      {"cell beyond a byte", "kestrovan-session 1\ncell 91 300\nend 1\n"},
      {"number beyond 16 bits", "kestrovan-session 1\nvalue 1 70000 \"\"\nend 1\n"},
      {"binary junk", std::string("kestrovan-session 1\n\0\xFF\xFE", 23)},
  };
  for (const auto& [what, text] : cases) EXPECT_FALSE(ParseValues(text).has_value()) << what;
}

TEST(DriveMapTest, DirectoriesByDriveText) {
  DriveMap map;
  map.drives['A'] = "/data dir";
  map.drives['B'] = "/programs";
  map.drives['J'] = "/j";
  std::optional<DriveMap> back = ParseDrives(FormatDrives(map));
  ASSERT_TRUE(back.has_value());
  // No drive text means A, and neither case nor the colon matters. C: has no entry, K: is past the
  // last letter accepted and "AB" is no drive; all three give no path, which the loop compares as
  // "".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "/data dir"}, {"A:", "/data dir"}, {"a", "/data dir"}, {"B:", "/programs"},
      {"j:", "/j"},      {"C:", ""},          {"K:", ""},         {"AB", ""},
  };
  for (const auto& [drive, dir] : cases) {
    std::optional<fs::path> p = back->Directory(drive);
    EXPECT_EQ(p ? p->string() : "", dir) << "drive \"" << drive << "\"";
  }
  EXPECT_FALSE(ParseDrives("kestrovan-drives 1\ndrive K /x\nend\n").has_value());
  EXPECT_FALSE(ParseDrives("kestrovan-drives 1\ndrive A /x\n").has_value());
}

class SessionStoreTest : public testing::Test {
 protected:
  TempDir dir;
  // Declared after dir because it is built from it; members are initialised in order of
  // declaration.
  fs::path home = dir / "home";
};

TEST_F(SessionStoreTest, ADamagedFileIsKeptAsideAndAFreshSessionStarts) {
  SessionStore store(home);
  ASSERT_EQ(store.CreateHome(), "");
  WriteText(store.ValuesFile(), "kestrovan-session 1\nvalue 1 0 \"AB\"\n");  // cut short
  // This read meets the damage, so the checks on the notice, the file set aside and the new file
  // depend on it having run.
  const SessionValues& v = store.Values();
  EXPECT_EQ(v.Value(kValMenuProgram).text, "MENU");
  EXPECT_EQ(v.Value(kValClientCode).text, "");
  EXPECT_EQ(v.Value(kValRunFlag).number, kRunFlagValue)
      << "a session that was set up stays runnable";
  // Taking the notice also clears it, so it is kept here for both searches.
  const std::string notice = store.TakeNotice();
  EXPECT_NE(notice.find("damaged"), std::string::npos);
  EXPECT_NE(notice.find("session.damaged"), std::string::npos);
  EXPECT_EQ(ReadText(home / "session.damaged"), "kestrovan-session 1\nvalue 1 0 \"AB\"\n");
  EXPECT_TRUE(ParseValues(ReadText(store.ValuesFile())).has_value()) << "replaced by a whole file";
  EXPECT_EQ(store.TakeNotice(), "");
}

TEST_F(SessionStoreTest, UpdatesFromTwoStoresDoNotLoseEachOther) {
  SessionStore a(home), b(home);
  ASSERT_EQ(a.UpdateValues([](SessionValues& v) { v.SetText(1, "AB"); }), "");
  b.Values();  // b has read the file before a writes again
  ASSERT_EQ(a.UpdateValues([](SessionValues& v) { v.SetText(2, "Acme"); }), "");
  // b must apply its change to the file as it is now. Starting from what it read earlier, it would
  // write the values back without "Acme".
  ASSERT_EQ(b.UpdateValues([](SessionValues& v) { v.SetText(20, "5"); }), "");
  SessionStore c(home);
  EXPECT_EQ(c.Values().Value(1).text, "AB");
  EXPECT_EQ(c.Values().Value(2).text, "Acme");
  EXPECT_EQ(c.Values().Value(20).number, 5);
  EXPECT_EQ(b.Values().Value(2).text, "Acme") << "a change by another store is read again";
}

TEST_F(SessionStoreTest, ReadersNeverSeeAHalfWrittenFile) {
  SessionStore writer(home);
  ASSERT_EQ(writer.CreateHome(), "");
  ASSERT_EQ(writer.UpdateValues([](SessionValues& v) { v.SetText(2, "start"); }), "");
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      // Reads the file directly, so nothing a store does around its own reads can hide a
      // half-written state.
      const std::string text = ReadText(home / "session");
      if (!ParseValues(text)) ++torn;
      ++reads;
    }
  });
  // The text grows by 7 characters a round, from 0 to 2093, so each write changes the file's
  // length.
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(writer.UpdateValues([i](SessionValues& v) {
      v.SetText(2, std::string(static_cast<std::size_t>(i * 7), 'x'));
    }),
              "");
  }
  done = true;
  reader.join();
  // With no reads at all, a torn count of 0 would prove nothing.
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(torn.load(), 0);
  int leftovers = 0;
  for (const auto& e : fs::directory_iterator(home)) {
    if (e.path().filename().string().rfind(".session.", 0) == 0) ++leftovers;
  }
  EXPECT_EQ(leftovers, 0) << "no temporary files stay behind";
}

TEST_F(SessionStoreTest, PresenceNeedsTheVectorAndTheHandlerWord) {
  SessionStore store(home);
  ASSERT_EQ(store.CreateHome(), "");
  EXPECT_FALSE(store.Present());
  ASSERT_EQ(store.Register(), "");
  EXPECT_TRUE(store.Present());
  const VectorBytes registered = store.ReadVector();
  // The entry offset is stored low byte first: 0x34, 0x12 would mean 0x1234.
  EXPECT_EQ(registered[0] | (registered[1] << 8), kHandlerEntry);

  ASSERT_EQ(store.WriteVector({}), "");
  EXPECT_FALSE(store.Present()) << "a cleared vector";
  ASSERT_EQ(store.WriteVector(registered), "");
  EXPECT_TRUE(store.Present());
  VectorBytes otherSegment = registered;
  // Byte 3 is the high byte of the segment. The offset stays right, so only a check of the segment
  // can refuse this vector.
  otherSegment[3] ^= 0x10;
  ASSERT_EQ(store.WriteVector(otherSegment), "");
  EXPECT_FALSE(store.Present()) << "the vector points at another segment";
  // Puts the vector right again, leaving the handler file as the only thing wrong in the next
  // check.
  ASSERT_EQ(store.Register(), "");
  WriteText(store.HandlerFile(), std::string("\x66\x0C\x00\x00", 4));
  EXPECT_FALSE(store.Present()) << "the word before the entry does not hold the value";
}

}  // namespace
}  // namespace kp::platform
