/*
 * Turns line types and field texts into the words and quoted strings of the text form, and turns
 * type words back into numbers. One name table, indexed by type number, serves both directions, so
 * its order fixes what each word means.
 */
#include "ledger/custom_text_words.h"

#include <array>
#include <charconv>

#include "core/text.h"
#include "ledger/custom_report.h"

namespace kp::custom_text {

namespace {

constexpr std::array<std::string_view, 16> kTypeNames = {
    "empty",  "stored", "input",   "account",   "lines", "accounts", "total1", "total2",
    "total3", "total4", "pointer", "underline", "text",  "heading",  "space",  "space2"};

}  // namespace

// A negative type also takes the fallback, as "type--1", which TypeOf refuses.
std::string TypeName(int type) {
  if (type >= 0 && type < static_cast<int>(kTypeNames.size()))
    return std::string(kTypeNames[static_cast<std::size_t>(type)]);
  return "type-" + std::to_string(type);
}

std::optional<int> TypeOf(std::string_view word) {
  for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
    if (word == kTypeNames[i]) return static_cast<int>(i);
  }
  if (word.starts_with("type-")) {
    int n = -1;
    // The number must run to the end of the word and fit 0 to 255. "type-5" is accepted too and
    // gives 5, the same as "accounts".
    const auto [p, ec] = std::from_chars(word.data() + 5, word.data() + word.size(), n);
    if (ec == std::errc() && p == word.data() + word.size() && n >= 0 && n <= 255) return n;
  }
  return std::nullopt;
}

std::string_view FormatKeyword(int type) {
  if (type == kLineHeading) return "width";
  if (type == kLineText) return "column";
  return "format";
}

std::string Quote(std::string_view bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : bytes) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x7F) {
      out += "\\x";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string QuoteField(std::string_view field) { return Quote(text::TrimRight(field)); }

}  // namespace kp::custom_text
