#include "ledger/ytd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/errors.h"
#include "core/file_layer.h"
#include "core/mbf.h"
#include "core/record_file.h"
#include "ledger/gl2_file_bytes.h"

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
// marker(r): whether record r begins with the end-marker bytes.
template <class Marker>
long RecordCountOf(long count, Marker&& marker) {
  for (long r = std::max(1L, count - 128 / kYtdRecordSize); r <= count; ++r) {
    if (marker(r)) return r - 1;
  }
  return count;
}

long RecordCount(std::span<const std::uint8_t> file) {
  return RecordCountOf(static_cast<long>(file.size() / kYtdRecordSize), [&](long r) {
    return BeginsWithEndMarker(file.data() + static_cast<std::size_t>(r - 1) * kYtdRecordSize);
  });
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

namespace {
// Line records kept in memory while streaming (4 MB): most links of a chain
// land inside it, the rest are stored into the sink.
constexpr std::size_t kWindowRecords = 65536;
// Links kept aside before they are stored (8 MB).
constexpr std::size_t kMaxLinksAside = 1 << 20;
// Records read, linked and written back at a time.
constexpr std::size_t kLinkStretch = 16384;
}  // namespace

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

YtdLineRecord YtdWriter::line(long record) const {
  if (record < base_ || record > lineCount_) {
    throw std::out_of_range("YTD line record " + std::to_string(record) + " is not in memory");
  }
  return DecodeYtdLine(lines_.data() + static_cast<std::size_t>(record - base_) * kYtdRecordSize, true);
}

void YtdWriter::Flush() {
  if (sink_ == nullptr || lines_.empty()) return;
  sink_->Append(lines_);
  base_ += static_cast<long>(lines_.size() / kYtdRecordSize);
  lines_.clear();
}

long YtdWriter::AppendLine(long accountRecord, YtdLineRecord line) {
  YtdAccountRecord& a = account(accountRecord);  // throws std::out_of_range
  if (lineCount() >= kMaxYtdLines) {
    throw LedgerFormatError("the YTD line file is full: it can hold " + std::to_string(kMaxYtdLines) +
                            " lines");
  }
  auto push = [this](const YtdRecordBytes& b) {
    if (sink_ != nullptr && lines_.size() >= kWindowRecords * kYtdRecordSize) Flush();
    if (lines_.capacity() == 0 && sink_ != nullptr) lines_.reserve(kWindowRecords * kYtdRecordSize);
    lines_.insert(lines_.end(), b.begin(), b.end());
    ++lineCount_;
  };
  // A record whose number has the low half FD FD would make the next field
  // pointing at it begin with the end-marker bytes: that number holds a
  // filler record outside every chain instead.
  if (((lineCount() + 1) & 0xFFFF) == kSkippedLowHalf) push(EncodeYtdLine(YtdLineRecord{}, true));
  const auto n = static_cast<std::uint32_t>(lineCount() + 1);
  if (a.firstLine == 0) {
    a.firstLine = n;
  } else {
    // The link into the previous last line: in the window, or already written.
    std::uint8_t link[kYtdRecordSize] = {};
    PutRecordNumber(link, link + kNextHigh, n, true);
    const long last = static_cast<long>(a.lastLine);
    if (last >= base_) {
      std::uint8_t* r = lines_.data() + static_cast<std::size_t>(last - base_) * kYtdRecordSize;
      r[0] = link[0];
      r[1] = link[1];
      r[kNextHigh] = link[kNextHigh];
      r[kNextHigh + 1] = link[kNextHigh + 1];
    } else {
      links_.push_back({a.lastLine, n});
      if (links_.size() >= kMaxLinksAside) StoreLinks();
    }
  }
  line.next = 0;
  push(EncodeYtdLine(line, true));
  a.lastLine = n;
  return n;
}

void YtdWriter::StoreLinks() {
  std::sort(links_.begin(), links_.end(), [](const Link& x, const Link& y) { return x.record < y.record; });
  std::vector<std::uint8_t> stretch;
  for (std::size_t i = 0; i < links_.size();) {
    // The records from this link's up to the last link within kLinkStretch.
    const std::uint32_t first = links_[i].record;
    std::size_t j = i;
    while (j < links_.size() && links_[j].record < first + kLinkStretch) ++j;
    const std::uint32_t last = links_[j - 1].record;
    stretch.resize(static_cast<std::size_t>(last - first + 1) * kYtdRecordSize);
    const std::uint64_t at = static_cast<std::uint64_t>(first - 1) * kYtdRecordSize;
    sink_->ReadAt(stretch, at);
    for (std::size_t k = i; k < j; ++k) {
      std::uint8_t* r = stretch.data() + static_cast<std::size_t>(links_[k].record - first) * kYtdRecordSize;
      PutRecordNumber(r, r + kNextHigh, links_[k].next, true);
    }
    sink_->WriteAt(stretch, at);
    i = j;
  }
  links_.clear();
}

void YtdWriter::FinishLines() {
  if (sink_ == nullptr) return;
  if (lineCount_ > 0) {
    // The end marker repeats the last record, which the window holds.
    YtdRecordBytes marker;
    std::memcpy(marker.data(), lines_.data() + lines_.size() - kYtdRecordSize, kYtdRecordSize);
    marker[0] = kEndMarkerByte;
    marker[1] = kEndMarkerByte;
    lines_.insert(lines_.end(), marker.begin(), marker.end());
  }
  if (!lines_.empty()) sink_->Append(lines_);
  lines_.clear();
  lines_.shrink_to_fit();
  StoreLinks();
  links_.shrink_to_fit();
}

std::vector<std::uint8_t> YtdWriter::IndexImage() const {
  return Image(accounts_, EncodeYtdAccount, IsWideYtd(lineCount()));
}

std::vector<std::uint8_t> YtdWriter::LineImage() const {
  if (sink_ != nullptr) throw std::logic_error("the YTD line file was streamed");
  std::vector<std::uint8_t> out;
  if (lines_.empty()) return out;
  out.reserve(lines_.size() + kYtdRecordSize);
  out = lines_;
  out.insert(out.end(), lines_.end() - kYtdRecordSize, lines_.end());
  out[out.size() - kYtdRecordSize] = kEndMarkerByte;
  out[out.size() - kYtdRecordSize + 1] = kEndMarkerByte;
  return out;
}

// ---------------------------------------------------------------------------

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

namespace {

void CheckTail(std::vector<YtdProblem>& problems, std::uint64_t size, long count, const char* which) {
  const std::uint64_t rest = size % kYtdRecordSize;
  if (rest != 0 && static_cast<std::uint64_t>(count) == size / kYtdRecordSize) {
    problems.push_back({YtdProblemKind::kTruncatedFile, 0, count + 1, 0,
                        std::string(which) + " record " + std::to_string(count + 1) + ": only " +
                            std::to_string(rest) + " of 64 bytes, the file ends inside it; not read"});
  }
}

}  // namespace

void YtdFiles::SetIndex(const std::vector<std::uint8_t>& indexFile) {
  // The line count says whether record numbers have high halves, in both files.
  const long accounts = RecordCount(indexFile);
  std::vector<YtdProblem> problems;
  CheckTail(problems, indexFile.size(), accounts, "YTD index");
  fileProblems_.insert(fileProblems_.begin(), problems.begin(), problems.end());
  accounts_.reserve(static_cast<std::size_t>(accounts));
  for (long r = 0; r < accounts; ++r) {
    accounts_.push_back(DecodeYtdAccount(indexFile.data() + static_cast<std::size_t>(r) * kYtdRecordSize, wide()));
  }
}

YtdFiles YtdFiles::FromBytes(std::vector<std::uint8_t> indexFile, std::vector<std::uint8_t> lineFile) {
  YtdFiles f;
  f.lineCount_ = RecordCount(lineFile);
  CheckTail(f.fileProblems_, lineFile.size(), f.lineCount_, "YTD line");
  f.SetIndex(indexFile);
  f.lineBytes_ = std::move(lineFile);
  return f;
}

YtdFiles YtdFiles::Load(const std::filesystem::path& indexPath, const std::filesystem::path& linePath) {
  std::optional<std::vector<std::uint8_t>> index = ReadFileBytes(indexPath);
  YtdFiles f;
  auto file = std::make_shared<OpenFile>();
  if (!file->file.Open(linePath, OpenMode::kRead) && !file->file.missing()) {
    throw RunError(kErrDeviceIo, linePath.filename().string(), "cannot open " + linePath.string());
  }
  if (file->file.is_open()) {
    const long long length = file->file.Size();
    if (length < 0) throw RunError(kErrDeviceIo, linePath.filename().string(), "cannot read " + linePath.string());
    const auto size = static_cast<std::uint64_t>(length);
    const long whole = static_cast<long>(size / kYtdRecordSize);
    // The end marker is among the last records.
    const long from = std::max(1L, whole - 128 / kYtdRecordSize);
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(whole - from + 1) * kYtdRecordSize);
    if (whole > 0) tail.resize(file->Read(tail.data(), tail.size(), static_cast<std::uint64_t>(from - 1) * kYtdRecordSize));
    f.lineCount_ = RecordCountOf(whole, [&](long r) {
      const auto at = static_cast<std::size_t>(r - from) * kYtdRecordSize;
      return at + kYtdRecordSize <= tail.size() && BeginsWithEndMarker(tail.data() + at);
    });
    CheckTail(f.fileProblems_, size, f.lineCount_, "YTD line");
    f.lineFile_ = std::move(file);
  }
  f.SetIndex(index ? *index : std::vector<std::uint8_t>{});
  return f;
}

