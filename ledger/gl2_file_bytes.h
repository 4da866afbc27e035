// Whole-file reads for the ledger readers: one open, one size, reads until
// done.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace kp {

// The file's bytes; empty optional when it does not exist. Any other failure
// raises RunError with the errno's error number and the path.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path);

}  // namespace kp
