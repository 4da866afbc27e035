#include "programs/clearkv/clearkv.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "platform/session_store.h"

namespace kp::clearkv {

int Run(const std::filesystem::path& home, std::ostream& out, std::ostream& err) {
  platform::SessionStore store(home);
  const platform::VectorBytes old = store.ReadVector();

  std::string line = "The KV interrupt was previously : ";
  for (int i = 3; i >= 0; --i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", old[static_cast<std::size_t>(i)]);
    line += hex;
  }
  out << line << " \n";

  const bool zero = old == platform::VectorBytes{};
  std::error_code ec;
  if (!zero && std::filesystem::exists(store.VectorFile(), ec)) {
    if (std::string error = store.WriteVector({}); !error.empty()) {
      err << "clearkv: " << error << "\n";
      return 1;
    }
  }
  out << "The KV interrupt has been cleared, and is now ready.\n";
  return 0;
}

}  // namespace kp::clearkv