void YtdFiles::ReadLine(std::uint32_t record, std::uint8_t* out) const {
  const std::size_t at = static_cast<std::size_t>(record - 1) * kYtdRecordSize;
  if (!lineFile_) {
    std::memcpy(out, lineBytes_.data() + at, kYtdRecordSize);
  } else if (lineFile_->Read(out, kYtdRecordSize, at) != kYtdRecordSize) {
    throw RunError(kErrDeviceIo, lineFile_->path().filename().string(),
                   lineFile_->path().string() + " became shorter while it was read");
  }
}

long YtdFiles::ReadLines(long first, long count, std::uint8_t* out) const {
  count = std::min(count, lineCount_ - first + 1);
  if (count <= 0) return 0;
  const std::size_t at = static_cast<std::size_t>(first - 1) * kYtdRecordSize;
  const std::size_t length = static_cast<std::size_t>(count) * kYtdRecordSize;
  if (!lineFile_) {
    std::memcpy(out, lineBytes_.data() + at, length);
  } else if (lineFile_->Read(out, length, at) != length) {
    throw RunError(kErrDeviceIo, lineFile_->path().filename().string(),
                   lineFile_->path().string() + " became shorter while it was read");
  }
  return count;
}

YtdLineRecord YtdFiles::Line(long record) const {
  if (record < 1 || record > lineCount_) {
    throw std::out_of_range("YTD line record " + std::to_string(record) + " is outside 1 to " +
                            std::to_string(lineCount_));
  }
  std::uint8_t bytes[kYtdRecordSize];
  ReadLine(static_cast<std::uint32_t>(record), bytes);
  return DecodeYtdLine(bytes, wide());
}

