// The number forms of classic BASIC that the suite's screens, replies and
// reports share: VAL, STR$, PRINT USING and the reading of a typed reply.
// Texts are CP437 bytes.
#pragma once

#include <string>
#include <string_view>

namespace kp {

// BASIC VAL. Leading blanks (space, tab, line feed) are skipped and blanks
// inside the number ignored ("1 2" is 12, "- 5" is -5). An optional sign,
// digits with an optional point, and an optional exponent (E or D, either
// case, optional sign). "&H" hex and "&O" or "&" octal give 16-bit words
// (&HFFFF is -1). Reading stops at the first other byte; no number gives 0.
// A decimal exponent beyond double range gives an infinity, or 0 below it.
double Val(std::string_view text);

// BASIC STR$ of a double-precision value: " " or "-", then the value rounded
// to 16 significant digits with trailing zeros dropped. Fixed notation when it
// needs at most 16 digit positions, counting the zeros between the point and
// the first significant digit (so 1D-16 is ".0000000000000001", 1D-17 and
// 1D+16 take the exponent form); otherwise "1.5D+16", "1D-17".
std::string Str(double value);
// The same for single precision: 7 significant digits, exponent letter E
// (" 9999999", " 1E+07", " .0000001", " 1E-08").
std::string StrSingle(float value);

// PRINT USING of one numeric field. Field characters: "#" a digit position;
// "," before the point asks for thousands separators and is one more
// position; "." the decimal point, followed by the fraction's "#"s; "$$" at
// the field's front a dollar sign floating before the first digit, taking two
// positions of which one is the sign's; a "-" right after the field shows the
// sign there ("-" or a blank). Without it a negative number's "-" takes a
// position before the digits (and before a floating "$"). Everything else,
// including a lone "$", is literal. The value is rounded half away from zero
// at the fraction's last place, after rounding to 15 significant digits so
// that binary noise in an amount like 1.115 * 3 does not turn a half cent
// down. A zero result prints "0" in the units position when there is room and
// never a minus. A number too wide for its field is printed whole, preceded
// by "%". Throws std::invalid_argument when the mask has no numeric field.
std::string FormatUsing(std::string_view mask, double value);
// PRINT USING of a single-precision value: the single's 7 significant digits
// (as StrSingle takes them), then the mask's rounding, so 99.95 held as a
// single prints " 100.0" under "####.#" although its binary value lies below.
std::string FormatUsingSingle(std::string_view mask, float value);

// The number of a typed reply: 0 when the reply holds "D", "E" or "%" (either
// case), else Val(reply); when resultNumber > 0 a "-" anywhere in the reply
// makes it negative, so "50-" reads as -50.
double ReplyNumber(std::string_view reply, int resultNumber);

}  // namespace kp
