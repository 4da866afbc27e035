// CP437, the DOS code page the data files keep their texts in, and UTF-8,
// what today's terminals and tools read.
#pragma once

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

}  // namespace kp