AccountSearch YtdFiles::FindAccount(std::string_view account) const {
  return SearchAccounts(1, accountCount(), account,
                        [this](long r) { return accounts_[static_cast<std::size_t>(r - 1)].account.view(); });
}

namespace {

// Walks one chain. seen(p) tells whether record p was met before (and marks
// it); its answer picks the problem kind.
enum class Seen { kNew, kThisChain, kOtherChain };

template <class NextFn, class SeenFn>
std::optional<YtdProblem> Walk(const YtdAccountRecord& a, long accountRecord, long lineCount, NextFn&& nextOf,
                               std::uint32_t* length, std::uint32_t* last, SeenFn&& seen) {
  std::uint32_t p = a.firstLine;
  long from = 0;  // the record holding p; 0 for the index record
  *last = 0;
  *length = 0;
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
    ++*length;
    *last = p;
    from = p;
    p = nextOf(p);
  }
  return std::nullopt;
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
constexpr long kWindowRead = 16384;

}  // namespace

std::optional<YtdFiles::Analysis> YtdFiles::AnalyseInFileOrder() const {
  Analysis an;
  an.chains.resize(accounts_.size());
  PendingLinks pending(accounts_.size());
  for (long r = 1; r <= accountCount(); ++r) {
    const std::uint32_t first = account(r).firstLine;
    if (first == 0) continue;
    if (static_cast<long>(first) > lineCount_ || !pending.Add(first, static_cast<std::uint32_t>(r))) {
      return std::nullopt;
    }
  }
  std::vector<std::uint8_t> window(static_cast<std::size_t>(kWindowRead) * kYtdRecordSize);
  const bool isWide = wide();
  for (long first = 1; first <= lineCount_ && !pending.empty(); first += kWindowRead) {
    const long count = ReadLines(first, kWindowRead, window.data());
    for (long k = 0; k < count; ++k) {
      const auto n = static_cast<std::uint32_t>(first + k);
      const std::uint32_t owner = pending.Take(n);
      if (owner == 0) continue;
      ChainInfo& info = an.chains[owner - 1];
      ++info.length;
      info.last = n;
      const std::uint8_t* record = window.data() + static_cast<std::size_t>(k) * kYtdRecordSize;
      const std::uint32_t next = GetRecordNumber(record, record + kNextHigh, isWide);
      if (next == 0) continue;
      // Backwards, past the end or into another chain: the general walk.
      if (next <= n || static_cast<long>(next) > lineCount_ || !pending.Add(next, owner)) return std::nullopt;
    }
  }
  an.inFileOrder = true;
  return an;
}

