// Small text helpers the service's screens share (CP437 bytes, ASCII case).
#pragma once

#include <string>
#include <string_view>

namespace kp::platform::ui_text {

// `s` cut or padded with blanks to `width`.
inline std::string Fit(std::string_view s, int width) {
  if (width <= 0) return {};
  std::string out(s.substr(0, static_cast<std::size_t>(width)));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

inline int Len(std::string_view s) { return static_cast<int>(s.size()); }

inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string UpperText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

inline bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (prefix.size() > s.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Upper(s[i]) != Upper(prefix[i])) return false;
  }
  return true;
}

inline std::size_t FindNoCase(std::string_view s, std::string_view needle) {
  if (needle.empty() || needle.size() > s.size()) return std::string_view::npos;
  for (std::size_t i = 0; i + needle.size() <= s.size(); ++i) {
    if (StartsWithNoCase(s.substr(i), needle)) return i;
  }
  return std::string_view::npos;
}

}  // namespace kp::platform::ui_text
