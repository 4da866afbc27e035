// The period transaction file: the streaming scan and the whole-file reader.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ledger/transactions.h"

namespace {
// Works out the stored amount of each line the scan hands over, going back to the raw bytes.
class Visitor : public kp::TransactionVisitor {
 public:
  explicit Visitor(std::span<const std::uint8_t> file) : file_(file) {}
  void Line(const kp::TransactionEntry& entry, const kp::TransactionLine& line) override {
    (void)kp::StoredLineAmount(file_, entry, line);
  }

 private:
  // A view only: the input must outlive the visitor.
  std::span<const std::uint8_t> file_;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  Visitor visitor(bytes);
  kp::ScanTransactions(bytes, visitor);
  // The second reader gets its own copy of the same bytes, so both ways of reading meet every
  // input.
  const kp::TransactionFile file =
      kp::TransactionFile::FromBytes(std::vector<std::uint8_t>(data, data + size));
  // Looks up the entry of each line, following the links the reader built.
  for (const kp::TransactionLine& line : file.lines()) (void)file.EntryOf(line);
  (void)file.lostData();
  return 0;
}