const YtdFiles::Analysis& YtdFiles::Analyse() const {
  if (analysis_) return *analysis_;
  if (std::optional<Analysis> inOrder = AnalyseInFileOrder()) {
    analysis_ = std::move(inOrder);
    return *analysis_;
  }
  Analysis an;
  an.chains.resize(accounts_.size());
  // Each line record belongs to the first chain that reaches it.
  std::vector<std::uint32_t> owner(static_cast<std::size_t>(lineCount_) + 1, 0);
  const auto nextOf = [this](std::uint32_t p) { return Line(p).next; };
  for (long r = 1; r <= accountCount(); ++r) {
    const auto me = static_cast<std::uint32_t>(r);
    ChainInfo& info = an.chains[static_cast<std::size_t>(r - 1)];
    std::optional<YtdProblem> p =
        Walk(account(r), r, lineCount_, nextOf, &info.length, &info.last, [&](std::uint32_t n) {
          if (owner[n] == me) return Seen::kThisChain;
          if (owner[n] != 0) return Seen::kOtherChain;
          owner[n] = me;
          return Seen::kNew;
        });
    if (p) {
      info.problem = static_cast<int>(an.problems.size());
      an.problems.push_back(std::move(*p));
    }
  }
  analysis_ = std::move(an);
  return *analysis_;
}

const YtdFiles::ChainInfo& YtdFiles::ChainOf(long accountRecord) const {
  account(accountRecord);  // throws std::out_of_range
  return Analyse().chains[static_cast<std::size_t>(accountRecord - 1)];
}

const YtdProblem* YtdFiles::CutOf(long accountRecord) const {
  const ChainInfo& info = ChainOf(accountRecord);
  return info.problem >= 0 ? &analysis_->problems[static_cast<std::size_t>(info.problem)] : nullptr;
}

YtdFiles::Chain YtdFiles::WalkChain(long accountRecord) const {
  const ChainInfo& info = ChainOf(accountRecord);
  Chain c;
  c.records.reserve(info.length);
  std::uint32_t p = account(accountRecord).firstLine;
  for (std::uint32_t i = 0; i < info.length; ++i) {
    c.records.push_back(p);
    p = Line(p).next;
  }
  if (info.problem >= 0) c.problem = analysis_->problems[static_cast<std::size_t>(info.problem)];
  return c;
}

void YtdFiles::ForEachLine(long accountRecord, const std::function<void(const YtdLineRecord&)>& line) const {
  const ChainInfo& info = ChainOf(accountRecord);
  if (SortedLines(accountRecord, line)) return;
  std::uint32_t p = account(accountRecord).firstLine;
  std::uint8_t record[kYtdRecordSize];
  for (std::uint32_t i = 0; i < info.length; ++i) {
    ReadLine(p, record);
    const YtdLineRecord l = DecodeYtdLine(record, wide());
    line(l);
    p = l.next;
  }
}

