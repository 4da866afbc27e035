// What the YTD sources share among themselves and no user of ytd.h needs:
// where record numbers keep their halves, the end marker, the table of the
// chains' awaited records, and the line file as the reader holds it open.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/file_layer.h"
#include "core/record_file.h"
#include "ledger/ytd.h"

namespace kp {
namespace ytd_detail {

// Record numbers: the low 16 bits in the old 16-bit field; in wide files the
// high 16 bits in two of the bytes the old layout leaves unused (see ytd.h),
// which narrow files never read.
std::uint32_t GetRecordNumber(const std::uint8_t* low, const std::uint8_t* high, bool wide);
void PutRecordNumber(std::uint8_t* low, std::uint8_t* high, std::uint32_t n, bool wide);

// Where the high halves live: index record first line and last line, line
// record next.
inline constexpr std::size_t kFirstLineHigh = 60;
inline constexpr std::size_t kLastLineHigh = 62;
inline constexpr std::size_t kNextHigh = 41;

inline bool BeginsWithEndMarker(const std::uint8_t* record) {
  return record[0] == kEndMarkerByte && record[1] == kEndMarkerByte;
}

// Whole records, cut at the end marker among the last 128 / 64 records.
// marker(r): whether record r begins with the end-marker bytes.
template <class Marker>
long RecordCountOf(long count, Marker&& marker) {
  for (long r = std::max(1L, count - 128 / kYtdRecordSize); r <= count; ++r) {
    if (marker(r)) return r - 1;
  }
  return count;
}

// Record number -> account, for the chains' next records while the line
// file is read in order: open addressing, at most one entry per account.
class PendingLinks {
 public:
  explicit PendingLinks(std::size_t accounts) {
    std::size_t n = 16;
    while (n < accounts * 2) n *= 2;
    slots_.assign(n, Slot{});
    mask_ = n - 1;
  }
  bool empty() const { return size_ == 0; }
  // False when the record is already awaited (two chains meet there).
  bool Add(std::uint32_t record, std::uint32_t account) {
    std::size_t i = Hash(record);
    while (slots_[i].record != 0) {
      if (slots_[i].record == record) return false;
      i = (i + 1) & mask_;
    }
    slots_[i] = {record, account};
    ++size_;
    return true;
  }
  // The account awaiting `record` (removed), or 0.
  std::uint32_t Take(std::uint32_t record) {
    std::size_t i = Hash(record);
    while (slots_[i].record != record) {
      if (slots_[i].record == 0) return 0;
      i = (i + 1) & mask_;
    }
    const std::uint32_t account = slots_[i].account;
    // Backward-shift deletion keeps every probe run unbroken.
    std::size_t hole = i;
    for (std::size_t j = (i + 1) & mask_; slots_[j].record != 0; j = (j + 1) & mask_) {
      const std::size_t home = Hash(slots_[j].record);
      if (((j - home) & mask_) >= ((j - hole) & mask_)) {
        slots_[hole] = slots_[j];
        hole = j;
      }
    }
    slots_[hole] = Slot{};
    --size_;
    return account;
  }

 private:
  struct Slot {
    std::uint32_t record = 0;
    std::uint32_t account = 0;
  };
  std::size_t Hash(std::uint32_t record) const { return (record * 0x9E3779B1u) & mask_; }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
};

// Line records read at a time in file order (1 MB).
inline constexpr long kWindowRead = 16384;

}  // namespace ytd_detail

// The line file read through the file layer, a range of records at a time.
struct YtdFiles::OpenFile {
  mutable File file;
  // Whole bytes [offset, offset + length), fewer at the end of the file (or
  // after a failure the user continued past).
  std::size_t Read(void* data, std::size_t length, std::uint64_t offset) const {
    return file.ReadAt(data, length, static_cast<long long>(offset));
  }
  const std::filesystem::path& path() const { return file.path(); }
};

}  // namespace kp
