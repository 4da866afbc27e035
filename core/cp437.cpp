#include "core/cp437.h"

#include <array>

namespace kp {
namespace {

// Glyphs of 0x00-0x1F, 0x7F and 0x80-0xFF; 0x20-0x7E are ASCII.
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t kDel = 0x2302;
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Look-alikes that other code pages and fonts use for the same glyphs.
struct Alias {
  char32_t cp;
  unsigned char byte;
};
constexpr std::array<Alias, 6> kAliases = {{
    {0x03B2, 0xE1},  // beta for sharp s
    {0x03BC, 0xE6},  // Greek mu for micro
    {0x2211, 0xE4},  // n-ary sum for Sigma
    {0x2126, 0xEA},  // ohm for Omega
    {0x00F8, 0xED},  // o slash for phi
    {0x2205, 0xED},  // empty set for phi
}};

void AppendByte(std::string& out, unsigned char b, bool controlsAsGlyphs) {
  // ASCII passes as it is, its controls too unless they show as glyphs.
  const bool control = b < 0x20 || b == 0x7F;
  if (b < 0x80 && !(control && controlsAsGlyphs)) {
    out.push_back(static_cast<char>(b));
  } else {
    AppendUtf8(out, Cp437Glyph(b));
  }
}

}  // namespace

char32_t Cp437Glyph(unsigned char byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return kDel;
  return kHigh[byte - 0x80];
}

int CodePointToCp437(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp == kDel) return 0x7F;
  for (int i = 1; i < 32; ++i) {
    if (kLow[static_cast<std::size_t>(i)] == cp) return i;
  }
  for (int i = 0; i < 128; ++i) {
    if (kHigh[static_cast<std::size_t>(i)] == cp) return 0x80 + i;
  }
  for (const Alias& a : kAliases) {
    if (a.cp == cp) return a.byte;
  }
  return -1;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (char c : cp437) AppendByte(out, static_cast<unsigned char>(c), false);
  return out;
}

std::string Cp437ToUtf8Glyphs(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (char c : cp437) AppendByte(out, static_cast<unsigned char>(c), true);
  return out;
}

std::optional<Utf8Char> DecodeUtf8(std::string_view utf8, std::size_t at) {
  if (at >= utf8.size()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(utf8[at]);
  if (lead < 0x80) return Utf8Char{lead, 1};
  std::size_t length = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07;
  } else {
    return std::nullopt;  // a continuation byte, or F8-FF
  }
  if (utf8.size() - at < length) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const auto cont = static_cast<unsigned char>(utf8[at + k]);
    if ((cont & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (cont & 0x3F);
  }
  // The shortest form only: each length has its smallest code point.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length]) return std::nullopt;
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
  return Utf8Char{cp, length};
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::optional<Utf8Char> c = DecodeUtf8(utf8, i);
    if (!c) {
      out.push_back('?');
      ++i;
      continue;
    }
    const int byte = CodePointToCp437(c->cp);
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    i += c->length;
  }
  return out;
}

}  // namespace kp