// ---------------------------------------------------------------------------
// The lines sorted by account: groups of consecutive accounts of at most
// kGroupRecords lines (or one account of more), each group's lines copied
// in file order into its own stretch of a temporary file, with the owning
// account in bytes 44-47 (which no reader looks at). A group is then read
// whole and sorted by account, stably, so each account's lines stay in
// chain order; a group of one account is read a window at a time.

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
  std::vector<std::uint8_t> lines;     // the loaded group's lines, in file order
  std::vector<std::uint32_t> begin;    // per account of the group: its first in `order`
  std::vector<std::uint32_t> order;    // the loaded lines by account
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
    if (sorted->firstAccount.empty() || (a > sorted->firstAccount.back() && inGroup + length > kGroupRecords)) {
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
      sorted->Write(buffers.data() + g * kBufferedRecords * kYtdRecordSize, filled[g] * std::size_t{kYtdRecordSize},
                    written[g] * kYtdRecordSize);
      written[g] += filled[g];
      filled[g] = 0;
    };
    PendingLinks pending(accounts_.size());
    for (long r = 1; r <= accountCount(); ++r) {
      if (account(r).firstLine != 0) pending.Add(account(r).firstLine, static_cast<std::uint32_t>(r));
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
        std::memcpy(buffers.data() + (g * kBufferedRecords + filled[g]) * kYtdRecordSize, record, kYtdRecordSize);
        if (++filled[g] == kBufferedRecords) flush(g);
      }
    }
    for (std::size_t g = 0; g < groups; ++g) flush(g);
  } catch (const std::runtime_error&) {
    return;  // no room for the temporary: the chains' own walk
  }
  sorted_ = std::move(sorted);
}

bool YtdFiles::SortedLines(long accountRecord, const std::function<void(const YtdLineRecord&)>& line) const {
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
    std::vector<std::uint8_t> window(static_cast<std::size_t>(std::min<std::uint64_t>(count, kWindowRead)) *
                                     kYtdRecordSize);
    for (std::uint64_t done = 0; done < count;) {
      const std::uint64_t n = std::min<std::uint64_t>(count - done, kWindowRead);
      s.Read(window.data(), n * kYtdRecordSize, (from + done) * kYtdRecordSize);
      for (std::uint64_t k = 0; k < n; ++k) line(DecodeYtdLine(window.data() + k * kYtdRecordSize, wide()));
      done += n;
    }
    return true;
  }
  if (s.loaded != g) {
    s.lines.resize(count * kYtdRecordSize);
    s.Read(s.lines.data(), s.lines.size(), from * kYtdRecordSize);
    const std::uint32_t accounts = s.firstAccount[static_cast<std::size_t>(g) + 1] - firstAccount;
    s.begin.assign(accounts + 1, 0);
    for (std::uint32_t k = 0; k < accounts; ++k) s.begin[k + 1] = s.begin[k] + ChainOf(firstAccount + k + 1).length;
    std::vector<std::uint32_t> at(s.begin.begin(), s.begin.end() - 1);
    s.order.resize(count);
    for (std::uint32_t k = 0; k < count; ++k) {
      std::uint32_t owner = 0;
      std::memcpy(&owner, s.lines.data() + static_cast<std::size_t>(k) * kYtdRecordSize + kOwnerAt, sizeof owner);
      s.order[at[owner - 1 - firstAccount]++] = k;
    }
    s.loaded = g;
  }
  const std::uint32_t k0 = s.begin[a - firstAccount];
  const std::uint32_t k1 = s.begin[a - firstAccount + 1];
  for (std::uint32_t k = k0; k < k1; ++k) {
    line(DecodeYtdLine(s.lines.data() + static_cast<std::size_t>(s.order[k]) * kYtdRecordSize, wide()));
  }
  return true;
}

std::vector<YtdProblem> YtdFiles::CheckChains() const {
  std::vector<YtdProblem> out = fileProblems_;
  const Analysis& an = Analyse();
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
  const Analysis& an = Analyse();
  out.insert(out.end(), an.problems.begin(), an.problems.end());
  return out;
}

}  // namespace kp
