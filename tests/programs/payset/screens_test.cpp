#include <gtest/gtest.h>

#include <algorithm>

#include "core/mbf.h"
#include "ledger/chart.h"
#include "tests/programs/payset/payset_fixture.h"
#include "tests/programs/payset/screen_grid.h"

namespace kp::payroll::test {
namespace {

class PaysetScreens : public PaysetTest {
 protected:
  void SetUp() override {
    // A client started from scratch in a first run.
    StartReplies("NW");
    service.Reply("8");
    Run();
    service.calls.clear();
    service.screen.clear();
  }
  MasterRecord Master() { return MasterRecord(MasterBytes::From(File("CNW88.PR1").data())); }
};

TEST_F(PaysetScreens, MasterDataIsChangedAndThePasswordAskedOnTheNextLoad) {
  service.Reply("2").Reply("NW");
  service.Reply("1").Reply("Acme Payroll Co");
  service.Reply("2");
  TypeSecret("SECRET");
  service.Reply("7").Reply("4");  // paycheck form 4: refused
  service.Reply("3");             // then 3
  service.Reply("8").Reply("9");  // state table 9: refused
  service.Reply("2");
  service.Reply("abc");         // no field number
  service.Reply("").Reply("");  // done, validated
  service.Reply("8");
  Run();
  MasterRecord m = Master();
  EXPECT_EQ(m.companyName(), "Acme Payroll Co          ");
  EXPECT_EQ(m.passwordCheck(), PasswordCheckValue("SECRET"));
  EXPECT_EQ(m.paycheckForm(), 3);
  EXPECT_EQ(m.defaultStateTable(), 2);
  EXPECT_EQ(InvalidSignals(), 3);
  // Bytes no field names are as start from scratch left them.
  const MasterRecord initial = MasterRecord::Initial();
  for (std::size_t i = 106; i < 240; ++i) EXPECT_EQ(m.bytes[i], initial.bytes[i]) << i;

  // Loading the client again asks for the password until it is right.
  service.calls.clear();
  service.Reply("2").Reply("NW");
  TypeSecret("WRONG");
  TypeSecret("SECRET");
  service.Reply("").Reply("").Reply("8");
  Run();
  EXPECT_EQ(InvalidSignals(), 1);
  EXPECT_EQ(service.ValueText(kValCompanyName), "Acme Payroll Co");
  // The password is never shown: each key prints as "*".
  EXPECT_EQ(service.Shown().find("SECRET"), std::string::npos);
  EXPECT_NE(service.screen.find("******"), std::string::npos);
}

TEST_F(PaysetScreens, AnInteractivePayrollTakesOnlyAccountsOnTheChart) {
  // No chart for the period: with the payroll interactive the default
  // "*****" accounts are refused until the payroll is made not interactive.
  service.Reply("2").Reply("NW");
  service.Reply("3").Reply("Y").Reply("");  // interactive, done
  service.Reply("").Reply("");              // no chart; the accounts must be on it
  service.Reply("3").Reply("N").Reply("").Reply("");
  service.Reply("8");
  Run();
  EXPECT_FALSE(Master().glInteractive());
  EXPECT_NE(service.Shown().find("There is no chart of accounts CNW0388.GL1"), std::string::npos);
  EXPECT_NE(service.Shown().find("must be on the chart of accounts"), std::string::npos);
}

TEST_F(PaysetScreens, WithAChartTheAccountsMustBeOnIt) {
  Chart chart;
  chart.header = ChartHeader::Make("North Widget", 12);
  for (const char* number : {"1020", "6010"}) {
    ChartAccount a;
    a.number = AccountNumber::From(number);
    a.name = FixedText<30>::From("Account");
    chart.accounts.push_back(a);
  }
  SaveChart(data / "CNW0388.GL1", chart);
  service.Reply("2").Reply("NW");
  service.Reply("3").Reply("Y");
  service.Reply("4").Reply("1030").Reply("1020");  // 1030 is not on the chart
  service.Reply("5").Reply("6010");
  service.Reply("").Reply("").Reply("8");
  Run();
  EXPECT_TRUE(Master().glInteractive());
  EXPECT_EQ(Master().cashAccount(), "1020      ");
  EXPECT_EQ(Master().expenseAccount(), "6010      ");
  EXPECT_EQ(InvalidSignals(), 1);
}

TEST_F(PaysetScreens, TaxBracketsStayInAscendingOrder) {
  service.Reply("3").Reply("NW").Reply("9");
  service.Reply("3").Reply("4000").Reply("").Reply("");  // below row 2 (4500): refused
  service.Reply("12000").Reply("").Reply("19.5");        // between rows 2 and 4
  service.Reply("16").Reply("2100");
  service.Reply("").Reply("");  // done, validated
  service.Reply("");            // no other table
  service.Reply("8");
  Run();
  EXPECT_EQ(InvalidSignals(), 1);
  const std::vector<std::uint8_t> tax = File("CNW88.PR3");
  ASSERT_EQ(tax.size(), 18u * 120);
  const std::uint8_t* row3 = tax.data() + 3 * 120;
  EXPECT_EQ(FromMbfSingle(row3 + 4 * 24), 12000.0f);
  EXPECT_EQ(FromMbfSingle(row3 + 4 * 25), 1187.4f);  // kept
  EXPECT_EQ(FromMbfSingle(row3 + 4 * 26), 0.195f);
  // The other tables' fields of the record are as they were.
  EXPECT_EQ(FromMbfSingle(row3 + 4 * 27), 20670.0f);
  EXPECT_EQ(FromMbfSingle(row3 + 4 * 29), 0.22f);
  for (int f = 0; f < 24; ++f) EXPECT_EQ(FromMbfSingle(row3 + 4 * f), 0.0f) << f;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tax.data() + 16 * 120 + 96), 12),
            "2100        ");
}

