// The program menu of the suite (shared value 10, "MENU"): lists the suite's
// programs installed on the program drive and starts the chosen one; the
// programs hand back to it when they are done.
#pragma once

#include <string>
#include <vector>

#include "core/frame.h"
#include "platform/suite_programs.h"

namespace kp::platform {

class MenuProgram : public Program {
 public:
  explicit MenuProgram(Service& service) : Program(service, "MENU") {}

  // The programs found installed at start-up, in menu order.
  const std::vector<SuiteProgram>& installed() const { return installed_; }

 protected:
  std::vector<std::string> OptionLabels() const override;
  void RunOption(int option) override;
  void InitialValues() override;

 private:
  void ChangeClient();
  // The company name from the chosen client's chart, as value 2.
  void TakeCompanyName();

  std::vector<SuiteProgram> installed_;
};

}  // namespace kp::platform
