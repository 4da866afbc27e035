// The entry point of every program: main() only hands the program class to
// RunMain, which connects it to the real service.
#pragma once

#include <memory>

#include "core/service.h"

namespace kp {

// The KV service of this machine's session home; defined by the platform
// library, which every program links.
std::unique_ptr<Service> MakeRealService();

template <class ProgramClass>
int RunMain() {
  std::unique_ptr<Service> service = MakeRealService();
  ProgramClass program(*service);
  return program.Run();
}

}  // namespace kp