// F1 at the validation of a table goes back to its rows with the entries
// kept: a further change is made and both are saved.
TEST_F(PaysetScreens, RedoAtATaxTableKeepsItsEntries) {
  service.Reply("3").Reply("NW").Reply("9");
  service.Reply("8").Reply("50000").Reply("11000").Reply("40");
  service.Reply("").Reply("@");  // done, F1: redo
  service.Reply("16").Reply("2110");
  service.Reply("").Reply("");  // done, validated
  service.Reply("").Reply("8");
  Run();
  const std::vector<std::uint8_t> tax = File("CNW88.PR3");
  const std::uint8_t* row8 = tax.data() + 8 * 120;
  EXPECT_EQ(FromMbfSingle(row8 + 4 * 24), 50000.0f);
  EXPECT_EQ(FromMbfSingle(row8 + 4 * 25), 11000.0f);
  EXPECT_EQ(FromMbfSingle(row8 + 4 * 26), 0.4f);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tax.data() + 16 * 120 + 96), 12),
            "2110        ");
}

// F1 at the description or the account of a table is a command, not text.
TEST_F(PaysetScreens, ACommandKeyIsNoTaxTableText) {
  service.Reply("3").Reply("NW").Reply("9");
  service.Reply("0").Reply("@").Reply("");
  service.Reply("16").Reply("@").Reply("2110");
  service.Reply("").Reply("");  // done, validated
  service.Reply("").Reply("8");
  Run();
  const std::vector<std::uint8_t> tax = File("CNW88.PR3");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tax.data() + 96), 12), "Fed. -Single");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tax.data() + 16 * 120 + 96), 12),
            "2110        ");
  EXPECT_EQ(InvalidSignals(), 2);
}

