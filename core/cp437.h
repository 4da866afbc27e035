// CP437, the DOS code page the data files keep their texts in, and UTF-8,
// what today's terminals and tools read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kp {

// The visible glyph of a byte as the DOS screen showed it: 0x01-0x1F and
// 0x7F are the symbol glyphs, 0x00 a blank, 0xFF a no-break space.
char32_t Cp437Glyph(unsigned char byte);
// The byte whose glyph (or, below 0x80, ASCII character) is `cp`, or -1.
int CodePointToCp437(char32_t cp);

// Text form: the control bytes 0x00-0x1F and 0x7F stay ASCII controls (line
// ends survive); all others become their glyph. Utf8ToCp437 undoes it exactly.
std::string Cp437ToUtf8(std::string_view cp437);
// Screen form: every byte as its visible glyph.
std::string Cp437ToUtf8Glyphs(std::string_view cp437);
// Characters without a CP437 byte, and bytes that are no valid UTF-8,
// become '?'.
std::string Utf8ToCp437(std::string_view utf8);

void AppendUtf8(std::string& out, char32_t cp);

// One character decoded from UTF-8: its code point and how many bytes it took.
struct Utf8Char {
  char32_t cp;
  std::size_t length;
};
// The character that starts at byte `at` of `utf8`; none where the bytes
// there are no valid UTF-8: a stray or missing continuation byte, a sequence
// cut off by the end, an overlong form (C1 81 is no "A"), a surrogate, or a
// code point above U+10FFFF. A reader that goes on skips one byte.
std::optional<Utf8Char> DecodeUtf8(std::string_view utf8, std::size_t at);

}  // namespace kp
