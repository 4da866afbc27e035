// The service every program of the suite links: the KV service of this
// terminal's station (or of the session home itself when the program was
// started outside one) on the real terminal.
#include "core/entry.h"
#include "platform/console.h"
#include "platform/job_answers.h"
#include "platform/kv_service.h"
#include "platform/stations.h"

namespace kp {

std::unique_ptr<Service> MakeRealService() {
  const std::filesystem::path home = platform::DefaultSessionHome();
  platform::KvServiceOptions options;
  options.station = platform::CurrentStation(home);
  if (!options.station.empty()) {
    // A station that `kv run` opened: its job answers for the user. The job
    // outlives the service (it answers until the program's last call).
    static std::unique_ptr<platform::JobRun> job;
    job = platform::JobRun::FromStation(platform::SessionStore(home, options.station).StateDir());
    if (job) {
      options.job = job.get();
      return std::make_unique<platform::KvService>(job->console(), home, std::move(options));
    }
  }
  return std::make_unique<platform::KvService>([] { return platform::MakeNcursesConsole(); }, home,
                                               std::move(options));
}

}  // namespace kp
