/*
 * Builds the year-to-date index and line records in memory through one YtdWriter. The constructor
 * must come first, since it adds the account records that SetBeginningBalances and AddMonth later
 * look up. AddMonth runs a MonthReader over one transaction file, and the reader appends each line
 * to the record its account number finds.
 */
#include "programs/ledytd/ytd_build.h"

namespace kp {

YtdBuilder::YtdBuilder(const Chart& currentChart, std::span<const std::uint8_t> chartFile) {
  for (std::size_t i = 0; i < currentChart.accounts.size(); ++i) {
    const ChartAccount& a = currentChart.accounts[i];
    YtdAccountRecord record;
    record.account = a.number;
    record.name = a.name;
    // Record numbers count from 1, so record 2 starts kChartRecordLength bytes in. A record that
    // does not lie whole within chartFile falls back to the decoded balance.
    const std::size_t at = static_cast<std::size_t>(Chart::RecordOf(i) - 1) * kChartRecordLength;
    record.currentBalance = at + kChartRecordLength <= chartFile.size()
                                ? StoredChartBalance(chartFile.data() + at)
                                : MbfDouble(a.balance);
    writer_.AddAccount(record);
  }
  catchAll_ = writer_.AddCatchAll();
}

void YtdBuilder::SetBeginningBalances(std::span<const std::uint8_t> firstMonthChartFile) {
  const std::span<const std::uint8_t> file = firstMonthChartFile;
  // A partial record at the end of the file is not read.
  for (std::size_t at = kChartRecordLength; at + kChartRecordLength <= file.size();
       at += kChartRecordLength) {
    const std::uint8_t* r = file.data() + at;
    if (r[0] == 0) continue;
    const ChartAccount a = DecodeChartAccount(r);
    // Accounts of the first month that the current chart lacks are passed over.
    if (const AccountSearch found = writer_.FindAccount(a.number.view())) {
      YtdAccountRecord& record = writer_.account(found.found);
      record.beginBalance = MbfDifference(StoredChartBalance(r), StoredPeriodChange(r));
    }
  }
}

namespace {

class MonthReader : public TransactionVisitor {
 public:
  MonthReader(std::span<const std::uint8_t> file, YtdWriter& writer, long catchAll,
              YtdBuildProgress* progress)
      : file_(file), writer_(writer), catchAll_(catchAll), progress_(progress) {}

  void Block(long block, long blockCount, int /*entryCount*/) override {
    if (progress_ != nullptr) progress_->Block(block, blockCount);
  }
  void Entry(const TransactionEntry& entry) override {
    if (progress_ != nullptr) progress_->Entry(entry.numberInBlock);
  }
  void Line(const TransactionEntry& entry, const TransactionLine& line) override {
    YtdLineRecord record = YtdLineFrom(entry, StoredLineAmount(file_, entry, line));
    long target = writer_.FindAccount(line.account.view()).found;
    // FindAccount gives 0 for an unknown account. The description then takes in the account
    // number, because the catch-all record does not tell whose line it was.
    if (target == 0) {
      target = catchAll_;
      record.description = NotFoundDescription(record.description, line.account);
    }
    writer_.AppendLine(target, record);
  }

 private:
  std::span<const std::uint8_t> file_;
  YtdWriter& writer_;
  long catchAll_;
  YtdBuildProgress* progress_;
};

}  // namespace

void YtdBuilder::ReserveForTransactions(std::uintmax_t bytes) {
  // Whole blocks count: two and a half blocks reserve 2 * kMaxWriteLines.
  writer_.ReserveLines(static_cast<std::size_t>(bytes / kBlockSize) * kMaxWriteLines);
}

void YtdBuilder::AddMonth(std::span<const std::uint8_t> transactionFile,
                          YtdBuildProgress* progress) {
  MonthReader reader(transactionFile, writer_, catchAll_, progress);
  ScanTransactions(transactionFile, reader);
}

}  // namespace kp
