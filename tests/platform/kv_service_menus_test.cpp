// The KV service's menus and dialogs (the client list, the client and date
// dialog, F2 and F9 at the menu) and the program menu.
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

TEST_F(KvServiceTest, ReadClientCodeListsTheChartsOfThePeriod) {
  SetUpSession();
  WriteChart("CAB0388.GL1", "Acme Ltd");
  WriteChart("cx0388.gl1", "Xylo Co");
  WriteChart("CZZ0488.GL1", "Other Period");
  WriteText(data / "CQ0388.GL1", "short");
  ServiceClient kv(MakeService());
  console.PushKeys("x\r");
  kv.ReadClientCode(2, "");
  EXPECT_EQ(kv.text(), "X");
  EXPECT_TRUE(console.Showed("Xylo Co"));
  EXPECT_TRUE(console.Showed("Acme Ltd"));
  EXPECT_TRUE(console.Showed("(unreadable chart)"));
  EXPECT_FALSE(console.Showed("Other Period"));
}

TEST_F(KvServiceTest, TheClientListShowsTheCurrentClientFirstAndEnterTakesIt) {
  SetUpSession();  // current client AB
  WriteChart("CAA0388.GL1", "Aardvark Inc");
  WriteChart("CAB0388.GL1", "Acme Ltd");
  ServiceClient kv(MakeService());
  console.PushKeys("\r");
  kv.ReadClientCode(2, "");
  EXPECT_EQ(kv.text(), "AB");
  EXPECT_TRUE(console.Showed("Acme Ltd  (current)"));
  // A current client without a chart for the period is still offered first.
  kv.PutSharedValue(kValClientCode, "QQ");
  console.PushKeys("\r");
  kv.ReadClientCode(2, "");
  EXPECT_EQ(kv.text(), "QQ");
  EXPECT_TRUE(console.Showed("(no chart for this period)"));
}

TEST_F(KvServiceTest, TheClientDateDialogExplainsAClientItCannotLoad) {
  SetUpSession();  // 03/31/88, period 0388
  WriteChart("CAB0388.GL1", "Acme Ltd");
  WriteChart("CXY1287.GL1", "Xylo Co");
  WriteChart("CXY0188.GL1", "Xylo Co");
  WriteChart("CXY0788.GL1", "Xylo Co");
  ServiceClient kv(MakeService());
  struct Case {
    std::string client;
    std::vector<std::string> shown;
    std::string dateOffered;  // what ENTER in the date field takes
  };
  const std::vector<Case> cases = {
      {"XY",
       {"XY  (no chart for 03/31/88)",
        "Client XY has no chart of accounts for 03/88. It has charts",
        "for 12/87 01/88 07/88. The nearest is 01/88: change the date",
        "to 01/31/88, or choose another client."},
       "01/31/88"},
      {"QQ",
       {"QQ  (unknown client)",
        "There is no client QQ on the data drive:", "Choose another client."},
       "03/31/88"},
      {"AB", {"Client:          AB  Acme Ltd"}, "03/31/88"},
  };
  for (const Case& c : cases) {
    console.screens.clear();
    // The status line still names the previous client's company: the dialog
    // never shows it for another client.
    kv.PutSharedValue(kValCompanyName, "Acme Ltd");
    kv.PutSharedValue(kValClientCode, c.client);
    console.PushKeys("1\r");
    kv.ClientDateDialog(1, "");
    EXPECT_EQ(kv.text(), c.dateOffered) << c.client;
    for (const std::string& text : c.shown)
      EXPECT_TRUE(console.Showed(text)) << c.client << ": " << text;
    if (c.client != "AB") {
      EXPECT_FALSE(console.Showed(c.client + "  Acme Ltd")) << c.client;
    }
  }
}

TEST_F(KvServiceTest, TheMenuKeepsTheClientUntilAnEmptyReplyDropsIt) {
  // F2 then Esc, F9, a date change then option 1 with ENTER on the list:
  // the session's client stays AB throughout.
  SetUpSession();
  WriteChart("CAB0488.GL1", "Acme Ltd");
  console.PushKey(Key::Function(2));
  console.PushKey(Key{Key::kEsc, 27});
  console.PushKey(Key::Function(9));
  console.PushKeys(" ");
  console.PushKey(Key::Function(2));
  console.PushKeys("4/30/88\r");
  console.PushKeys("1\r");
  console.PushKeys("4");
  {
    DemoProgram program(MakeService());
    program.Run();
  }
  EXPECT_EQ(Value(kValClientCode), "AB");
  EXPECT_EQ(Value(kValStatementDate), "04/30/88");
  EXPECT_TRUE(console.Showed("Acme Ltd  (current)"));
}

