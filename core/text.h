// The text rules every layer shares: ASCII case, trimming, and fitting a text
// to a field. Texts are bytes (CP437 in the data files): only the ASCII letters
// change case, every other byte stays as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kp::text {

constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string Lower(std::string_view s);
std::string Upper(std::string_view s);

// What the trims take away unless told otherwise.
inline constexpr std::string_view kSpace = " ";
// Blanks in the text files people write: spaces and tabs.
inline constexpr std::string_view kBlanks = " \t";

// `s` without its leading, trailing or both leading and trailing `chars`.
// The result views `s`, an empty one too (at the end of the leading run):
// keep what `s` refers to alive while it is used.
std::string_view TrimLeft(std::string_view s, std::string_view chars = kSpace);
std::string_view TrimRight(std::string_view s, std::string_view chars = kSpace);
std::string_view Trim(std::string_view s, std::string_view chars = kSpace);

// `s` in a field of `width` characters: cut to its first `width`, or padded
// with blanks after it (FitLeft) or before it (FitRight).
std::string FitLeft(std::string_view s, std::size_t width);
std::string FitRight(std::string_view s, std::size_t width);

// "1 month", "2 months": the count and the noun, with an "s" unless one.
std::string Count(std::size_t n, std::string_view noun);

}  // namespace kp::text
