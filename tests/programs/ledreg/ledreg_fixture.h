// Builds a client's chart and period transaction file in a fresh data
// directory and runs LEDREG against the scripted service.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/basic_forms.h"
#include "ledger/chart.h"
#include "ledger/transactions.h"
#include "programs/ledreg/ledreg.h"
#include "tests/support/scripted_service.h"
#include "tests/support/test_files.h"

namespace kp::test {

// The scripted service, answering ReportOnScreen with a chosen value and
// recording where the cursor was put.
class LedregService : public ScriptedService {
 public:
  using ScriptedService::ScriptedService;
  int option52 = 1;
  struct Placed {
    int row, column;
    std::string text;
  };
  std::vector<Placed> placed;  // each Print with the cursor it went to

  // Runs before the program reads its nth menu choice (1-based).
  std::function<void(int)> beforeMenuChoice;

  void Call(ServiceBlock& block, std::string& text) override {
    const bool is52 = block.Code() == kReportOnScreen;
    if (block.Code() == kReadMenuChoice && beforeMenuChoice) beforeMenuChoice(++menuChoices_);
    ScriptedService::Call(block, text);
    if (is52) block.SetN(option52);
  }
  void Locate(int row, int column) override {
    row_ = row;
    column_ = column;
  }
  void Print(std::string_view text) override {
    ScriptedService::Print(text);
    placed.push_back({row_, column_, std::string(text)});
  }

 private:
  int row_ = 0, column_ = 0;
  int menuChoices_ = 0;
};

struct Line {
  std::string account;
  double amount;
};

class LedregFixture : public ::testing::Test {
 protected:
  LedregFixture() : kv(dir.path()) { chart.header = ChartHeader::Make("Test Company*", 12); }

  void Cash(const std::string& account) { chart.header.cashAccount = AccountNumber::From(account); }
  void Account(const std::string& number, const std::string& name, double periodChange,
               double balance) {
    ChartAccount a;
    a.number = AccountNumber::From(number);
    a.name = FixedText<30>::From(name);
    a.periodChange = periodChange;
    a.balance = balance;
    chart.accounts.push_back(a);
  }
  PostedEntry& Post(int code, float number, const std::string& description, const std::string& date,
                    const std::vector<Line>& lines) {
    PostedEntry e;
    e.code = code;
    e.reference = ReferenceFromNumber(number);
    e.description = FixedText<20>::From(description);
    e.date = FixedText<6>::From(date);
    for (const Line& l : lines) e.lines.push_back({AccountNumber::From(l.account), l.amount});
    entries.push_back(e);
    return entries.back();
  }
  PostedEntry& PostText(int code, const std::string& reference, const std::string& description,
                        const std::string& date, const std::vector<Line>& lines) {
    PostedEntry& e = Post(code, 0, description, date, lines);
    e.reference = ReferenceFromText(reference);
    return e;
  }

  std::filesystem::path ChartPath() const { return dir / "CAB0388.GL1"; }
  std::filesystem::path Gl2Path() const { return dir / "CAB0388.GL2"; }
  void WriteChart() { SaveChart(ChartPath(), chart); }
  std::vector<std::uint8_t> Gl2Bytes() const { return WriteTransactionFile(entries); }
  void WriteFiles() {
    WriteChart();
    WriteBytes(Gl2Path(), Gl2Bytes());
  }

  // Runs the program until the script ends ("6" at the end leaves it).
  void Run() {
    Ledreg program(kv);
    try {
      program.Run();
    } catch (const ScriptExhausted& e) {
      ADD_FAILURE() << e.what();
    }
  }

  // Menu choice and the client code the first load asks for.
  void StartWith(const std::string& option) { kv.Reply(option).Reply("AB"); }

  std::vector<RecordedCall> Calls(std::uint8_t code, int n) const {
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : kv.calls) {
      if (c.code == code && c.n == n) out.push_back(c);
    }
    return out;
  }
  // The option ended at the message that there is nothing to print, before
  // any output was chosen.
  void ExpectNoTransactionsMessage() const {
    const auto boxes = kv.CallsOf(kMessageBox);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().sub, 3);
    EXPECT_EQ(boxes.back().text, "There are no transactions on file to print for this period :");
    EXPECT_TRUE(kv.CallsOf(kChooseOutput).empty());
  }
  int CountOnScreen(const std::string& text) const {
    int n = 0;
    for (std::size_t at = kv.screen.find(text); at != std::string::npos;
         at = kv.screen.find(text, at + 1))
      ++n;
    return n;
  }

  TempDir dir;
  LedregService kv;
  Chart chart;
  std::vector<PostedEntry> entries;
};

// An expected printed line: texts at 1-based print positions that are never
// passed.
class Expect {
 public:
  Expect& Text(const std::string& t) {
    s_ += t;
    return *this;
  }
  // Report column `column`: that many characters before it.
  Expect& At(int column) {
    EXPECT_LE(static_cast<int>(s_.size()), column)
        << "expected line passes column " << column << ": " << s_;
    s_.resize(static_cast<std::size_t>(column), ' ');
    return *this;
  }
  Expect& Amount(double v) { return Text(FormatUsing("$$####,#####.##-", v)); }
  operator std::string() const { return s_; }

 private:
  std::string s_;
};

inline std::string Date(const std::string& six) {
  return six.substr(0, 2) + "/" + six.substr(2, 2) + "/" + six.substr(4, 2);
}

}  // namespace kp::test
