// The code page conversions live in core (the programs' spreadsheet files
// need them too); the platform keeps its names for them.
#pragma once

#include "core/cp437.h"

namespace kp::platform {
using kp::AppendUtf8;
using kp::CodePointToCp437;
using kp::Cp437Glyph;
using kp::Cp437ToUtf8;
using kp::Cp437ToUtf8Glyphs;
using kp::Utf8ToCp437;
}  // namespace kp::platform
