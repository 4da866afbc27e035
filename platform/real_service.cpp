// The service every program of the suite links: the KV service of this
// terminal's station (or of the session home itself when the program was
// started outside one) on the real terminal.
#include "core/entry.h"
#include "platform/console.h"
#include "platform/kv_service.h"
#include "platform/stations.h"

namespace kp {

std::unique_ptr<Service> MakeRealService() {
  const std::filesystem::path home = platform::DefaultSessionHome();
  platform::KvServiceOptions options;
  options.station = platform::CurrentStation(home);
  return std::make_unique<platform::KvService>([] { return platform::MakeNcursesConsole(); }, home,
                                               std::move(options));
}

}  // namespace kp
