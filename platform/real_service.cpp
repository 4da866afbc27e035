// The service every program of the suite links: the KV service of this
// user's session home on the real terminal.
#include "core/entry.h"
#include "platform/console.h"
#include "platform/kv_service.h"

namespace kp {

std::unique_ptr<Service> MakeRealService() {
  return std::make_unique<platform::KvService>([] { return platform::MakeNcursesConsole(); },
                                               platform::DefaultSessionHome());
}

}  // namespace kp
