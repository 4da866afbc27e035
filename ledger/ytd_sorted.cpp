// The lines sorted by account: groups of consecutive accounts of at most
// kGroupRecords lines (or one account of more), each group's lines copied
// in file order into its own stretch of a temporary file, with the owning
// account in bytes 44-47 (which no reader looks at). A group is then read
// whole and sorted by account, stably, so each account's lines stay in
// chain order; a group of one account is read a window at a time.

#include "ledger/ytd.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "core/errors.h"
#include "core/file_layer.h"
#include "ledger/ytd_detail.h"

namespace kp {

namespace {

using ytd_detail::GetRecordNumber;
using ytd_detail::kNextHigh;
using ytd_detail::kWindowRead;
using ytd_detail::PendingLinks;

}  // namespace

namespace {
constexpr long kGroupRecords = 65536;   // 4 MB of lines in memory at a time
constexpr long kBufferedRecords = 256;  // per group while the lines are copied
constexpr std::size_t kOwnerAt = 44;
}  // namespace

struct YtdFiles::Sorted {
  mutable File file;
  std::vector<std::uint32_t> groupOf;       // per index record (from 0)
  std::vector<std::uint32_t> firstAccount;  // per group, and one past the last
  std::vector<std::uint64_t> start;         // per group: first record in the temporary, and the end
  long loaded = -1;
  std::vector<std::uint8_t> lines;   // the loaded group's lines, in file order
  std::vector<std::uint32_t> begin;  // per account of the group: its first in `order`
  std::vector<std::uint32_t> order;  // the loaded lines by account
  void Write(const std::uint8_t* data, std::size_t length, std::uint64_t offset) const {
    if (file.TryWriteAt(data, length, static_cast<long long>(offset)) != 0) {
      throw std::runtime_error("cannot write the temporary file");
    }
  }
  void Read(std::uint8_t* data, std::size_t length, std::uint64_t offset) const {
    std::size_t done = 0;
    const int err = file.TryReadAt(data, length, static_cast<long long>(offset), done);
    if (err != 0 || done != length) {
      throw RunError(err != 0 ? ErrorNumberFromErrno(err) : kErrDeviceIo, "",
                     "cannot read back the temporary file of the YTD print");
    }
  }
};

namespace {

// A scratch file of no name in `directory` (or the system's temporary
// directory): nothing is left behind however the program ends. False when
// neither works.
bool OpenScratch(const std::filesystem::path& directory, File& file) {
  std::vector<std::filesystem::path> places = {directory};
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (!ec) places.push_back(tmp);
  for (const std::filesystem::path& place : places) {
    if (file.TryCreateScratch(place) == 0) return true;
  }
  return false;
}

}  // namespace

void YtdFiles::PrepareIndexOrder() const {
  if (sorted_ || !lineFile_) return;
  const Analysis& an = Analyse();
  if (!an.inFileOrder) return;
  auto sorted = std::make_shared<Sorted>();
  // The groups.
  sorted->groupOf.resize(accounts_.size());
  std::uint64_t records = 0;
  long inGroup = 0;
  for (std::size_t a = 0; a < accounts_.size(); ++a) {
    const long length = an.chains[a].length;
    // A group that would grow past kGroupRecords ends; an account of more
    // lines has one of its own.
    if (sorted->firstAccount.empty() ||
        (a > sorted->firstAccount.back() && inGroup + length > kGroupRecords)) {
      sorted->firstAccount.push_back(static_cast<std::uint32_t>(a));
      sorted->start.push_back(records);
      inGroup = 0;
    }
    sorted->groupOf[a] = static_cast<std::uint32_t>(sorted->firstAccount.size() - 1);
    inGroup += length;
    records += static_cast<std::uint64_t>(length);
  }
  sorted->firstAccount.push_back(static_cast<std::uint32_t>(accounts_.size()));
  sorted->start.push_back(records);
  const std::size_t groups = sorted->start.size() - 1;
  if (groups <= 1) return;  // the chains' own walk reads no more than a group would

  if (!OpenScratch(lineFile_->path().parent_path(), sorted->file)) return;
  try {
    // Every line once, in file order, to its group's stretch.
    std::vector<std::uint8_t> buffers(groups * kBufferedRecords * kYtdRecordSize);
    std::vector<std::uint32_t> filled(groups, 0);
    std::vector<std::uint64_t> written(sorted->start.begin(), sorted->start.end() - 1);
    const auto flush = [&](std::size_t g) {
      sorted->Write(buffers.data() + g * kBufferedRecords * kYtdRecordSize,
                    filled[g] * std::size_t{kYtdRecordSize}, written[g] * kYtdRecordSize);
      written[g] += filled[g];
      filled[g] = 0;
    };
    PendingLinks pending(accounts_.size());
    for (long r = 1; r <= accountCount(); ++r) {
      if (account(r).firstLine != 0)
        pending.Add(account(r).firstLine, static_cast<std::uint32_t>(r));
    }
    std::vector<std::uint8_t> window(static_cast<std::size_t>(kWindowRead) * kYtdRecordSize);
    const bool isWide = wide();
    for (long first = 1; first <= lineCount_ && !pending.empty(); first += kWindowRead) {
      const long count = ReadLines(first, kWindowRead, window.data());
      for (long k = 0; k < count; ++k) {
        const std::uint32_t owner = pending.Take(static_cast<std::uint32_t>(first + k));
        if (owner == 0) continue;
        std::uint8_t* record = window.data() + static_cast<std::size_t>(k) * kYtdRecordSize;
        const std::uint32_t next = GetRecordNumber(record, record + kNextHigh, isWide);
        if (next != 0) pending.Add(next, owner);
        std::memcpy(record + kOwnerAt, &owner, sizeof owner);
        const std::size_t g = sorted->groupOf[owner - 1];
        std::memcpy(buffers.data() + (g * kBufferedRecords + filled[g]) * kYtdRecordSize, record,
                    kYtdRecordSize);
        if (++filled[g] == kBufferedRecords) flush(g);
      }
    }
    for (std::size_t g = 0; g < groups; ++g) flush(g);
  } catch (const std::runtime_error&) {
    return;  // no room for the temporary: the chains' own walk
  }
  sorted_ = std::move(sorted);
}

bool YtdFiles::SortedLines(long accountRecord,
                           const std::function<void(const YtdLineRecord&)>& line) const {
  if (!sorted_) return false;
  Sorted& s = *sorted_;
  const auto a = static_cast<std::size_t>(accountRecord - 1);
  const long g = s.groupOf[a];
  const std::uint32_t firstAccount = s.firstAccount[static_cast<std::size_t>(g)];
  const std::uint64_t from = s.start[static_cast<std::size_t>(g)];
  const std::uint64_t count = s.start[static_cast<std::size_t>(g) + 1] - from;
  const bool single = s.firstAccount[static_cast<std::size_t>(g) + 1] == firstAccount + 1;
  if (single) {
    // One account: its lines in file order, a window at a time.
    std::vector<std::uint8_t> window(
        static_cast<std::size_t>(std::min<std::uint64_t>(count, kWindowRead)) * kYtdRecordSize);
    for (std::uint64_t done = 0; done < count;) {
      const std::uint64_t n = std::min<std::uint64_t>(count - done, kWindowRead);
      s.Read(window.data(), n * kYtdRecordSize, (from + done) * kYtdRecordSize);
      for (std::uint64_t k = 0; k < n; ++k)
        line(DecodeYtdLine(window.data() + k * kYtdRecordSize, wide()));
      done += n;
    }
    return true;
  }
  if (s.loaded != g) {
    s.lines.resize(count * kYtdRecordSize);
    s.Read(s.lines.data(), s.lines.size(), from * kYtdRecordSize);
    const std::uint32_t accounts = s.firstAccount[static_cast<std::size_t>(g) + 1] - firstAccount;
    s.begin.assign(accounts + 1, 0);
    for (std::uint32_t k = 0; k < accounts; ++k)
      s.begin[k + 1] = s.begin[k] + ChainOf(firstAccount + k + 1).length;
    std::vector<std::uint32_t> at(s.begin.begin(), s.begin.end() - 1);
    s.order.resize(count);
    for (std::uint32_t k = 0; k < count; ++k) {
      std::uint32_t owner = 0;
      std::memcpy(&owner, s.lines.data() + static_cast<std::size_t>(k) * kYtdRecordSize + kOwnerAt,
                  sizeof owner);
      s.order[at[owner - 1 - firstAccount]++] = k;
    }
    s.loaded = g;
  }
  const std::uint32_t k0 = s.begin[a - firstAccount];
  const std::uint32_t k1 = s.begin[a - firstAccount + 1];
  for (std::uint32_t k = k0; k < k1; ++k) {
    line(DecodeYtdLine(s.lines.data() + static_cast<std::size_t>(s.order[k]) * kYtdRecordSize,
                       wide()));
  }
  return true;
}

}  // namespace kp
