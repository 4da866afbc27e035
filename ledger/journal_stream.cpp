#include "ledger/journal_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

#include "core/batch_hand_off.h"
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

// Blocks of a transaction file held before they go to its temporary.
constexpr long kHeldBlocks = 256;
// What is read of a scratch file at a time.
constexpr std::size_t kReadPiece = 1 << 20;

// A transaction as the months take it: what its entry and the accounts'
// changes need, copied from the parser's (on another thread, the parser
// goes on with its next one).
struct Taken {
  JournalDate date;
  int code = 0;
  Reference reference;
  FixedText<20> description;
  int lines = 0;
  std::array<std::size_t, kMaxWriteLines> account;  // the account's index
  std::array<AccountNumber, kMaxWriteLines> number;
  std::array<long long, kMaxWriteLines> cents;
};

Taken TakenFrom(const Journal& journal, const JournalTransaction& t) {
  if (t.postings.empty() || t.postings.size() > static_cast<std::size_t>(kMaxWriteLines))
    throw LedgerFormatError("a transaction of " + std::to_string(t.postings.size()) + " postings");
  Taken k;
  k.date = t.date;
  k.code = t.code;
  k.reference = t.reference;
  k.description = t.description;
  k.lines = static_cast<int>(t.postings.size());
  for (std::size_t i = 0; i < t.postings.size(); ++i) {
    const JournalPosting& p = t.postings[i];
    k.account[i] = p.account;
    k.number[i] = journal.accounts[p.account].number;
    k.cents[i] = p.cents;
  }
  return k;
}

// An entry as it waits, in memory or in a scratch file: its stored form in
// the transaction file, so that it is written as it is.
void Encode(const Taken& t, std::vector<std::uint8_t>& out) {
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(EntrySize(t.lines)));
  std::uint8_t* r = out.data() + at;
  StoreEntryHead(t.lines, t.code, t.reference, t.description, FixedText<6>::From(t.date.Digits()),
                 r);
  std::uint8_t* line = r + kEntryHeaderSize;
  for (int i = 0; i < t.lines; ++i) {
    StoreEntryLine(t.number[i], CentsToMbfDouble(t.cents[i]), line);
    line += kLineSize;
  }
}

// A month's transaction file into its temporary, a stretch of blocks at a
// time.
class EntryWriter {
 public:
  explicit EntryWriter(FileSink& sink) : sink_(sink) {}

  // The whole entries at the start of `bytes`; returns the bytes they take.
  std::size_t Add(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const auto size = static_cast<std::size_t>(EntrySize(bytes[at]));
      if (at + size > bytes.size()) break;
      writer_.AddStored(bytes.subspan(at, size));
      at += size;
      if (writer_.blockCount() >= kHeldBlocks) Pass();
    }
    return at;
  }

  void Finish() { sink_.Append(writer_.bytes()); }

 private:
  // All but the block still filling go to the temporary.
  void Pass() {
    std::vector<std::uint8_t> bytes = std::move(writer_).Take();
    sink_.Append(std::span(bytes.data(), bytes.size() - kBlockSize));
    writer_ =
        TransactionFileWriter(std::vector<std::uint8_t>(bytes.end() - kBlockSize, bytes.end()));
  }

  FileSink& sink_;
  TransactionFileWriter writer_;
};

void Add(std::vector<long long>& sums, const Taken& t) {
  for (int i = 0; i < t.lines; ++i) {
    if (t.account[i] >= sums.size()) sums.resize(t.account[i] + 1, 0);
    sums[t.account[i]] += t.cents[i];
  }
}

// A stretch of a month's scratch file holding entries of one day, in
// journal order.
struct Chunk {
  long long offset = 0;
  std::uint32_t length = 0;
  int day = 0;
};

// One month of the fiscal year: its accounts' changes, and its entries
// gathered by day so that they are written by date (journal order within a
// day). They are held in memory up to a budget shared by the months; past
// it they are set aside in a scratch file of no name.
struct Month {
  std::vector<long long> change;
  std::size_t entries = 0;
  mutable File spill;     // read back by the month's writer, which changes nothing else
  long long spilled = 0;  // bytes in the file
  std::array<std::vector<std::uint8_t>, 32> held;  // by day: entries not in the file, later ones
  std::size_t heldBytes = 0;
  std::vector<Chunk> chunks;  // file order
};

}  // namespace

class JournalFilePosting::Months : public JournalReceiver {
 public:
  Months(std::optional<YearMonth> period, fs::path dir, std::size_t budget, StreamedPosting& result)
      : fixed_(period.has_value()),
        end_(period ? MonthIndex(*period) : 0),
        dir_(std::move(dir)),
        budget_(budget),
        result_(result) {
    // The entries are made on a thread of their own while the parser reads
    // on, where the scratch files' calls may come from another thread than
    // the journal's reads and a failure is not offered for a retry.
    if (dir_.empty() || &CurrentFileSystem() != &PosixFileSystem() || FileErrorScope::InForce())
      return;
    try {
      handOff_ = std::make_unique<BatchHandOff<Taken>>([this](const Taken& t) { Take(t); }, 1024);
    } catch (const std::system_error&) {
      // No thread to be had: the parser's thread makes them.
    }
  }

  void Transaction(const Journal& journal, const JournalTransaction& t) override {
    if (!started_) {
      // Before the first hand-off: the months' thread reads these after it.
      started_ = true;
      yearEnd_ = journal.header.yearEndMonth;
      if (fixed_) start_ = FiscalStart(yearEnd_, end_);
    }
    if (handOff_) {
      Relayed([&] { handOff_->Add(TakenFrom(journal, t)); });
    } else {
      Take(TakenFrom(journal, t));
    }
  }

