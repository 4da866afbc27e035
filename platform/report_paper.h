// The paper size of the report spool's PDF files: a setting of the session
// home (`kv setup --paper a4|letter`), Letter unless set.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kp::platform {

enum class Paper { kLetter, kA4 };

// "letter" or "a4", in any case; empty for anything else.
std::optional<Paper> ParsePaper(std::string_view text);
// "letter" or "a4", as the setting is written and read.
const char* PaperName(Paper paper);
// The page size in PDF points (1/72 inch): width, height.
struct PageSize {
  double width;
  double height;
};
PageSize PaperSize(Paper paper);

// The home's setting; Letter when none is set or the file holds something else.
Paper ReadPaper(const std::filesystem::path& home);
// Returns an error text.
std::string WritePaper(const std::filesystem::path& home, Paper paper);

}  // namespace kp::platform