TEST_F(KvServiceTest, FreeMemoryShowsTheFiguresOfThisProcess) {
  SetUpSession();
  console.PushKey(Key::Function(9));
  console.PushKeys(" 4");
  DemoProgram program(MakeService());
  program.Run();
  EXPECT_TRUE(console.Showed("Process resident"));
  EXPECT_GT(service->FreeMemory(), 0);
}

TEST_F(KvServiceTest, F2AtTheMenuChangesTheStatementDateOnly) {
  SetUpSession();
  console.PushKey(Key::Function(2));
  console.PushKeys("13/01/88\r");  // refused
  console.PushKeys("4/30/88\r");
  console.PushKeys("4");
  DemoProgram program(MakeService());
  program.Run();
  EXPECT_TRUE(console.Showed("New date (MM/DD/YY) :"));
  EXPECT_GE(console.beeps, 1);
  EXPECT_EQ(Value(kValStatementDate), "04/30/88");
  EXPECT_EQ(Value(kValPeriodSettings).substr(0, 4), "0488");
}

// --- the program menu -------------------------------------------------------------

class MenuTest : public PlatformTest {
 protected:
  void Install(const std::string& name) {
    WriteText(programs / name, "#!/bin/sh\n");
    ::chmod((programs / name).c_str(), 0755);
  }
};

TEST_F(MenuTest, ListsTheInstalledProgramsAndStartsTheChosenOne) {
  SetUpSession();
  Install("finrpt");
  Install("ledreg");
  Install("clearkv");
  WriteText(programs / "ledytd", "not executable");
  console.PushKeys("3");
  platform::MenuProgram menu(MakeService());
  EXPECT_EQ(menu.Run(), 0);
  EXPECT_TRUE(console.Showed("Financial Statements"));
  EXPECT_TRUE(console.Showed("Ledger Registers"));
  EXPECT_FALSE(console.Showed("Year-to-Date Ledger"));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (programs / "ledreg").string());
  EXPECT_EQ(Value(kValNextProgram), "LEDREG");
  platform::SessionStore store(home);
  EXPECT_EQ(store.Values().Value(kValRunFlag).number, kRunFlagValue);
}

TEST_F(MenuTest, ExitEndsTheSession) {
  SetUpSession();
  console.PushKeys("2");
  platform::MenuProgram menu(MakeService());
  EXPECT_EQ(menu.Run(), 0);
  EXPECT_TRUE(started.empty());
  platform::SessionStore store(home);
  EXPECT_NE(store.Values().Value(kValRunFlag).number, kRunFlagValue);
}

TEST_F(MenuTest, ChoosingAClientTakesItsCompanyName) {
  SetUpSession();
  WriteChart("CXY0388.GL1", "Xylo Trading");
  console.PushKeys("1");     // Change Client/System Date
  console.PushKeys("2");     // Choose another client
  console.PushKeys("xy\r");  // the client
  console.PushKeys("2");     // Exit
  platform::MenuProgram menu(MakeService());
  menu.Run();
  EXPECT_EQ(Value(kValClientCode), "XY");
  EXPECT_EQ(Value(kValCompanyName), "Xylo Trading");
}

// Esc at the client list, after "Choose another client", leaves the session's
// client as it was: it does not end up with no client under the old company.
TEST_F(MenuTest, EscAtTheClientListKeepsTheClient) {
  SetUpSession();  // client AB
  WriteChart("CAB0388.GL1", "Acme Ltd");
  WriteChart("CXY0388.GL1", "Xylo Trading");
  console.PushKeys("1");  // Change Client/System Date
  console.PushKeys("2");  // Choose another client
  console.PushKey(Key{Key::kEsc, 27});
  console.PushKeys("2");  // Exit
  platform::MenuProgram menu(MakeService());
  menu.Run();
  EXPECT_EQ(Value(kValClientCode), "AB");
  EXPECT_EQ(Value(kValCompanyName), "Acme Ltd");
  platform::SessionStore store(home);
  EXPECT_EQ(store.Values().Value(kValClientCode).text, "AB");
}

TEST_F(MenuTest, ChangingTheDateSelectsTheNewPeriodAndKeepsTheClient) {
  SetUpSession();  // client AB
  WriteChart("CAB0488.GL1", "Acme Ltd");
  console.PushKeys("1");
  console.PushKeys("1");  // Change the statement date
  console.PushKeys("04/30/88\r");
  console.PushKeys("2");
  platform::MenuProgram menu(MakeService());
  menu.Run();
  EXPECT_EQ(Value(kValStatementDate), "04/30/88");
  EXPECT_EQ(Value(kValPeriodSettings).substr(0, 4), "0488");
  EXPECT_EQ(Value(kValClientCode), "AB");
  EXPECT_EQ(Value(kValCompanyName), "Acme Ltd");
}

}  // namespace
}  // namespace kp::test
