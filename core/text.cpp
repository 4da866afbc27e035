/*
 * Changes case byte by byte, trims by narrowing a view without copying, and fits texts to a width
 * in new strings.
 */
#include "core/text.h"

namespace kp::text {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

std::string_view TrimLeft(std::string_view s, std::string_view chars) {
  const std::size_t start = s.find_first_not_of(chars);
  // For a text of nothing but `chars`, the empty result still points at the end of `s`, not at
  // null.
  return s.substr(start == std::string_view::npos ? s.size() : start);
}

std::string_view TrimRight(std::string_view s, std::string_view chars) {
  const std::size_t last = s.find_last_not_of(chars);
  return s.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::string_view Trim(std::string_view s, std::string_view chars) {
  return TrimRight(TrimLeft(s, chars), chars);
}

std::string FitLeft(std::string_view s, std::size_t width) {
  // "ABC" in a width of 5 becomes "ABC" and two blanks; in a width of 2 it becomes "AB".
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string FitRight(std::string_view s, std::size_t width) {
  const std::string_view kept = s.substr(0, width);
  // `kept` is never longer than `width`, so the unsigned subtraction cannot wrap.
  return std::string(width - kept.size(), ' ') + std::string(kept);
}

std::string Count(std::size_t n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

}  // namespace kp::text
