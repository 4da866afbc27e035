#include "programs/ledreg/audit_index.h"

namespace kp {

void AuditIndex::Begin(long lastRecord) {
  Clear();
  lastRecord_ = lastRecord < 1 ? 1 : lastRecord;
}

void AuditIndex::Clear() {
  lastRecord_ = 1;
  start_.assign(2, 0);
  lines_.clear();
  lines_.shrink_to_fit();
  pending_.clear();
  pending_.shrink_to_fit();
}

void AuditIndex::Finish() {
  // Counting sort by record: count, running totals, then place each line
  // in file order behind the lines of the same record placed before it.
  start_.assign(static_cast<std::size_t>(lastRecord_) + 1, 0);
  for (const Pending& p : pending_) ++start_[p.record];
  for (std::size_t r = 1; r < start_.size(); ++r) start_[r] += start_[r - 1];
  std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
  lines_.assign(pending_.size(), Position{});
  for (const Pending& p : pending_) lines_[next[p.record - 1]++] = p.position;
  pending_.clear();
  pending_.shrink_to_fit();
}

}  // namespace kp
