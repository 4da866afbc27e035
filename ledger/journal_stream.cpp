#include "ledger/journal_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "core/file_layer.h"
#include "core/mbf.h"
#include "ledger/chart.h"
#include "ledger/journal_posting.h"
#include "ledger/transactions.h"

namespace kp {

namespace {

namespace fs = std::filesystem;
using journal_posting::MonthIndex;

YearMonth MonthAt(int index) { return {index / 12, index % 12 + 1}; }

int FiscalStart(int yearEndMonth, int monthIndex) {
  return MonthIndex(FiscalMonthsThrough(yearEndMonth, MonthAt(monthIndex)).front());
}

// An entry as it waits in a scratch file: line count, code, reference (4),
// description (20), date digits (6), day of the month; then each line's
// account (10) and MBF amount (8).
constexpr std::size_t kRecordHead = 33;
constexpr std::size_t RecordSize(std::size_t lines) { return kRecordHead + kLineSize * lines; }
// What a day of a month gathers before it goes to the scratch file.
constexpr std::size_t kChunkSize = 16 * 1024;
// Blocks of a transaction file held before they go to its temporary.
constexpr long kHeldBlocks = 256;

void Encode(const std::vector<JournalAccount>& accounts, const JournalTransaction& t,
            std::vector<std::uint8_t>& out) {
  const std::size_t at = out.size();
  out.resize(at + RecordSize(t.postings.size()));
  std::uint8_t* r = out.data() + at;
  r[0] = static_cast<std::uint8_t>(t.postings.size());
  r[1] = static_cast<std::uint8_t>(t.code);
  std::memcpy(r + 2, t.reference.data(), 4);
  t.description.Store(r + 6);
  std::uint8_t* digit = r + 26;  // as JournalDate::Digits, without a string made
  for (int v : {t.date.month, t.date.day, t.date.year}) {
    v = ((v % 100) + 100) % 100;
    *digit++ = static_cast<std::uint8_t>('0' + v / 10);
    *digit++ = static_cast<std::uint8_t>('0' + v % 10);
  }
  r[32] = static_cast<std::uint8_t>(t.date.day);
  std::uint8_t* line = r + kRecordHead;
  for (const JournalPosting& p : t.postings) {
    accounts[p.account].number.Store(line);
    const std::array<std::uint8_t, 8> mbf = CentsToMbfDouble(p.cents);
    std::memcpy(line + kAccountWidth, mbf.data(), mbf.size());
    line += kLineSize;
  }
}

void Decode(const std::uint8_t* r, PostedEntry& e) {
  e.code = r[1];
  std::memcpy(e.reference.data(), r + 2, 4);
  e.description = FixedText<20>::FromBytes(r + 6);
  e.date = FixedText<6>::FromBytes(r + 26);
  e.lines.resize(r[0]);
  const std::uint8_t* line = r + kRecordHead;
  for (PostedLine& l : e.lines) {
    l.account = AccountNumber::FromBytes(line);
    std::array<std::uint8_t, 8> mbf;
    std::memcpy(mbf.data(), line + kAccountWidth, mbf.size());
    l.amount = FromMbfDouble(mbf.data());
    l.amountMbf = mbf;
    line += kLineSize;
  }
}

void Add(std::vector<long long>& sums, const Journal& journal, const JournalTransaction& t) {
  if (sums.size() < journal.accounts.size()) sums.resize(journal.accounts.size(), 0);
  for (const JournalPosting& p : t.postings) sums[p.account] += p.cents;
}

// A stretch of a month's scratch file holding entries of one day, in
// journal order.
struct Chunk {
  long long offset = 0;
  std::uint32_t length = 0;
  int day = 0;
};

// One month of the fiscal year: its accounts' changes, and its entries in
// a scratch file of no name, gathered by day so that they are written by
// date (journal order within a day) with a read of a stretch at a time.
struct Month {
  std::vector<long long> change;
  std::size_t entries = 0;
  mutable File spill;     // read back by the month's writer, which changes nothing else
  long long spilled = 0;  // bytes in the file
  std::array<std::vector<std::uint8_t>, 32> pending;  // by day: bytes not yet in it
  std::vector<Chunk> chunks;                          // file order
};

}  // namespace

class JournalFilePosting::Months : public JournalReceiver {
 public:
  Months(std::optional<YearMonth> period, fs::path dir, StreamedPosting& result)
      : fixed_(period.has_value()),
        end_(period ? MonthIndex(*period) : 0),
        dir_(std::move(dir)),
        result_(result) {}

