// The year-to-date index and line files. The input's first two bytes give
// the index file's length (little-endian); the rest after it is the line
// file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ledger/ytd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t indexLength = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
  std::vector<std::uint8_t> index(data + 2, data + 2 + indexLength);
  std::vector<std::uint8_t> lines(data + 2 + indexLength, data + size);
  const kp::YtdFiles ytd = kp::YtdFiles::FromBytes(index, std::move(lines));
  for (long r = 1; r <= ytd.accountCount(); ++r) {
    for (const std::uint32_t n : ytd.WalkChain(r).records) (void)ytd.Line(n);
    (void)ytd.FindAccount(ytd.account(r).account.view());
  }
  return 0;
}
