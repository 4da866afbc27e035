// Former names of the file layer's whole-file read and replace, kept so that
// code written against them still builds; new code calls core/file_layer.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "core/file_layer.h"

namespace kp {

inline std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path) {
  return ReadWholeFile(path);
}
inline void SaveFileAtomically(const std::filesystem::path& path,
                               std::span<const std::uint8_t> bytes) {
  ReplaceFile(path, bytes);
}

}  // namespace kp
