// What the LEDYTD tests share: a client's chart and months written as the
// tests need them, and the program run on them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/basic_forms.h"
#include "core/file_layer.h"
#include "ledger/chart.h"
#include "ledger/transactions.h"
#include "ledger/ytd.h"
#include "programs/ledytd/ledytd.h"
#include "tests/support/scripted_service.h"
#include "tests/support/test_files.h"

namespace kp::test {

inline constexpr std::string_view kMask = "$$##,###,###.##-";

// A chart account of line "10".
ChartAccount Account(const char* number, const char* name, double change, double balance);
// A posted entry; a reference that is no number reads `referenceText`.
PostedEntry Entry(int code, std::string_view description,
                  const std::vector<std::pair<const char*, double>>& lines, float reference = 0,
                  const char* date = "031588", const char* referenceText = "JE12");

class LedytdTest : public testing::Test {
 protected:
  void WriteChart(const std::string& period, int yearEnd, std::vector<ChartAccount> accounts) {
    Chart chart;
    chart.header = ChartHeader::Make("Test Company", yearEnd);
    chart.accounts = std::move(accounts);
    SaveChart(dir / ("CAB" + period + ".GL1"), chart);
  }
  void WriteMonth(const std::string& period, const std::vector<PostedEntry>& entries) {
    WriteBytes(dir / ("CAB" + period + ".GL2"), WriteTransactionFile(entries));
  }
  // The current period's chart of the usual fixture (year end December).
  void StandardChart() {
    WriteChart("0388", 12,
               {Account("1010", "Cash", 300, 700), Account("2000", "Payables", -500, -900),
                Account("3000", "New Account", 200, 200)});
  }

  // Option 2 with a "Y" to the backup question, then leave.
  int Build() {
    service.Reply("2").Reply("AB").Reply("Y").Reply("").Reply("4");
    Ledytd program(service);
    return program.Run();
  }
  YtdFiles Files() const { return YtdFiles::Load(dir / "CAB.AA1", dir / "CAB.AA2"); }
  std::vector<std::string> ChainDescriptions(const YtdFiles& ytd, long record) const {
    std::vector<std::string> out;
    for (std::uint32_t n : ytd.WalkChain(record).records)
      out.push_back(TrimRight(ytd.Line(n).description.str()));
    return out;
  }
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      if (IsTemporaryName(name) || name.ends_with(".SET")) out.push_back(name);
    }
    return out;
  }

  TempDir dir;
  ScriptedService service{dir.path()};
};

class LedytdPrintTest : public LedytdTest {
 protected:
  void SetUp() override {
    service.SetValue(kValReportMargin, "2");
    StandardChart();
    WriteChart("0188", 12,
               {Account("1010", "Cash", 100, 500), Account("2000", "Payables", -100, -500)});
    WriteMonth("0188", {Entry(5, "Opening entry", {{"1010", 100}, {"2000", -100}}, 0, "011588")});
    WriteMonth("0288", {Entry(1, "Rent check", {{"1010", 200}}, 123, "020288"),
                        Entry(7, "Voucher", {{"2000", -400}}, 77, "021088"),
                        Entry(4, "Deposit of stuff", {{"7777", 50}}, 0, "021588")});
  }
  // "at column n" of the report: margin 2, n characters before the text.
  static std::string At(std::string line, int column, const std::string& text) {
    line.resize(static_cast<std::size_t>(2 + column), ' ');
    return line + text;
  }
  // A line starts at the margin.
  static std::string Start(const std::string& text) { return "  " + text; }
  static std::string Amount(double v) { return FormatUsing(kMask, v); }
  static std::string Totals(double entries, double ending, bool reconciled) {
    return At(At(Start("********** Tot.Entries/Ending Bal."), 42, Amount(entries)), 58,
              Amount(ending)) +
           (reconciled ? " **" : " XX");
  }
  static std::string Begin(double begin) {
    return At(Start("********** Beginning Balance"), 58, Amount(begin)) + " **";
  }
  static std::string Star() { return At("", 74, " *"); }
  static std::string Head(const char* account, const char* name) {
    return Start("A/C #" + Field(account, 10) + " - " + Field(name, 30));
  }
  // Date, code in plain number form, the code's part, the amount.
  static std::string Line(const char* date, int code, const std::string& middle, double amount) {
    return At(Start(std::string(date) + Str(code) + " " + middle), 42, Amount(amount)) + " ";
  }
  std::vector<std::string> Printed() const { return service.PrintedLines(); }
  // Account 2000 of the fixture's ledger as it prints, the blank line after it too.
  static std::vector<std::string> PayablesLedger() {
    return {
        Head("2000", "Payables"),
        Begin(-400),
        Line("01/15/88", 5, "JE12Opening entry       ", -100),
        Line("02/10/88", 7, "Vr.#    77:Voucher             ", -400),
        Star(),
        Totals(-500, -900, true),
        " ",
    };
  }
};

}  // namespace kp::test
