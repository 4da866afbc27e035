#include "programs/ledytd/ytd_build.h"

namespace kp {

YtdBuilder::YtdBuilder(std::span<const ChartAccount> currentChart) {
  for (const ChartAccount& a : currentChart) {
    YtdAccountRecord record;
    record.account = a.number;
    record.name = a.name;
    record.currentBalance = a.balance;
    writer_.AddAccount(record);
  }
  catchAll_ = writer_.AddCatchAll();
}

void YtdBuilder::SetBeginningBalances(std::span<const ChartAccount> firstMonthChart) {
  for (const ChartAccount& a : firstMonthChart) {
    if (const AccountSearch found = writer_.FindAccount(a.number.view())) {
      YtdAccountRecord& record = writer_.account(found.found);
      record.beginBalance = a.balance - a.periodChange;
    }
  }
}

namespace {

class MonthReader : public TransactionVisitor {
 public:
  MonthReader(YtdWriter& writer, long catchAll, YtdBuildProgress* progress)
      : writer_(writer), catchAll_(catchAll), progress_(progress) {}

  void Block(long block, long blockCount, int /*entryCount*/) override {
    if (progress_ != nullptr) progress_->Block(block, blockCount);
  }
  void Entry(const TransactionEntry& entry) override {
    if (progress_ != nullptr) progress_->Entry(entry.numberInBlock);
  }
  void Line(const TransactionEntry& entry, const TransactionLine& line) override {
    YtdLineRecord record = YtdLineFrom(entry, line);
    long target = writer_.FindAccount(line.account.view()).found;
    if (target == 0) {
      target = catchAll_;
      record.description = NotFoundDescription(record.description, line.account);
    }
    writer_.AppendLine(target, record);
  }

 private:
  YtdWriter& writer_;
  long catchAll_;
  YtdBuildProgress* progress_;
};

}  // namespace

void YtdBuilder::ReserveForTransactions(std::uintmax_t bytes) {
  writer_.ReserveLines(static_cast<std::size_t>(bytes / kBlockSize) * kMaxWriteLines);
}

void YtdBuilder::AddMonth(std::span<const std::uint8_t> transactionFile, YtdBuildProgress* progress) {
  MonthReader reader(writer_, catchAll_, progress);
  ScanTransactions(transactionFile, reader);
}

}  // namespace kp
