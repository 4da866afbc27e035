// Small text helpers the service's screens share: CP437 bytes measured and
// fitted in screen columns, and compared in any ASCII case.
#pragma once

#include <string>
#include <string_view>

#include "core/text.h"

namespace kp::platform::ui_text {

// `s` cut or padded with blanks to `width` columns; none for a width of 0
// or less.
inline std::string Fit(std::string_view s, int width) {
  return text::FitLeft(s, width <= 0 ? 0 : static_cast<std::size_t>(width));
}

inline int Len(std::string_view s) { return static_cast<int>(s.size()); }

inline bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (prefix.size() > s.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (text::Upper(s[i]) != text::Upper(prefix[i])) return false;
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
