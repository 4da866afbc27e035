// The entry point of every program: main() only hands the program class to
// RunMain, which answers --help and --version, refuses other arguments, and
// connects the program to the real service.
#pragma once

#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "core/command_line.h"
#include "core/service.h"

namespace kp {

// The KV service of this machine's station; defined by the platform
// library, which every program links.
std::unique_ptr<Service> MakeRealService();

// What a program of the suite does, in a few words ("Financial Statements");
// defined by the platform library beside the menu's list of programs.
std::string ProgramDescription(std::string_view name);

template <class ProgramClass>
int RunMain() {
  std::unique_ptr<Service> service = MakeRealService();
  ProgramClass program(*service);
  std::string tool = program.name();
  for (char& c : tool) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  const std::string help =
      cli::ProgramHelp(tool, program.name(), program.version(), ProgramDescription(program.name()));
  if (auto code = cli::AnswerNoArguments(cli::ProcessArguments(), tool, program.version(), help,
                                         std::cout, std::cerr)) {
    return *code;
  }
  const int code = program.Run();
  return service->ExitStatus(code);
}

}  // namespace kp
