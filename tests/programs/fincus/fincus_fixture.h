// Client "AB", period 0388: a small chart, a custom report file and the
// fielding file built in the test, and FINCUS run against a scripted
// service that counts the lines of each page as the real one does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ledger/chart.h"
#include "ledger/custom_report.h"
#include "tests/support/scripted_service.h"
#include "tests/support/test_files.h"

namespace kp::test {

// The scripted service, with the page's line count as the result of
// LinePrinted and PrintTitleLine (lines since the page began, title lines
// included), as the real service counts a report that makes its own pages.
class PagingService : public ScriptedService {
 public:
  using ScriptedService::ScriptedService;
  void Call(ServiceBlock& block, std::string& text) override;
  // Pages as printed: the text between EndPrinting calls.
  std::vector<std::vector<std::string>> Pages() const;

 private:
  int LinesOnPage() override;
  std::size_t pageStart_ = 0;
  std::vector<std::size_t> pageEnds_;
};

struct Account {
  Account(std::string n, int l, double c, double b, std::string nm = "")
      : number(std::move(n)), line(l), change(c), balance(b), name(std::move(nm)) {}
  std::string number;
  int line = 0;
  double change = 0;
  double balance = 0;
  std::string name;
};

// A record of the report, all texts blank-padded, numbers zero.
CustomRecord Line(int page, int line, int type, std::string_view description = "",
                  std::string_view parameter = "", int format = 0, int base = 0, char style = ' ');

class FincusTest : public ::testing::Test {
 protected:
  FincusTest();

  // The chart "CAB0388.GL1"; a last account (3900, line 47) balances it.
  void WriteChart(std::vector<Account> accounts);
  void WriteReport(const std::vector<CustomRecord>& records);
  void WriteFielding(const std::vector<ColumnFormat>& formats);
  CustomReport ReadReport() const;
  std::vector<std::uint8_t> ReportBytes() const { return ReadBytes(data / "CAB.GL5"); }

  // Option 2 from the start: the menu choice, the client code, the bypass
  // question answered ENTER and the input question "N" (more replies may
  // follow for the input lines).
  void ComputeReplies(const std::string& reEnterAny = "N", const std::string& reEnterAll = "");
  void EndReplies() { kv.Reply("4"); }
  int Run();

  // The chart's accounts, the balancing one included, as written.
  std::vector<Account> accounts;
  TempDir root;
  std::filesystem::path data;
  PagingService kv;
};

ColumnFormat Format(int description, int c1, std::string_view m1, int c2, std::string_view m2,
                    int c3, std::string_view m3, int c4, std::string_view m4);

}  // namespace kp::test
