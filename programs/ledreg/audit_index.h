// The audit-trail index: every transaction line of the period by block and
// packed offsets, grouped by chart record in chart order and in file order
// within a record. Built with one stable counting sort by chart record, so a
// period of any size costs no more than sorting its lines.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kp {

class AuditIndex {
 public:
  struct Position {
    std::uint32_t block = 0;    // from 1
    std::uint16_t offsets = 0;  // entry offset + 256 * line offset
  };

  // Collecting: lines are added in file order with their chart record.
  void Begin(long lastRecord);
  void Reserve(std::size_t lines) { pending_.reserve(lines); }
  void Add(long record, Position position) {
    pending_.push_back({static_cast<std::uint32_t>(record), position});
  }
  // Groups the added lines by record.
  void Finish();
  void Clear();

  // Start(r): the number of indexed lines of records 2 to r (Start(1) = 0).
  std::uint32_t Start(long record) const { return start_[static_cast<std::size_t>(record)]; }
  // The lines of record r: positions Start(r - 1) + 1 to Start(r).
  std::span<const Position> LinesOf(long record) const {
    return std::span<const Position>(lines_).subspan(Start(record - 1),
                                                     Start(record) - Start(record - 1));
  }
  std::size_t size() const { return lines_.size(); }
  long lastRecord() const { return lastRecord_; }

 private:
  struct Pending {
    std::uint32_t record;
    Position position;
  };
  long lastRecord_ = 1;
  std::vector<std::uint32_t> start_ = {0, 0};
  std::vector<Position> lines_;
  std::vector<Pending> pending_;
};

}  // namespace kp