  void Transaction(const Journal& journal, JournalTransaction&& t) override {
    ++result_.transactions;
    const int index = MonthIndex(t.date.yearMonth());
    if (!started_) {
      started_ = true;
      yearEnd_ = journal.header.yearEndMonth;
      if (fixed_) start_ = FiscalStart(yearEnd_, end_);
    }
    if (!fixed_ && (!haveEnd_ || index > end_)) {
      // A later month: the fiscal year may have moved on.
      end_ = index;
      haveEnd_ = true;
      Advance(FiscalStart(yearEnd_, index));
    }
    if (index < start_) {
      Add(opening_, journal, t);
      ++result_.openingTransactions;
    } else if (index > end_) {
      ++result_.laterTransactions;
    } else {
      if (last_ == nullptr || lastIndex_ != index) {
        last_ = &months_[index];
        lastIndex_ = index;
      }
      Month& m = *last_;
      Add(m.change, journal, t);
      ++m.entries;
      if (!dir_.empty()) Spill(m, journal, t);
    }
  }

  // After the last transaction: what the summary tells of the posting.
  void Finish(const Journal& journal, std::optional<YearMonth> period) {
    accounts_ = journal.accounts.size();
    opening_.resize(accounts_, 0);
    for (auto& [index, m] : months_) {
      m.change.resize(accounts_, 0);
      for (std::size_t day = 0; day < m.pending.size(); ++day) {
        Flush(m, day);
        m.pending[day] = {};
      }
      result_.entries += m.entries;
    }
    result_.period =
        period ? period : (haveEnd_ ? std::optional<YearMonth>(MonthAt(end_)) : std::nullopt);
    if (!result_.period) return;
    if (!started_) yearEnd_ = journal.header.yearEndMonth;
    fiscal_ = FiscalMonthsThrough(yearEnd_, *result_.period);
    result_.fiscalYearStart = fiscal_.front();
    result_.months = fiscal_.size();
    result_.warnings = journal_posting::OpeningWarnings(journal, opening_);
  }

  const std::vector<YearMonth>& fiscal() const { return fiscal_; }
  bool HasEntries(YearMonth ym) const {
    const auto it = months_.find(MonthIndex(ym));
    return it != months_.end() && it->second.entries > 0;
  }

  void WriteChart(const Journal& journal, std::size_t k, FileSink& sink) const {
    std::vector<long long> balance = opening_;
    std::vector<long long> change(accounts_, 0);
    for (std::size_t j = 0; j <= k; ++j) {
      const auto it = months_.find(MonthIndex(fiscal_[j]));
      if (it == months_.end()) continue;
      for (std::size_t a = 0; a < accounts_; ++a) balance[a] += it->second.change[a];
      if (j == k) change = it->second.change;
    }
    const Chart chart =
        journal_posting::MonthChart(journal_posting::HeaderOf(journal.header), journal.accounts,
                                    journal_posting::ChartOrder(journal.accounts), change, balance);
    sink.Append(EncodeChart(chart));
  }

  void WriteEntries(YearMonth ym, FileSink& sink) const {
    const Month& m = months_.at(MonthIndex(ym));
    std::vector<Chunk> byDay = m.chunks;
    std::stable_sort(byDay.begin(), byDay.end(),
                     [](const Chunk& a, const Chunk& b) { return a.day < b.day; });
    TransactionFileWriter writer;
    PostedEntry entry;
    std::vector<std::uint8_t> chunk;
    for (const Chunk& c : byDay) {
      chunk.resize(c.length);
      ReadSpill(m, chunk.data(), c.length, c.offset);
      for (std::size_t at = 0; at < chunk.size(); at += RecordSize(chunk[at])) {
        Decode(chunk.data() + at, entry);
        writer.Add(entry);
      }
      if (writer.blockCount() < kHeldBlocks) continue;
      // All but the block still filling go to the temporary.
      std::vector<std::uint8_t> bytes = std::move(writer).Take();
      sink.Append(std::span(bytes.data(), bytes.size() - kBlockSize));
      writer =
          TransactionFileWriter(std::vector<std::uint8_t>(bytes.end() - kBlockSize, bytes.end()));
    }
    sink.Append(writer.bytes());
  }

