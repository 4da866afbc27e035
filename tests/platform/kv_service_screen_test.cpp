// The KV service's entry and screen calls: entry fields, one-key answers,
// the account pick of a lookup window, colours and message boxes.
#include "platform/kv_service.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/errors.h"
#include "platform/menu_program.h"
#include "tests/platform/demo_program.h"
#include "tests/platform/kv_service_fixture.h"

namespace kp::test {
namespace {

namespace fs = std::filesystem;

// --- entry ---------------------------------------------------------------------

TEST_F(KvServiceTest, AnEntryReturnsTheTypedTextAndShowsIt) {
  SetUpSession();
  console.PushKeys("2");
  console.PushKeys("125.50\r");
  console.PushKeys("\r4");
  DemoProgram program(MakeService());
  program.Run();
  EXPECT_EQ(program.amount, "125.50");
  EXPECT_TRUE(console.Showed("Amount :"));
  EXPECT_TRUE(console.Showed("125.50"));
}

TEST_F(KvServiceTest, EscInAnEntryGoesBackToTheMenu) {
  SetUpSession();
  console.PushKeys("2");
  console.PushKeys("12\x1b");
  console.PushKeys("4");
  DemoProgram program(MakeService());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_EQ(program.amount, "");
  EXPECT_EQ(started.size(), 1u);
}

TEST_F(KvServiceTest, FunctionKeysInAnEntryArriveAsTheKeySetCharacters) {
  SetUpSession();
  ServiceClient kv(MakeService());
  const std::string keySet = "@*=\\_|{}[]";
  for (int f = 1; f <= 10; ++f) {
    console.PushKey(Key::Function(f));
    kv.ReadField(5);
    EXPECT_EQ(kv.text(), keySet.substr(static_cast<std::size_t>(f - 1), 1)) << "F" << f;
  }
}

// A one-key answer ends with its key: no ENTER is read after it.
TEST_F(KvServiceTest, AOneKeyAnswerTakesTheFirstKey) {
  SetUpSession();
  ServiceClient kv(MakeService());
  console.PushKeys("b");
  kv.ReadLine(1);
  EXPECT_EQ(kv.text(), "b");
  console.PushKeys("\r");
  kv.ReadLine(1);
  EXPECT_EQ(kv.text(), "") << "ENTER alone: an empty answer";
  console.PushKey({Key::kEsc, 0});
  kv.ReadLine(1);
  EXPECT_EQ(kv.escape(), kEscapePressed);
}

TEST_F(KvServiceTest, AnAccountIsPickedFromTheLookupListWithTheArrowsAndEnter) {
  SetUpSession();
  ServiceClient kv(MakeService());
  auto openList = [&] {
    kv.MessageBox(1, 15, "General Ledger Account Lookup");
    service->Print("The account number entered *1500      *   ");
    kv.NewLine();
    service->Print("   is invalid.  You may PageUp/Down       ");
    for (const char* line :
         {"1010        Cash in Bank", "1200        Receivables", "2000        Payables"}) {
      kv.NewLine();
      service->Print(line);
    }
  };
  openList();
  // Down, Down, Up, Down: the second account; ENTER takes it to the prompt.
  for (Key k : {Key{Key::kDown, 0}, Key{Key::kDown, 0}, Key{Key::kUp, 0}, Key{Key::kDown, 0},
                Key{Key::kEnter, 13}}) {
    console.PushKey(k);
  }
  EXPECT_EQ(kv.EscapeMode(1), kKeyEnter);
  kv.MessageBox(1, 0, "");
  console.PushKeys("\r");
  kv.ReadLine();
  EXPECT_EQ(kv.text(), "1200");
  // Past the last listed account Down pages on, as the list expects.
  openList();
  for (int i = 0; i < 4; ++i) console.PushKey(Key{Key::kDown, 0});
  EXPECT_EQ(kv.EscapeMode(1), kKeyDown);
  // Esc offers nothing.
  console.PushKey(Key{Key::kUp, 0});
  console.PushKeys("\x1b");
  kv.EscapeMode(1);
  kv.MessageBox(1, 0, "");
  console.PushKeys("\r");
  kv.ReadLine();
  EXPECT_EQ(kv.text(), "");
}

// The service's heading text and frames follow the programs' colour rule: a
// pair whose two cells are equal is white on black.
TEST_F(KvServiceTest, HeadingTextAndFramesFollowTheColourRule) {
  struct Case {
    int fg, bg, hi;
    ColourPair normal, highlight;
  };
  const Case cases[] = {
      {14, 1, 15, {14, 1}, {15, 1}},
      {14, 1, 1, {14, 1}, {7, 0}},  // highlight cell equals the background
      {3, 3, 15, {7, 0}, {15, 3}},  // normal cells equal: only the normal pair
      {5, 5, 5, {7, 0}, {7, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fg) + "/" + std::to_string(c.bg) + "/" + std::to_string(c.hi));
    fs::remove_all(home);
    SetUpSession();
    ServiceClient kv(MakeService());
    kv.PokeSharedByte(kCellNormalFg, c.fg);
    kv.PokeSharedByte(kCellNormalBg, c.bg);
    kv.PokeSharedByte(kCellHighlightFg, c.hi);
    kv.ShowScreenTitle("Colours");
    service->Locate(6, 3);
    kv.BodyTextMode();
    service->Print("BODY");
    kv.HeadingTextMode();
    service->Print("HEAD");
    EXPECT_EQ((ColourPair{console.FgAt(5, 2), console.BgAt(5, 2)}), c.normal);
    EXPECT_EQ((ColourPair{console.FgAt(5, 6), console.BgAt(5, 6)}), c.highlight);
    kv.MessageBox(1, 1, "Box");
    const int top = console.FindRow("Box");
    ASSERT_GE(top, 0);
    const int col = console.FindInRow(top, "Box") - 2;  // the frame's line left of the title
    EXPECT_EQ(console.FgAt(top, col), c.highlight.fg);
    EXPECT_NE(console.FgAt(top, col), console.BgAt(top, col)) << "the frame can be seen";
  }
}

TEST_F(KvServiceTest, MessageBoxRowAndDigitSubFunctions) {
  SetUpSession();
  ServiceClient kv(MakeService());
  kv.MessageBox(1, 15, "General Ledger Account Lookup");
  service->Print("first line\r\nsecond line\r\nthird line");
  // Sub-function 2: the window goes on from that row, cleared from there.
  EXPECT_EQ(kv.MessageBox(2, 1, ""), 1);
  service->Print("NEW");
  const std::string screen = console.ScreenText();
  EXPECT_NE(screen.find("first line"), std::string::npos);
  EXPECT_EQ(screen.find("second line"), std::string::npos);
  EXPECT_EQ(screen.find("third line"), std::string::npos);
  EXPECT_NE(screen.find("NEW"), std::string::npos);
  kv.MessageBox(1, 0, "");
  // Sub-function 7: the digit, or 1 for a longer text or 0.
  for (const auto& [text, number] :
       std::vector<std::pair<std::string, int>>{{"5", 5}, {"0", 1}, {"42", 1}, {"x", 0}}) {
    EXPECT_EQ(kv.MessageBox(7, 0, text), number) << text;
  }
}

}  // namespace
}  // namespace kp::test
