/*
 * Accepts a bare file name and finds it in a directory whatever the case of its ASCII letters.
 * ResolveInDirectory gives up on names that IsPlainFileName rejects, prefers the exact spelling,
 * then takes the first entry that SameIgnoringCase matches.
 */
#include "core/paths.h"

#include <system_error>

namespace kp {

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == '\0') return false;
  }
  // Two dots are refused anywhere, so "a..b" fails too.
  return name.find("..") == std::string_view::npos;
}

namespace {
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}
}  // namespace

std::optional<std::filesystem::path> ResolveInDirectory(const std::filesystem::path& dir,
                                                        std::string_view name) {
  if (!IsPlainFileName(name)) return std::nullopt;
  std::filesystem::path exact = dir / std::string(name);
  std::error_code ec;
  if (std::filesystem::exists(exact, ec)) return exact;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (SameIgnoringCase(it->path().filename().string(), name)) return it->path();
  }
  // No match or a failed listing still yields the exact path, so a result does not prove that the
  // file exists.
  return exact;
}

}  // namespace kp