// Another station changes table 1 while this one changes table 9: both
// changes stand, though they share the records.
TEST_F(PaysetScreens, ATaxTableChangeKeepsTheOtherTablesOfItsRecords) {
  class OtherStation : public kp::test::ScriptedService {
   public:
    OtherStation(const std::filesystem::path& d, const std::filesystem::path& p)
        : ScriptedService(d, p), dir(d) {}
    void Call(ServiceBlock& block, std::string& text) override {
      if (block.Code() == kAskValidate) {
        std::vector<std::uint8_t> tax = kp::test::ReadBytes(dir / "CNW88.PR3");
        const auto b = ToMbfSingle(500);
        std::copy(b.begin(), b.end(), tax.begin() + 3 * 120);  // table 1, row 3, lower limit
        kp::test::WriteBytes(dir / "CNW88.PR3", tax);
      }
      ScriptedService::Call(block, text);
    }
    std::filesystem::path dir;
  } other(data.path(), programs.path());
  other.Reply("3").Reply("NW").Reply("9");
  other.Reply("3").Reply("12000").Reply("").Reply("");
  other.Reply("").Reply("").Reply("").Reply("8");
  Payset payset(other);
  payset.Run();
  const std::vector<std::uint8_t> tax = File("CNW88.PR3");
  EXPECT_EQ(FromMbfSingle(tax.data() + 3 * 120), 500.0f);
  EXPECT_EQ(FromMbfSingle(tax.data() + 3 * 120 + 4 * 24), 12000.0f);
}

TEST_F(PaysetScreens, CodesByLineAndByLetter) {
  service.Reply("4").Reply("NW");
  service.Reply("Q");                        // code Q
  service.Reply("1").Reply("X").Reply("D");  // type X refused, then D
  service.Reply("2").Reply("Union Dues").Reply("").Reply("");
  service.Reply("11");  // FUTA
  service.Reply("4").Reply("0.6");
  service.Reply("3").Reply("1500000").Reply("9000");  // too wide to show: refused
  service.Reply("").Reply("");
  service.Reply("");
  service.Reply("8");
  Run();
  const std::vector<std::uint8_t> codes = File("CNW.PR4");
  const std::uint8_t* q = codes.data() + (CodeRecordOf('Q') - 1) * 50;
  EXPECT_EQ(q[0], 'D');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(q + 1), 20), "Union Dues          ");
  EXPECT_EQ(FromMbfSingle(q + 31), 7000.0f);  // unchanged
  EXPECT_EQ(std::string(
                reinterpret_cast<const char*>(codes.data() + (CodeRecordOf('Z') - 1) * 50 + 1), 20),
            std::string(20, ' '));
  EXPECT_EQ(codes[(CodeRecordOf('Z') - 1) * 50], 'N');
  const std::uint8_t* futa = codes.data() + 10 * 50;
  EXPECT_EQ(FromMbfSingle(futa + 35), 0.6f);
  EXPECT_EQ(FromMbfSingle(futa + 31), 9000.0f);
  EXPECT_EQ(InvalidSignals(), 2);
}

// A code file that is missing (or empty) is made again with the codes a new
// payroll starts with, and the user is told so.
TEST_F(PaysetScreens, AMissingCodeFileIsMadeAgain) {
  const std::vector<std::uint8_t> made = File("CNW.PR4");
  std::filesystem::remove(data / "CNW.PR4");
  service.Reply("4").Reply("NW").Reply("").Reply("").Reply("8");  // message, no change
  Run();
  EXPECT_NE(service.Shown().find("CNW.PR4 held no codes"), std::string::npos);
  EXPECT_EQ(File("CNW.PR4"), made);
}

// The list of the code file shows each of its 37 records once, none drawn
// over another, above the prompt.
TEST_F(PaysetScreens, TheCodeListShowsEveryLineAndLetter) {
  GridService grid(data.path(), programs.path());
  grid.Reply("4").Reply("NW").Reply("H");
  grid.Reply("1").Reply("E").Reply("2").Reply("Holiday Pay").Reply("").Reply("");
  grid.Reply("").Reply("8");
  Payset payset(grid);
  payset.Run();
  std::vector<std::string> cells;
  for (int row = 2; row <= 20; ++row) {
    const std::string line = grid.Row(row);
    std::string left = line.substr(0, std::min<std::size_t>(40, line.size()));
    left.erase(left.find_last_not_of(' ') + 1);
    cells.push_back(left);
    if (line.size() > 40) cells.push_back(line.substr(40));
  }
  for (int record = 1; record <= kCodeRecords; ++record) {
    std::string name = CodeName(record);
    name.resize(3, ' ');
    int found = 0;
    for (const std::string& cell : cells) found += cell.rfind(name, 0) == 0 ? 1 : 0;
    EXPECT_EQ(found, 1) << CodeName(record);
  }
  auto has = [&cells](const std::string& text) {
    return std::find(cells.begin(), cells.end(), text) != cells.end();
  };
  EXPECT_TRUE(has("H  E Holiday Pay"));
  EXPECT_TRUE(has("Z  N"));
  EXPECT_EQ(grid.Row(21).rfind("Line (1 to 11) or code letter (A to Z) to change", 0), 0u);
}

