#include "platform/clients.h"

#include <algorithm>
#include <fstream>

namespace kp::platform {

namespace fs = std::filesystem;

std::optional<std::string> ChartCompanyName(const fs::path& chart) {
  std::ifstream in(chart, std::ios::binary);
  char field[30];
  if (!in.seekg(11) || !in.read(field, sizeof field)) return std::nullopt;
  std::string name(field, sizeof field);
  name = name.substr(0, name.find('*'));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

namespace {
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool CodeChar(char c) { return Digit(c) || (c >= 'A' && c <= 'Z'); }
}  // namespace

std::vector<ClientChart> ListClients(const fs::path& dir, std::string_view period) {
  std::vector<ClientChart> clients;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    // C + 1-2 code characters + 4 period digits + ".GL1"
    if (name.size() < 10 || name.size() > 11 || name[0] != 'C' || name.substr(name.size() - 4) != ".GL1") continue;
    const std::string stem = name.substr(1, name.size() - 5);
    const std::string code = stem.substr(0, stem.size() - 4);
    const std::string filePeriod = stem.substr(stem.size() - 4);
    if (!std::all_of(filePeriod.begin(), filePeriod.end(), Digit)) continue;
    if (!std::all_of(code.begin(), code.end(), CodeChar)) continue;
    if (!period.empty() && filePeriod != period) continue;
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    std::optional<std::string> company = ChartCompanyName(it->path());
    clients.push_back({code, company ? *company : "(unreadable chart)", it->path()});
  }
  std::sort(clients.begin(), clients.end(), [](const ClientChart& a, const ClientChart& b) {
    return a.code != b.code ? a.code < b.code : a.file < b.file;
  });
  // One entry per code: a period of "any" may list a client more than once.
  clients.erase(std::unique(clients.begin(), clients.end(),
                            [](const ClientChart& a, const ClientChart& b) { return a.code == b.code; }),
                clients.end());
  return clients;
}

}  // namespace kp::platform
