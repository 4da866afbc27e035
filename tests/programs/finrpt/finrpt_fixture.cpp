/*
 * Sets up FINRPT on temporary drives, feeds it scripted answers and reads back what it printed.
 * The constructor writes the default layouts; a test then writes a chart, perhaps a client
 * grouping, and queues replies in the order the program asks for them. Files and replies must be
 * in place before Run, which hands the shared scripted service to the program. The lookup helpers
 * afterwards search what that service recorded.
 */
#include "tests/programs/finrpt/finrpt_fixture.h"

#include <algorithm>

#include "programs/finrpt/finrpt.h"

namespace kp::test {

namespace {

std::string DefaultText(const std::string& name) {
  return ReadText(std::filesystem::path(KP_SOURCE_DIR) / "data" / "defaults" / name);
}

std::filesystem::path MakeDir(const std::filesystem::path& p) {
  std::filesystem::create_directories(p);
  return p;
}

}  // namespace

GroupingFile DefaultGrouping() {
  std::vector<TextError> errors;
  GroupingFile file = ParseGroupingText(DefaultText("grouping.txt"), errors);
  // The message is evaluated when the expectation fails and not otherwise, so front() is not
  // called on an empty vector.
  EXPECT_TRUE(errors.empty()) << errors.front().message;
  return file;
}

std::vector<StatementLine> DefaultStatementLines() {
  std::vector<TextError> errors;
  std::vector<StatementLine> lines =
      ParseStatementLinesText(DefaultText("statement-lines.txt"), errors);
  EXPECT_TRUE(errors.empty()) << errors.front().message;
  return lines;
}

// A small business, debit positive; the cash account makes both the balances
// and the period changes sum to zero.
std::vector<FixtureAccount> SmallBusinessLedger() {
  std::vector<FixtureAccount> a = {
      {"1010", "Petty cash", 1, 200.00, 0},
      {"1200", "Trade receivables", 3, 8000.00, -500.00},
      {"1210", "Receivables - other", 3, 1234.56, 234.56},
      {"1250", "Allowance for bad debts", 4, -400.00, 0},
      {"1500", "Office equipment", 23, 20000.00, 1500.00},
      {"1590", "Accumulated depreciation", 27, -6000.00, -700.00},
      {"2000", "Trade payables", 30, -5432.10, 300.00},
      {"2500", "Mortgage", 41, -10000.00, 200.00},
      {"3000", "Common stock", 45, -5000.00, 0},
      {"3100", "Retained earnings", 47, -8000.00, 0},
      {"4000", "Sales", 50, -40000.00, -14000.00},
      {"5000", "Purchases", 55, 22000.00, 8000.00},
      {"6000", "Wages", 60, 9000.00, 3500.00},
      {"6400", "Office rent", 64, 3000.00, 1000.00},
      {"7600", "Depreciation", 76, 1500.00, 500.00},
      {"9000", "Federal income tax", 90, 500.00, 200.00},
  };
  // Without cash the sums are -9397.54 and 234.56, so cash gets a balance of 9397.54 and a change
  // of -234.56.
  double balance = 0, change = 0;
  for (const FixtureAccount& f : a) {
    balance += f.balance;
    change += f.change;
  }
  a.push_back({"1000", "Cash in bank", 1, -balance, -change});
  return a;
}

// Members are initialised in the order the header declares them, root first, and MakeDir creates
// both directories before kv receives their paths.
FinrptTest::FinrptTest()
    : data(MakeDir(root / "data")), program(MakeDir(root / "prog")), kv(data, program) {
  WriteBytes(program / "CRG.GL3", EncodeGrouping(DefaultGrouping()));
  const std::vector<StatementLine> lines = DefaultStatementLines();
  WriteBytes(program / "CLN.GL3", EncodeStatementLines(lines));
}

void FinrptTest::WriteChart(std::vector<FixtureAccount> accounts, ChartOptions options) {
  // Numbers are compared as text, so numeric order needs equal lengths: "1000" would come before
  // "200".
  std::sort(accounts.begin(), accounts.end(),
            [](const FixtureAccount& a, const FixtureAccount& b) { return a.number < b.number; });
  Chart chart;
  chart.header = ChartHeader::Make("Fixture Company", options.yearEndMonth);
  chart.header.layoutDigit = static_cast<char>('0' + options.layoutDigit);
  chart.header.secondDateDigit = options.secondDate ? '1' : '0';
  for (const FixtureAccount& f : accounts) {
    ChartAccount a;
    a.number = AccountNumber::From(f.number);
    a.name = FixedText<30>::From(f.name);
    a.lineField = ChartAccount::LineText(f.line);
    a.sideCode = f.detail ? 'D' : ' ';
    a.balance = f.balance;
    a.periodChange = f.change;
    chart.accounts.push_back(a);
  }
  WriteBytes(data / "CAB0388.GL1", EncodeChart(chart));
}

void FinrptTest::WriteClientGrouping(const GroupingFile& grouping) {
  WriteClientGroupingBytes(EncodeGrouping(grouping));
}

void FinrptTest::WriteClientGroupingBytes(const std::vector<std::uint8_t>& bytes) {
  WriteBytes(data / "CABRG.GL3", bytes);
}

void FinrptTest::ClientReplies(const std::array<std::string, 4>& memo) {
  kv.Reply("AB");
  for (const std::string& m : memo) kv.Reply(m);
}

// Leaves the output choice to the caller, along with any warnings prompt before it, and EndReplies
// has to come last.
void FinrptTest::StatementReplies(const std::string& option,
                                  const std::array<std::string, 4>& memo) {
  kv.Reply(option);
  ClientReplies(memo);
  kv.Reply("");  // the automatic grouping's message
}

int FinrptTest::Run() {
  Finrpt finrpt(kv);
  try {
    return finrpt.Run();
  } catch (const ScriptExhausted& e) {
    // Recorded as a failure here; the -1 also fails the caller's check for 0, so a test using
    // ASSERT_EQ stops before it reads half-finished output.
    ADD_FAILURE() << e.what();
    return -1;
  }
}

std::optional<std::string> FinrptTest::LineStarting(const std::string& prefix) const {
  for (const std::string& line : Printed()) {
    // rfind from position 0 tests the start alone, where find would search the whole line. Leading
    // blanks of a caption belong in the prefix.
    if (line.rfind(prefix, 0) == 0) return line;
  }
  return std::nullopt;
}

std::vector<std::string> FinrptTest::TextsOf(std::uint8_t code, int sub) const {
  std::vector<std::string> out;
  for (const RecordedCall& c : kv.calls) {
    if (c.code == code && (sub < 0 || c.sub == sub)) out.push_back(c.text);
  }
  return out;
}

std::string AmountAt(const std::string& line, std::size_t column) {
  // substr throws when the column lies past the end, so a short line gives an empty text. A line
  // that ends within the amount gives fewer than 17 characters.
  if (line.size() < column) return {};
  return line.substr(column, 17);
}

}  // namespace kp::test