// A label is followed by a blank before its value, and a value shown wider
// than its entry goes whole while the entry is typed.
TEST_F(PaysetScreens, FormFieldsShowLabelValueAndEntryApart) {
  GridService grid(data.path(), programs.path());
  grid.Reply("2").Reply("NW").Reply("7").Reply("2").Reply("").Reply("");
  grid.Reply("4").Reply("1").Reply("2").Reply("2140").Reply("").Reply("").Reply("");
  grid.Reply("5").Reply("1").Reply("").Reply("").Reply("8");
  Payset payset(grid);
  payset.Run();
  auto anyRow = [&grid](std::size_t row, const std::string& text) {
    for (const auto& screen : grid.atEntry) {
      if (screen[row].find(text) != std::string::npos) return true;
    }
    return false;
  };
  // Paycheck form: "1 (8x11 paper)" is shown at the field number prompt
  // (the first entry), and is gone, whole, at the entry of the field.
  ASSERT_GE(grid.atEntry.size(), 2u);
  EXPECT_NE(grid.atEntry[0][8].find("1 (8x11 paper)"), std::string::npos);
  EXPECT_EQ(grid.atEntry[1][8].find("paper"), std::string::npos) << grid.atEntry[1][8];
  EXPECT_TRUE(anyRow(3, "Accrual (liability) G/L account 2140"));
  EXPECT_TRUE(anyRow(3, "Linked code letter (NONE for none) (none)"));
}

TEST_F(PaysetScreens, AccountCodesAreCreatedThenChanged) {
  service.Reply("5").Reply("NW");
  service.Reply("6");
  service.Reply("1").Reply("Y").Reply("2").Reply("Union dues").Reply("4").Reply("Q").Reply("B");
  service.Reply("").Reply("");
  service.Reply("");
  service.Reply("8");
  Run();
  const std::vector<std::uint8_t> f = File("CNW.PR0");
  ASSERT_EQ(f.size(), 21u * 32);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data() + 1), 20), "GROSS PAY           ");
  const std::uint8_t* six = f.data() + 5 * 32;
  EXPECT_EQ(six[0], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(six + 1), 20), "Union dues          ");
  EXPECT_EQ(six[31], 'B');  // Q is not in use: refused
  EXPECT_EQ(InvalidSignals(), 1);
}

TEST_F(PaysetScreens, ListingsPrintTheSetUp) {
  service.Reply("6").Reply("NW").Reply("3").Reply("1");
  service.Reply("6").Reply("2").Reply("1");
  service.Reply("8");
  Run();
  const std::vector<std::string> lines = service.PrintedLines();
  auto has = [&lines](const std::string& text) {
    for (const std::string& l : lines) {
      if (l == text) return true;
    }
    return false;
  };
  // At column 0 after the report margin (0 here) and the columns of the
  // headings.
  EXPECT_TRUE(has("B    E    Bonus"));
  EXPECT_TRUE(has("11   Y    FUTA                              7,000.00   0.800"));
  EXPECT_TRUE(has("10   Y    FICA - Employee                  42,000.00   7.150"));
  EXPECT_TRUE(has("Table 9  Fed. -Single    G/L account"));
  EXPECT_TRUE(has("1       1,480.00          0.00     12.000"));
  EXPECT_TRUE(has("15      1,080.00          0.00      0.000"));
}

}  // namespace
}  // namespace kp::payroll::test
