// A client "AB" for period 0388 on a data drive, the suite's default layout
// files on the program drive, and FINRPT run against the scripted service.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ledger/chart.h"
#include "ledger/statement_lines.h"
#include "tests/support/scripted_service.h"
#include "tests/support/test_files.h"

namespace kp::test {

struct FixtureAccount {
  std::string number;
  std::string name;
  int line = 0;
  double balance = 0;
  double change = 0;
  bool detail = false;
};

struct ChartOptions {
  int layoutDigit = 0;
  bool secondDate = false;
  int yearEndMonth = 12;
};

// The default grouping and statement lines, read from the suite's text form.
GroupingFile DefaultGrouping();
std::vector<StatementLine> DefaultStatementLines();

// A small business, debit positive, on the default lines; the cash account
// (the last one) makes the balances and the period changes sum to zero.
std::vector<FixtureAccount> SmallBusinessLedger();

class FinrptTest : public ::testing::Test {
 protected:
  FinrptTest();

  // The chart "CAB0388.GL1", accounts sorted by number.
  void WriteChart(std::vector<FixtureAccount> accounts, ChartOptions options = {});
  // The client's own layout files (defaults stay on the program drive).
  void WriteClientGrouping(const GroupingFile& grouping);
  void WriteClientGroupingBytes(const std::vector<std::uint8_t>& bytes);

  // Replies of a client load: the client code and the four memo lines.
  void ClientReplies(const std::array<std::string, 4>& memo = {});
  // Replies of options 3 to 5 from the start: menu choice, client load, the
  // automatic grouping's message.
  void StatementReplies(const std::string& option, const std::array<std::string, 4>& memo = {});
  // "Return to Program Menu" as the last reply.
  void EndReplies() { kv.Reply("6"); }

  // Runs the program; a script that runs dry fails the test.
  int Run();

  std::vector<std::string> Printed() const { return kv.PrintedLines(); }
  // The first printed line that starts with `prefix` (after the margin),
  // or nullopt.
  std::optional<std::string> LineStarting(const std::string& prefix) const;
  // Texts of the recorded calls of one code (and sub-function when >= 0).
  std::vector<std::string> TextsOf(std::uint8_t code, int sub = -1) const;
  std::size_t CountOf(std::uint8_t code, int sub = -1) const { return TextsOf(code, sub).size(); }

  TempDir root;
  std::filesystem::path data;
  std::filesystem::path program;
  ScriptedService kv;
};

// The 17 characters of an amount printed at report column `column` (that
// many characters before it).
std::string AmountAt(const std::string& line, std::size_t column);

}  // namespace kp::test
