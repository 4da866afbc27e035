#include "ledger/ytd.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/mbf.h"
#include "core/record_file.h"
#include "core/file_layer.h"

namespace kp {

namespace {

// Record numbers: the low 16 bits in the old 16-bit field; in wide files the
// high 16 bits in two of the bytes the old layout leaves unused (see the
// header), which narrow files never read.
std::uint32_t GetRecordNumber(const std::uint8_t* low, const std::uint8_t* high, bool wide) {
  const auto lo = static_cast<std::uint16_t>(GetInt16(low));
  if (!wide) return lo;
  const auto hi = static_cast<std::uint16_t>(GetInt16(high));
  return (static_cast<std::uint32_t>(hi) << 16) | lo;
}

void PutRecordNumber(std::uint8_t* low, std::uint8_t* high, std::uint32_t n, bool wide) {
  const long most = wide ? kMaxYtdLines : kMaxNarrowYtdLines;
  if (n > static_cast<std::uint32_t>(most)) {
    throw LedgerFormatError("line record number " + std::to_string(n) + " is beyond the " +
                            std::to_string(most) + " records the YTD line file can hold");
  }
  PutInt16(low, static_cast<std::int16_t>(static_cast<std::uint16_t>(n & 0xFFFF)));
  if (wide) PutInt16(high, static_cast<std::int16_t>(static_cast<std::uint16_t>(n >> 16)));
}

// Where the high halves live: index record first line and last line, line
// record next.
constexpr std::size_t kFirstLineHigh = 60;
constexpr std::size_t kLastLineHigh = 62;
constexpr std::size_t kNextHigh = 41;

bool BeginsWithEndMarker(const std::uint8_t* record) {
  return record[0] == kEndMarkerByte && record[1] == kEndMarkerByte;
}

// Whole records, cut at the end marker among the last 128 / 64 records.
long RecordCount(std::span<const std::uint8_t> file) {
  const long count = static_cast<long>(file.size() / kYtdRecordSize);
  for (long r = std::max(1L, count - 128 / kYtdRecordSize); r <= count; ++r) {
    if (BeginsWithEndMarker(file.data() + static_cast<std::size_t>(r - 1) * kYtdRecordSize)) return r - 1;
  }
  return count;
}

template <class Record, class Encode>
std::vector<std::uint8_t> Image(const std::vector<Record>& records, Encode encode, bool wide) {
  std::vector<std::uint8_t> out;
  if (records.empty()) return out;
  out.resize((records.size() + 1) * kYtdRecordSize);
  std::uint8_t* p = out.data();
  for (const Record& r : records) {
    const YtdRecordBytes b = encode(r, wide);
    std::memcpy(p, b.data(), b.size());
    p += kYtdRecordSize;
  }
  std::memcpy(p, p - kYtdRecordSize, kYtdRecordSize);
  p[0] = kEndMarkerByte;
  p[1] = kEndMarkerByte;
  return out;
}

std::string AccountName(const YtdAccountRecord& a, long record) {
  return "account " + a.account.str() + " (index record " + std::to_string(record) + ")";
}

}  // namespace

YtdAccountRecord CatchAllRecord() {
  YtdAccountRecord r;
  r.account = AccountNumber::From(kCatchAllAccount);
  r.name = FixedText<30>::From(kCatchAllName);
  return r;
}

YtdLineRecord YtdLineFrom(const TransactionEntry& entry, const MbfDouble& amount) {
  YtdLineRecord r;
  r.date = entry.date;
  r.amount = amount;
  r.reference = entry.reference;
  r.description = entry.description;
  r.code = entry.code;
  return r;
}

FixedText<20> NotFoundDescription(const FixedText<20>& description, const AccountNumber& account) {
  std::string s(description.view().substr(0, 14));
  s += '-';
  s += account.view();
  return FixedText<20>::From(s);
}

YtdRecordBytes EncodeYtdAccount(const YtdAccountRecord& a, bool wide) {
  YtdRecordBytes b{};
  a.account.Store(b.data());
  a.name.Store(b.data() + 10);
  a.beginBalance.Store(b.data() + 40);
  a.currentBalance.Store(b.data() + 48);
  PutRecordNumber(b.data() + 56, b.data() + kFirstLineHigh, a.firstLine, wide);
  PutRecordNumber(b.data() + 58, b.data() + kLastLineHigh, a.lastLine, wide);
  return b;
}

YtdAccountRecord DecodeYtdAccount(const std::uint8_t* p, bool wide) {
  YtdAccountRecord a;
  a.account = AccountNumber::FromBytes(p);
  a.name = FixedText<30>::FromBytes(p + 10);
  a.beginBalance = MbfDouble::FromBytes(p + 40);
  a.currentBalance = MbfDouble::FromBytes(p + 48);
  a.firstLine = GetRecordNumber(p + 56, p + kFirstLineHigh, wide);
  a.lastLine = GetRecordNumber(p + 58, p + kLastLineHigh, wide);
  return a;
}

YtdRecordBytes EncodeYtdLine(const YtdLineRecord& l, bool wide) {
  YtdRecordBytes b{};
  PutRecordNumber(b.data(), b.data() + kNextHigh, l.next, wide);
  l.date.Store(b.data() + 2);
  l.amount.Store(b.data() + 8);
  std::memcpy(b.data() + 16, l.reference.data(), 4);
  l.description.Store(b.data() + 20);
  b[40] = l.code;
  return b;
}

YtdLineRecord DecodeYtdLine(const std::uint8_t* p, bool wide) {
  YtdLineRecord l;
  l.next = GetRecordNumber(p, p + kNextHigh, wide);
  l.date = FixedText<6>::FromBytes(p + 2);
  l.amount = MbfDouble::FromBytes(p + 8);
  std::memcpy(l.reference.data(), p + 16, 4);
  l.description = FixedText<20>::FromBytes(p + 20);
  l.code = p[40];
  return l;
}

// ---------------------------------------------------------------------------

long YtdWriter::AddAccount(YtdAccountRecord record) {
  if (static_cast<std::uint8_t>(record.account.bytes[0]) == kEndMarkerByte &&
      static_cast<std::uint8_t>(record.account.bytes[1]) == kEndMarkerByte) {
    throw LedgerFormatError("account number " + record.account.str() +
                            " begins with the end-marker bytes and cannot be stored");
  }
  record.firstLine = 0;
  record.lastLine = 0;
  accounts_.push_back(record);
  return accountCount();
}

AccountSearch YtdWriter::FindAccount(std::string_view account) const {
  return SearchAccounts(1, accountCount(), account,
                        [this](long r) { return accounts_[static_cast<std::size_t>(r - 1)].account.view(); });
}

long YtdWriter::AppendLine(long accountRecord, YtdLineRecord line) {
  YtdAccountRecord& a = account(accountRecord);  // throws std::out_of_range
  if (lineCount() >= kMaxYtdLines) {
    throw LedgerFormatError("the YTD line file is full: it can hold " + std::to_string(kMaxYtdLines) +
                            " lines");
  }
  // A record whose number has the low half FD FD would make the next field
  // pointing at it begin with the end-marker bytes: that number holds a
  // filler record outside every chain instead.
  if (((lineCount() + 1) & 0xFFFF) == kSkippedLowHalf) lines_.push_back(YtdLineRecord{});
  const auto n = static_cast<std::uint32_t>(lineCount() + 1);
  if (a.firstLine == 0) {
    a.firstLine = n;
  } else {
    lines_.at(a.lastLine - 1).next = n;
  }
  line.next = 0;
  lines_.push_back(line);
  a.lastLine = n;
  return n;
}

std::vector<std::uint8_t> YtdWriter::IndexImage() const {
  return Image(accounts_, EncodeYtdAccount, IsWideYtd(lineCount()));
}
std::vector<std::uint8_t> YtdWriter::LineImage() const { return Image(lines_, EncodeYtdLine, IsWideYtd(lineCount())); }

// ---------------------------------------------------------------------------

YtdFiles YtdFiles::FromBytes(std::vector<std::uint8_t> indexFile, std::vector<std::uint8_t> lineFile) {
  YtdFiles f;
  auto checkTail = [&f](const std::vector<std::uint8_t>& bytes, long count, const char* which) {
    const std::size_t rest = bytes.size() % kYtdRecordSize;
    if (rest != 0 && static_cast<std::size_t>(count) == bytes.size() / kYtdRecordSize) {
      f.fileProblems_.push_back({YtdProblemKind::kTruncatedFile, 0, count + 1, 0,
                                 std::string(which) + " record " + std::to_string(count + 1) + ": only " +
                                     std::to_string(rest) + " of 64 bytes, the file ends inside it; not read"});
    }
  };
  // The line count says whether record numbers have high halves, in both files.
  f.lineCount_ = RecordCount(lineFile);
  const bool wide = f.wide();
  const long accounts = RecordCount(indexFile);
  checkTail(indexFile, accounts, "YTD index");
  f.accounts_.reserve(static_cast<std::size_t>(accounts));
  for (long r = 0; r < accounts; ++r) {
    f.accounts_.push_back(DecodeYtdAccount(indexFile.data() + static_cast<std::size_t>(r) * kYtdRecordSize, wide));
  }
  checkTail(lineFile, f.lineCount_, "YTD line");
  f.lineBytes_ = std::move(lineFile);
  return f;
}

YtdFiles YtdFiles::Load(const std::filesystem::path& indexPath, const std::filesystem::path& linePath) {
  std::optional<std::vector<std::uint8_t>> index = ReadWholeFile(indexPath);
  std::optional<std::vector<std::uint8_t>> lines = ReadWholeFile(linePath);
  return FromBytes(index ? std::move(*index) : std::vector<std::uint8_t>{},
                   lines ? std::move(*lines) : std::vector<std::uint8_t>{});
}

YtdLineRecord YtdFiles::Line(long record) const {
  if (record < 1 || record > lineCount_) {
    throw std::out_of_range("YTD line record " + std::to_string(record) + " is outside 1 to " +
                            std::to_string(lineCount_));
  }
  return DecodeYtdLine(lineBytes_.data() + static_cast<std::size_t>(record - 1) * kYtdRecordSize, wide());
}

AccountSearch YtdFiles::FindAccount(std::string_view account) const {
  return SearchAccounts(1, accountCount(), account,
                        [this](long r) { return accounts_[static_cast<std::size_t>(r - 1)].account.view(); });
}

namespace {

// Walks one chain. seen(p) tells whether record p was met before (and marks
// it); its answer picks the problem kind.
enum class Seen { kNew, kThisChain, kOtherChain };

template <class SeenFn>
std::optional<YtdProblem> Walk(const YtdAccountRecord& a, long accountRecord, long lineCount, bool wide,
                               const std::uint8_t* lineBytes, std::vector<std::uint32_t>& records,
                               std::uint32_t* last, SeenFn&& seen) {
  std::uint32_t p = a.firstLine;
  long from = 0;  // the record holding p; 0 for the index record
  *last = 0;
  auto problem = [&](YtdProblemKind kind, const std::string& what) {
    const std::string holder =
        from == 0 ? "its first line" : "line record " + std::to_string(from) + " (next)";
    return YtdProblem{kind, accountRecord, from, static_cast<long>(p),
                      AccountName(a, accountRecord) + ": " + holder + " points to line record " +
                          std::to_string(p) + ", " + what + "; the chain ends there"};
  };
  while (p != 0) {
    if (static_cast<long>(p) > lineCount) {
      return problem(YtdProblemKind::kPointerPastEnd,
                     "past the end of the line file (" + std::to_string(lineCount) + " records)");
    }
    switch (seen(p)) {
      case Seen::kThisChain:
        return problem(YtdProblemKind::kLoop, "already in this chain (a loop)");
      case Seen::kOtherChain:
        return problem(YtdProblemKind::kSharedLine, "which belongs to an earlier account's chain");
      case Seen::kNew:
        break;
    }
    records.push_back(p);
    *last = p;
    from = p;
    const std::uint8_t* record = lineBytes + static_cast<std::size_t>(p - 1) * kYtdRecordSize;
    p = GetRecordNumber(record, record + kNextHigh, wide);
  }
  return std::nullopt;
}

}  // namespace

// Chains are walked in index order, each once: a line record belongs to the
// first chain that reaches it. The walk goes only as far as asked, so a
// ledger printed account by account reads each chain once, just before its
// lines are printed.
void YtdFiles::AnalyseThrough(long accountRecord, std::vector<std::uint32_t>* recordsOfLast) const {
  Analysis& an = analysis_;
  if (an.chains.empty() && !accounts_.empty()) {
    an.chains.resize(accounts_.size());
    an.owner.assign(static_cast<std::size_t>(lineCount_) + 1, 0);
  }
  std::vector<std::uint32_t> scratch;
  for (long r = an.analysed + 1; r <= accountRecord; ++r) {
    const auto me = static_cast<std::uint32_t>(r);
    ChainInfo& info = an.chains[static_cast<std::size_t>(r - 1)];
    std::vector<std::uint32_t>& records = (r == accountRecord && recordsOfLast) ? *recordsOfLast : scratch;
    records.clear();
    std::optional<YtdProblem> p =
        Walk(account(r), r, lineCount_, wide(), lineBytes_.data(), records, &info.last, [&](std::uint32_t n) {
          if (an.owner[n] == me) return Seen::kThisChain;
          if (an.owner[n] != 0) return Seen::kOtherChain;
          an.owner[n] = me;
          return Seen::kNew;
        });
    info.length = static_cast<std::uint32_t>(records.size());
    if (p) {
      info.problem = static_cast<int>(an.problems.size());
      an.problems.push_back(std::move(*p));
    }
    an.analysed = r;
  }
  if (an.analysed == accountCount()) {
    std::vector<std::uint32_t>().swap(an.owner);  // every chain is known now
  }
}

YtdFiles::Chain YtdFiles::WalkChain(long accountRecord) const {
  const YtdAccountRecord& a = account(accountRecord);  // throws std::out_of_range
  Chain c;
  if (accountRecord > analysis_.analysed) {
    AnalyseThrough(accountRecord, &c.records);
  } else {
    // Walked before: as far as it went then.
    const ChainInfo& info = analysis_.chains[static_cast<std::size_t>(accountRecord - 1)];
    c.records.reserve(info.length);
    std::uint32_t p = a.firstLine;
    for (std::uint32_t k = 0; k < info.length; ++k) {
      c.records.push_back(p);
      const std::uint8_t* record = lineBytes_.data() + static_cast<std::size_t>(p - 1) * kYtdRecordSize;
      p = GetRecordNumber(record, record + kNextHigh, wide());
    }
  }
  const ChainInfo& info = analysis_.chains[static_cast<std::size_t>(accountRecord - 1)];
  if (info.problem >= 0) c.problem = analysis_.problems[static_cast<std::size_t>(info.problem)];
  return c;
}

std::vector<YtdProblem> YtdFiles::CheckChains() const {
  std::vector<YtdProblem> out = fileProblems_;
  AnalyseThrough(accountCount(), nullptr);
  const Analysis& an = analysis_;
  for (long r = 1; r <= accountCount(); ++r) {
    const ChainInfo& info = an.chains[static_cast<std::size_t>(r - 1)];
    const YtdAccountRecord& a = account(r);
    if (info.problem >= 0) {
      out.push_back(an.problems[static_cast<std::size_t>(info.problem)]);
    } else if (a.lastLine != info.last) {
      out.push_back({YtdProblemKind::kLastLineMismatch, r, 0, static_cast<long>(a.lastLine),
                     AccountName(a, r) + ": last line " + std::to_string(a.lastLine) +
                         " but the chain ends at line record " + std::to_string(info.last)});
    }
  }
  return out;
}

std::vector<YtdProblem> YtdFiles::CutChains() const {
  std::vector<YtdProblem> out = fileProblems_;
  AnalyseThrough(accountCount(), nullptr);
  const Analysis& an = analysis_;
  out.insert(out.end(), an.problems.begin(), an.problems.end());
  return out;
}

}  // namespace kp
