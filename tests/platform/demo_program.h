// A small program on the frame that exercises the service the way the
// suite's programs do: a client and date option, an entry, a paged report.
#pragma once

#include <string>
#include <vector>

#include "core/frame.h"

namespace kp::test {

class DemoProgram : public Program {
 public:
  explicit DemoProgram(Service& service) : Program(service, "KPDEMO") {}

  int reportLines = 150;
  // Reports printed one after the other by "Print the Demo Report", as one
  // menu option of the suite prints several (the schedules of all lines).
  std::vector<std::string> reportTitles = {"Demo Report"};
  std::string amount;  // the last entry of "Enter an Amount"

 protected:
  std::vector<std::string> OptionLabels() const override {
    return {"Change Client/System Date", "Enter an Amount", "Print the Demo Report",
            "Return to Program Menu"};
  }
  void LoadClient() override { AskClientCode(); }
  void RunOption(int option) override {
    switch (option) {
      case 1: ChangeClientDate(); break;
      case 2:
        ScreenTitle("Enter an Amount");
        PrintAt(10, 5, "Amount :");
        amount = ReadField(20, 5, 12);
        PrintAt(10, 7, "Press ENTER to continue ::");
        ReadLine();
        break;
      case 3:
        for (const std::string& title : reportTitles) {
          StartReport(title, "Line      Text");
          for (int i = 1; i <= reportLines; ++i) {
            Col(1).Text("Line " + std::to_string(i));
            Col(11).Text("demo text").EndLine();
            LinePrinted(1);
          }
          EndReport();
        }
        break;
      default: ReturnToProgramMenu();
    }
  }
};

}  // namespace kp::test
