// The words the text form of a custom report definition shares between its
// writer and its reader: the names of the line types and the quoting of texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kp::custom_text {

// "stored", "input", ... for the known line types; "type-N" for the others.
std::string TypeName(int type);
// The line type a word names (TypeName's word), or none.
std::optional<int> TypeOf(std::string_view word);
// The keyword of the format byte for a line type.
std::string_view FormatKeyword(int type);

// Bytes as a quoted text: '"' and '\\' escaped, the rest outside printable
// ASCII as \xHH.
std::string Quote(std::string_view bytes);
// A blank-padded field quoted without its trailing blanks.
std::string QuoteField(std::string_view field);

}  // namespace kp::custom_text