  void Take(const Taken& t) {
    ++result_.transactions;
    const int index = MonthIndex(t.date.yearMonth());
    if (!fixed_ && (!haveEnd_ || index > end_)) {
      // A later month: the fiscal year may have moved on.
      end_ = index;
      haveEnd_ = true;
      Advance(FiscalStart(yearEnd_, index));
    }
    if (index < start_) {
      Add(opening_, t);
      ++result_.openingTransactions;
    } else if (index > end_) {
      ++result_.laterTransactions;
    } else {
      if (last_ == nullptr || lastIndex_ != index) {
        last_ = &months_[index];
        lastIndex_ = index;
      }
      Month& m = *last_;
      Add(m.change, t);
      ++m.entries;
      if (!dir_.empty()) Hold(m, t);
    }
  }

  // After the last transaction: what the summary tells of the posting.
  void Finish(const Journal& journal, std::optional<YearMonth> period) {
    if (handOff_) {
      Relayed([&] { handOff_->Finish(); });
      handOff_.reset();
    }
    accounts_ = journal.accounts.size();
    opening_.resize(accounts_, 0);
    for (auto& [index, m] : months_) {
      m.change.resize(accounts_, 0);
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
    EntryWriter writer(sink);
    std::vector<std::uint8_t> piece;
    auto c = byDay.begin();
    for (std::size_t day = 0; day < m.held.size(); ++day) {
      // A day's entries set aside come before those still in memory.
      for (; c != byDay.end() && c->day == static_cast<int>(day); ++c) {
        std::size_t kept = 0;  // the start of an entry cut by the piece's end
        for (long long at = 0; at < c->length;) {
          const auto n = static_cast<std::size_t>(
              std::min<long long>(static_cast<long long>(kReadPiece), c->length - at));
          piece.resize(kept + n);
          ReadSpill(m, piece.data() + kept, n, c->offset + at);
          at += static_cast<long long>(n);
          const std::size_t used = writer.Add(piece);
          kept = piece.size() - used;
          std::memmove(piece.data(), piece.data() + used, kept);
        }
        if (kept != 0) throw LedgerFormatError("an entry set aside was cut short");
      }
      const std::vector<std::uint8_t>& bytes = m.held[day];
      if (writer.Add(bytes) != bytes.size()) throw LedgerFormatError("an entry held was cut short");
    }
    writer.Finish();
  }

 private:
  // Months before `start` have left the fiscal year: they open it.
  void Advance(int start) {
    while (!months_.empty() && months_.begin()->first < start) {
      Month& m = months_.begin()->second;
      held_ -= m.heldBytes;
      opening_.resize(std::max(opening_.size(), m.change.size()), 0);
      for (std::size_t a = 0; a < m.change.size(); ++a) opening_[a] += m.change[a];
      result_.openingTransactions += m.entries;
      months_.erase(months_.begin());
      last_ = nullptr;
    }
    start_ = std::max(start_, start);
  }

  // A failure of the months' thread, told on this one as it would have been
  // had it happened here (no handler is in force, so it is thrown).
  template <class Operation>
  static void Relayed(Operation&& operation) {
    try {
      operation();
    } catch (const FileError& e) {
      if (!RetryAfter(e)) throw;
    }
  }

  void Hold(Month& m, const Taken& t) {
    std::vector<std::uint8_t>& bytes = m.held[static_cast<std::size_t>(t.date.day)];
    const std::size_t before = bytes.size();
    Encode(t, bytes);
    m.heldBytes += bytes.size() - before;
    held_ += bytes.size() - before;
    if (held_ <= budget_) return;
    for (auto& [index, month] : months_) SetAside(month);
    held_ = 0;
  }

  // The month's entries in memory to the end of its scratch file, a day's
  // at a time; the memory is given back.
  void SetAside(Month& m) {
    if (m.heldBytes == 0) return;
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
    for (std::size_t day = 0; day < m.held.size(); ++day) {
      std::vector<std::uint8_t>& bytes = m.held[day];
      if (bytes.empty()) continue;
      Try("set the journal's entries aside in",
          [&] { return m.spill.TryWriteAt(bytes.data(), bytes.size(), m.spilled); });
      m.chunks.push_back(
          {m.spilled, static_cast<std::uint32_t>(bytes.size()), static_cast<int>(day)});
      m.spilled += static_cast<long long>(bytes.size());
      std::vector<std::uint8_t>().swap(bytes);  // its memory given back, not kept
    }
    m.heldBytes = 0;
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
  std::size_t budget_;    // bytes of entries the months may hold in memory
  std::size_t held_ = 0;  // what they hold
  StreamedPosting& result_;
  std::vector<long long> opening_;
  std::map<int, Month> months_;
  Month* last_ = nullptr;  // the month of the transaction before
  int lastIndex_ = 0;
  std::size_t accounts_ = 0;
  std::vector<YearMonth> fiscal_;
  std::unique_ptr<BatchHandOff<Taken>> handOff_;  // last: its thread uses the rest
};

JournalFilePosting::JournalFilePosting(const fs::path& journal, std::optional<YearMonth> period,
                                       Cp437Lookup lookup, const fs::path& dir,
                                       std::size_t heldBytes)
    : dir_(dir), months_(std::make_unique<Months>(period, dir, heldBytes, result_)) {
  JournalParse parse = ParseJournalFile(journal, lookup, months_.get());
  months_->Finish(parse.journal, period);  // the months' thread has ended
  result_.parse = std::move(parse);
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