 private:
  // Months before `start` have left the fiscal year: they open it.
  void Advance(int start) {
    while (!months_.empty() && months_.begin()->first < start) {
      Month& m = months_.begin()->second;
      opening_.resize(std::max(opening_.size(), m.change.size()), 0);
      for (std::size_t a = 0; a < m.change.size(); ++a) opening_[a] += m.change[a];
      result_.openingTransactions += m.entries;
      months_.erase(months_.begin());
      last_ = nullptr;
    }
    start_ = std::max(start_, start);
  }

  void Spill(Month& m, const Journal& journal, const JournalTransaction& t) {
    if (!m.spill.is_open()) {
      // Another station tidying the folder may take a scratch file's name
      // before it is locked: then it is made again.
      Try("set the journal's entries aside in", [&] {
        int err = 0;
        for (int attempt = 0; attempt < 10 && (attempt == 0 || err == ENOENT || err == EAGAIN);
             ++attempt) {
          err = m.spill.TryCreateScratch(dir_);
        }
        return err;
      });
    }
    const auto day = static_cast<std::size_t>(t.date.day);
    Encode(journal.accounts, t, m.pending[day]);
    if (m.pending[day].size() >= kChunkSize) Flush(m, day);
  }

  void Flush(Month& m, std::size_t day) {
    std::vector<std::uint8_t>& bytes = m.pending[day];
    if (bytes.empty()) return;
    Try("set the journal's entries aside in",
        [&] { return m.spill.TryWriteAt(bytes.data(), bytes.size(), m.spilled); });
    m.chunks.push_back(
        {m.spilled, static_cast<std::uint32_t>(bytes.size()), static_cast<int>(day)});
    m.spilled += static_cast<long long>(bytes.size());
    bytes.clear();
  }

  void ReadSpill(const Month& m, std::uint8_t* data, std::size_t length, long long offset) const {
    Try("read the journal's entries back in", [&] {
      std::size_t done = 0;
      const int err = m.spill.TryReadAt(data, length, offset, done);
      return err != 0 ? err : (done == length ? 0 : EIO);
    });
  }

  // A scratch file's operation (0 or an errno) under the error convention;
  // its failure is told by the folder, as the scratch file has no name.
  template <class Operation>
  void Try(const char* what, Operation&& operation) const {
    for (;;) {
      const int err = operation();
      if (err == 0) return;
      const FileError error(err, dir_, what, "nothing was written");
      if (!RetryAfter(error)) throw error;
    }
  }

  bool fixed_;
  bool started_ = false;
  bool haveEnd_ = false;
  int yearEnd_ = 12;
  int start_ = 0;  // first month of the fiscal year
  int end_;        // the period
  fs::path dir_;
  StreamedPosting& result_;
  std::vector<long long> opening_;
  std::map<int, Month> months_;
  Month* last_ = nullptr;  // the month of the transaction before
  int lastIndex_ = 0;
  std::size_t accounts_ = 0;
  std::vector<YearMonth> fiscal_;
};

JournalFilePosting::JournalFilePosting(const fs::path& journal, std::optional<YearMonth> period,
                                       Cp437Lookup lookup, const fs::path& dir)
    : dir_(dir), months_(std::make_unique<Months>(period, dir, result_)) {
  result_.parse = ParseJournalFile(journal, lookup, months_.get());
  months_->Finish(result_.parse.journal, period);
}

JournalFilePosting::~JournalFilePosting() = default;

std::vector<std::string> JournalFilePosting::Write(std::string_view client) {
  if (!result_.ok() || dir_.empty())
    throw LedgerFormatError("a journal with errors, or read without a directory, is not written");
  const Journal& journal = result_.parse.journal;
  const Months& months = *months_;
  std::vector<SetMember> members;
  std::vector<std::string> names;
  for (std::size_t k = 0; k < months.fiscal().size(); ++k) {
    const YearMonth ym = months.fiscal()[k];
    const std::string code = PeriodCode(ym);
    names.push_back(ChartFileName(client, code));
    members.push_back({names.back(), {}, [&months, &journal, k](FileSink& sink) {
                         months.WriteChart(journal, k, sink);
                       }});
    names.push_back(TransactionFileName(client, code));
    members.push_back({names.back(), {}, nullptr});
    if (months.HasEntries(ym))
      members.back().write = [&months, ym](FileSink& sink) { months.WriteEntries(ym, sink); };
  }
  if (!ReplaceFileSet(LedgerFileSet(dir_, client), members)) return {};
  return names;
}

}  // namespace kp
