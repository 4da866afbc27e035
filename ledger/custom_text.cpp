/*
 * Turns a fielding file and a report file held in memory into definition text, one line per record
 * in file order. An item is left out when its bytes equal the default a record starts from in the
 * parser (blanks for text, zeros for numbers), so these conditions and the parser's starting
 * values must change together. Amounts and percentages are written as decimals when these encode
 * back to the stored bytes, and as hexadecimal otherwise.
 */
#include "ledger/custom_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>
#include <stdexcept>

#include "core/mbf.h"
#include "core/text.h"
#include "ledger/custom_text_words.h"

namespace kp {

namespace {

using custom_text::FormatKeyword;
using custom_text::Quote;
using custom_text::QuoteField;
using custom_text::TypeName;

std::string Hex(std::span<const std::uint8_t> bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

// The type matters: without a precision, to_chars gives the fewest digits that read back to the
// same T, so the float 0.1 gives "0.1", while the same value widened to double would drag a long
// tail of digits.
template <class T>
std::string Shortest(T value) {
  char buf[64];
  const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, p) : std::string("0");
}

bool AllZero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// An amount as a decimal when that gives its eight bytes back, else as the
// bytes themselves.
std::string AmountText(const std::uint8_t* at) {
  const double v = FromMbfDouble(at);
  try {
    // An MBF double carries 56 significant bits against 53 here, and in MBF any pattern with
    // exponent byte 0 is zero, so decoding can lose bits. Comparing the encoded bytes finds this;
    // a mismatch or a range error falls through to the hexadecimal form.
    const auto back = ToMbfDouble(v);
    if (std::equal(back.begin(), back.end(), at)) return Shortest(v);
  } catch (const std::range_error&) {
  }
  return "mbf:" + Hex({at, 8});
}

std::string PercentText(const std::uint8_t* at) {
  const float v = FromMbfSingle(at);
  try {
    const auto back = ToMbfSingle(v);
    if (std::equal(back.begin(), back.end(), at)) return Shortest(v);
  } catch (const std::range_error&) {
  }
  return "mbf:" + Hex({at, 4});
}

}  // namespace

std::string WriteCustomText(std::string_view client, const FieldingFile* fielding,
                            const CustomReport* report) {
  std::string out = "# Custom report definition (glcustom; docs/custom-format.md)\n";
  if (!client.empty()) out += "client " + std::string(client) + "\n";
  if (fielding != nullptr) {
    out += "\nfielding\n";
    static constexpr std::array<std::string_view, 5> names = {"", "current", "current%", "ytd",
                                                              "ytd%"};
    for (std::size_t i = 0; i < fielding->formats.size(); ++i) {
      const ColumnFormat& f = fielding->formats[i];
      out += "format " + std::to_string(i + 1) + " description " +
             std::to_string(f.descriptionColumn());
      for (int k = 1; k <= 4; ++k) {
        out += " " + std::string(names[static_cast<std::size_t>(k)]) + " " +
               std::to_string(f.column(k)) + " " + QuoteField(f.maskField(k));
      }
      const std::string_view unused(reinterpret_cast<const char*>(f.bytes.data() + 47), 3);
      if (unused != "   ") out += " unused " + Quote(unused);
      out += "\n";
    }
    // The line is written when the trailer differs from the one the parser would make itself from
    // the formats; "none" stands for an empty trailer.
    if (fielding->trailer != FieldingFile::StandardTrailer(fielding->formats)) {
      out += fielding->trailer.empty()
                 ? std::string("end-marker none\n")
                 : "end-marker " +
                       Quote({reinterpret_cast<const char*>(fielding->trailer.data()),
                              fielding->trailer.size()}) +
                       "\n";
    }
  }
  if (report != nullptr) {
    out += "\nreport\n";
    // No page byte equals -1, so the first record opens a page line. Pages are not sorted: 1, 2, 1
    // gives three page lines.
    int page = -1;
    for (const CustomRecord& r : report->records) {
      if (r.page() != page) {
        page = r.page();
        out += "\npage " + std::to_string(page) + "\n";
      }
      const int type = r.type();
      std::string line =
          std::to_string(r.line()) + " " + TypeName(type) + " " + QuoteField(r.description());
      const std::string_view param = r.parameter();
      if (!text::TrimRight(param).empty()) {
        if (type == kLineHeading) {
          // The first half is written even when blank, since the parser takes the first quoted
          // text as the left 40 characters.
          line += " titles " + QuoteField(param.substr(0, 40));
          if (!text::TrimRight(param.substr(40)).empty())
            line += " " + QuoteField(param.substr(40));
        } else {
          line += " param " + QuoteField(param);
        }
      }
      if (r.format() != 0)
        line += " " + std::string(FormatKeyword(type)) + " " + std::to_string(r.format());
      if (r.style() != ' ')
        line += " style " +
                Quote(std::string_view(&reinterpret_cast<const char*>(r.bytes.data())[124], 1));
      if (r.percentBase() != 0) line += " base " + std::to_string(r.percentBase());
      // Both values are written if either has a nonzero byte, because the item takes two.
      if (!AllZero({r.bytes.data() + 126, 16})) {
        line +=
            " amounts " + AmountText(r.bytes.data() + 126) + " " + AmountText(r.bytes.data() + 134);
      }
      if (!AllZero({r.bytes.data() + 142, 8})) {
        line += " percents " + PercentText(r.bytes.data() + 142) + " " +
                PercentText(r.bytes.data() + 146);
      }
      if (!AllZero({r.bytes.data() + 150, 4})) {
        line += " unused " + Quote({reinterpret_cast<const char*>(r.bytes.data() + 150), 4});
      }
      out += line + "\n";
    }
    if (!report->tail.empty()) {
      out += "tail " +
             Quote({reinterpret_cast<const char*>(report->tail.data()), report->tail.size()}) +
             "\n";
    }
  }
  return out;
}

}  // namespace kp
