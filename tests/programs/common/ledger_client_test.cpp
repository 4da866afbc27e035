// The client load the ledger programs share: what a missing, empty or
// damaged chart does, how often the client is asked for, and the balance
// warning.
#include "programs/common/ledger_client.h"

#include <gtest/gtest.h>

#include "ledger/chart.h"
#include "tests/support/scripted_service.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

using test::ReadBytes;
using test::ScriptedService;
using test::TempDir;
using test::WriteBytes;

// Option 1 changes the client, option 2 needs one, option 3 leaves.
class Client : public LedgerClientProgram {
 public:
  explicit Client(Service& s) : LedgerClientProgram(s, "CLIENT") {}
  int loads = 0;
  std::string loadedCompany;

 protected:
  std::vector<std::string> OptionLabels() const override { return {"Change", "Use", "Leave"}; }
  void RunOption(int option) override {
    if (option == 1) ChangeClientDate();
    if (option == 2) {
      EnsureChart();
      ++loads;
      loadedCompany = LoadedChart().header.CompanyName();
    }
    if (option == 3) ReturnToProgramMenu();
  }
};

ChartAccount Account(const char* number, double balance) {
  ChartAccount a;
  a.number = AccountNumber::From(number);
  a.name = FixedText<30>::From("Account");
  a.lineField = FixedText<2>::From("10");
  a.balance = balance;
  return a;
}

class LedgerClientTest : public testing::Test {
 protected:
  std::filesystem::path ChartOf(const char* client) const {
    return dir / ChartFileName(client, "0388");
  }
  void WriteChart(const char* client, const char* company, double cash, double payables) {
    Chart chart;
    chart.header = ChartHeader::Make(company, 12);
    chart.accounts = {Account("1010", cash), Account("2000", payables)};
    SaveChart(ChartOf(client), chart);
  }
  int Run() {
    Client program(service);
    const int code = program.Run();
    loads = program.loads;
    company = program.loadedCompany;
    return code;
  }

  TempDir dir;
  ScriptedService service{dir.path()};
  int loads = 0;
  std::string company;
};

// Neither a missing chart nor one of no records is the client's chart: the
// user picks another client or date, and the program neither creates a
// file nor deletes one.
TEST_F(LedgerClientTest, NoChartOffersTheDialogAndLeavesTheFilesAsTheyAre) {
  for (const bool zeroLength : {false, true}) {
    TempDir d;
    ScriptedService s(d.path());
    const std::filesystem::path empty = d / ChartFileName("AB", "0388");
    if (zeroLength) WriteBytes(empty, {});
    Chart chart;
    chart.header = ChartHeader::Make("Other Company", 12);
    chart.accounts = {Account("1010", 0)};
    SaveChart(d / ChartFileName("CD", "0388"), chart);
    s.Reply("2").Reply("AB");
    s.Reply("");    // the dialog: another client
    s.Reply("CD");  // asked for by the dialog, and only there
    s.Reply("3");
    Client program(s);
    EXPECT_EQ(program.Run(), 0);
    EXPECT_EQ(s.CallsOf(kClientDateDialog).size(), 1U) << zeroLength;
    EXPECT_EQ(s.CallsOf(kReadClientCode).size(), 2U) << zeroLength;
    EXPECT_EQ(program.loadedCompany, "Other Company");
    EXPECT_EQ(std::filesystem::exists(empty), zeroLength);
    if (zeroLength) {
      EXPECT_TRUE(ReadBytes(empty).empty());
    }
  }
}

TEST_F(LedgerClientTest, ANewDateReloadsTheSameClientUnderTheNewPeriod) {
  WriteChart("AB", "Fixture Company", 0, 0);
  std::filesystem::rename(ChartOf("AB"), dir / ChartFileName("AB", "0488"));
  service.Reply("2").Reply("AB");
  service.Reply("04/30/88", 1);  // the dialog: a new statement date
  service.SetValue(kValPeriodSettings, "0488");
  service.Reply("3");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(company, "Fixture Company");
  EXPECT_EQ(service.CallsOf(kReadClientCode).size(), 1U);
}

// A record cut short loses the balances it held: the option stops with the
// file's name and the damage, the file stays byte for byte, and the next
// option loads the client again.
TEST_F(LedgerClientTest, ATornChartStopsTheOptionAndIsLeftAsItIs) {
  WriteChart("AB", "Fixture Company", -100, 100);
  std::vector<std::uint8_t> bytes = ReadBytes(ChartOf("AB"));
  bytes.resize(bytes.size() - 60);
  WriteBytes(ChartOf("AB"), bytes);
  service.Reply("2").Reply("AB");
  service.Reply("");  // the message's prompt
  service.Reply("2").Reply("AB").Reply("");
  service.Reply("3");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(loads, 0);
  const std::string shown = service.Shown();
  EXPECT_NE(
      shown.find(
          ">>> The chart of accounts CAB0388.GL1 is damaged: the file ends 68 bytes into record 3"),
      std::string::npos);
  EXPECT_NE(shown.find("Press ENTER to return to the Menu :"), std::string::npos);
  EXPECT_EQ(service.CallsOf(kReadClientCode).size(), 2U);
  EXPECT_EQ(ReadBytes(ChartOf("AB")), bytes);
}

TEST_F(LedgerClientTest, AChartOutOfBalanceIsWarnedAboutAndStillLoads) {
  struct Case {
    double payables;
    std::string total;  // as the warning prints it, empty for no warning
  };
  for (const Case& c :
       {Case{-100.004, ""}, Case{-99.99, "   $0.01 "}, Case{-5100, "$5,000.00-   "}}) {
    TempDir d;
    ScriptedService s(d.path());
    Chart chart;
    chart.header = ChartHeader::Make("Fixture Company*Dept", 12);
    chart.accounts = {Account("1010", 100), Account("2000", c.payables)};
    SaveChart(d / ChartFileName("AB", "0388"), chart);
    s.Reply("2").Reply("AB");
    if (!c.total.empty()) s.Reply("");  // "Press ENTER to continue ::"
    s.Reply("3");
    Client program(s);
    EXPECT_EQ(program.Run(), 0);
    EXPECT_EQ(program.loads, 1) << c.payables;
    EXPECT_EQ(s.ValueText(kValCompanyName), "Fixture Company");
    std::vector<std::string> boxes;
    for (const test::RecordedCall& call : s.CallsOf(kMessageBox)) boxes.push_back(call.text);
    if (c.total.empty()) {
      EXPECT_TRUE(boxes.empty()) << c.payables;
      continue;
    }
    const std::vector<std::string> expected = {
        "Warning", "The Chart of Accounts for this company,|    Fixture Company",
        std::string(kBalanceWarningText), std::string(kBalancePrompt), ""};
    EXPECT_EQ(boxes, expected) << c.payables;
    EXPECT_NE(s.screen.find(c.total), std::string::npos) << c.payables;
  }
}

}  // namespace
}  // namespace kp
