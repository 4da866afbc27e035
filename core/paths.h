// File names as the suite builds them, turned into paths inside a directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kp {

// Whether a name stays inside its directory: not empty, no "/" or "\\", no
// "..", no NUL, not absolute.
bool IsPlainFileName(std::string_view name);

// The path of `name` inside `dir`: the exact name when it exists, else an
// existing entry whose name matches case-insensitively (files copied from DOS
// media), else the exact name (for a file to be created). Empty when the name
// is not a plain file name.
std::optional<std::filesystem::path> ResolveInDirectory(const std::filesystem::path& dir,
                                                        std::string_view name);

}  // namespace kp
