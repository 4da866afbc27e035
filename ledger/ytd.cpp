/*
 * Turns a pair of YTD index and line files into account chains that can be followed to an end even
 * when their stored pointers are damaged. The line records are counted first, because that count
 * decides the layout in which the index and the lines are decoded. The first question about a
 * chain analyses all chains at once, as a single pass in file order if possible and otherwise by
 * chasing pointers, and the result is cached in the object. Later readers follow a chain for the
 * length found there, not until a zero pointer, so they stop before a bad link.
 */
#include "ledger/ytd.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/errors.h"
#include "core/file_layer.h"
#include "core/record_file.h"
#include "ledger/gl2_file_bytes.h"
#include "ledger/ytd_detail.h"

namespace kp {

namespace {

using ytd_detail::BeginsWithEndMarker;
using ytd_detail::GetRecordNumber;
using ytd_detail::kNextHigh;
using ytd_detail::kWindowRead;
using ytd_detail::PendingLinks;
using ytd_detail::RecordCountOf;

// The marker record itself is not counted: five whole records with the marker at the fifth give 4.
// Bytes after the last whole record drop out in the division, and an empty file gives 0.
long RecordCount(std::span<const std::uint8_t> file) {
  return RecordCountOf(static_cast<long>(file.size() / kYtdRecordSize), [&](long r) {
    return BeginsWithEndMarker(file.data() + static_cast<std::size_t>(r - 1) * kYtdRecordSize);
  });
}

std::string AccountName(const YtdAccountRecord& a, long record) {
  return "account " + a.account.str() + " (index record " + std::to_string(record) + ")";
}

// `count` must be what the record count gave for the same `size`, since the comparison of the two
// tells whether an end marker was found.
void CheckTail(std::vector<YtdProblem>& problems, std::uint64_t size, long count,
               const char* which) {
  const std::uint64_t rest = size % kYtdRecordSize;
  // A count below the number of whole records means an end marker cut it, and leftover bytes
  // behind a marker are no loss. Without one, 200 bytes hold 3 records and 8 bytes over, reported
  // as record 4.
  if (rest != 0 && static_cast<std::uint64_t>(count) == size / kYtdRecordSize) {
    problems.push_back({YtdProblemKind::kTruncatedFile, 0, count + 1, 0,
                        std::string(which) + " record " + std::to_string(count + 1) + ": only " +
                            std::to_string(rest) +
                            " of 64 bytes, the file ends inside it; not read"});
  }
}

}  // namespace

// lineCount_ must be set before this runs: wide() depends on it, and a wrong answer would drop or
// invent the high halves of the first and last line numbers.
void YtdFiles::SetIndex(const std::vector<std::uint8_t>& indexFile) {
  // The line count says whether record numbers have high halves, in both files.
  const long accounts = RecordCount(indexFile);
  std::vector<YtdProblem> problems;
  CheckTail(problems, indexFile.size(), accounts, "YTD index");
  // The line file was checked earlier, so inserting at the front lists the index file's problem
  // before the line file's.
  fileProblems_.insert(fileProblems_.begin(), problems.begin(), problems.end());
  accounts_.reserve(static_cast<std::size_t>(accounts));
  for (long r = 0; r < accounts; ++r) {
    accounts_.push_back(
        DecodeYtdAccount(indexFile.data() + static_cast<std::size_t>(r) * kYtdRecordSize, wide()));
  }
}

YtdFiles YtdFiles::FromBytes(const std::vector<std::uint8_t>& indexFile,
                             std::vector<std::uint8_t> lineFile) {
  YtdFiles f;
  // Counting and the tail check both read lineFile, so they come before it is moved into
  // lineBytes_.
  f.lineCount_ = RecordCount(lineFile);
  CheckTail(f.fileProblems_, lineFile.size(), f.lineCount_, "YTD line");
  f.SetIndex(indexFile);
  f.lineBytes_ = std::move(lineFile);
  return f;
}

YtdFiles YtdFiles::Load(const std::filesystem::path& indexPath,
                        const std::filesystem::path& linePath) {
  std::optional<std::vector<std::uint8_t>> index = ReadFileBytes(indexPath);
  YtdFiles f;
  auto file = std::make_shared<OpenFile>();
  // A missing line file is no error: lineFile_ stays null and lineCount_ 0, so the reader acts as
  // if built from an empty buffer.
  if (!file->file.Open(linePath, OpenMode::kRead) && !file->file.missing()) {
    throw RunError(kErrDeviceIo, linePath.filename().string(), "cannot open " + linePath.string());
  }
  if (file->file.is_open()) {
    const long long length = file->file.Size();
    if (length < 0)
      throw RunError(kErrDeviceIo, linePath.filename().string(),
                     "cannot read " + linePath.string());
    const auto size = static_cast<std::uint64_t>(length);
    const long whole = static_cast<long>(size / kYtdRecordSize);
    // The end marker is among the last records.
    const long from = std::max(1L, whole - 128 / kYtdRecordSize);
    // Holds just the records the marker scan looks at. With 10 whole records, `from` is 8 and 192
    // bytes are read at offset 448; with none, the buffer is empty and nothing is read.
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(whole - from + 1) * kYtdRecordSize);
    if (whole > 0)
      tail.resize(file->Read(tail.data(), tail.size(),
                             static_cast<std::uint64_t>(from - 1) * kYtdRecordSize));
    f.lineCount_ = RecordCountOf(whole, [&](long r) {
      const auto at = static_cast<std::size_t>(r - from) * kYtdRecordSize;
      // After a short read the buffer has shrunk, and a record not wholly in it counts as having
      // no marker.
      return at + kYtdRecordSize <= tail.size() && BeginsWithEndMarker(tail.data() + at);
    });
    CheckTail(f.fileProblems_, size, f.lineCount_, "YTD line");
    f.lineFile_ = std::move(file);
  }
  f.SetIndex(index ? *index : std::vector<std::uint8_t>{});
  return f;
}

// Does no range check; `record` must be 1 to lineCount_. A record of 0 would wrap around in the
// subtraction.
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
  // Clamps to the records that exist: with 20000 lines, a request for 16384 from record 16385
  // gives 3616. A start past the end gives 0 and leaves `out` untouched.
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

// The binary search relies on the index being in ascending account order. It works in record
// numbers from 1, hence the shift to the vector's position.
AccountSearch YtdFiles::FindAccount(std::string_view account) const {
  return SearchAccounts(1, accountCount(), account, [this](long r) {
    return accounts_[static_cast<std::size_t>(r - 1)].account.view();
  });
}

namespace {

// Walks one chain. seen(p) tells whether record p was met before (and marks
// it); its answer picks the problem kind.
enum class Seen { kNew, kThisChain, kOtherChain };

// Leaves in *length and *last just the records accepted before any cut. For 5 -> 9 -> 5 that is
// length 2 and last 9, with a loop problem naming record 9 as holder and 5 as pointer. Since
// `seen` marks what it accepts, a repeated record ends the walk.
template <class NextFn, class SeenFn>
std::optional<YtdProblem> Walk(const YtdAccountRecord& a, long accountRecord, long lineCount,
                               NextFn&& nextOf, std::uint32_t* length, std::uint32_t* last,
                               SeenFn&& seen) {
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
    // Tested before seen(p), because the caller's `seen` uses the record number as an array index.
    if (static_cast<long>(p) > lineCount) {
      return problem(YtdProblemKind::kPointerPastEnd,
                     "past the end of the line file (" + std::to_string(lineCount) + " records)");
    }
    switch (seen(p)) {
      case Seen::kThisChain:
        return problem(YtdProblemKind::kLoop, "already in this chain (a loop)");
      case Seen::kOtherChain:
        return problem(YtdProblemKind::kSharedLine, "which belongs to an earlier account's chain");
      case Seen::kNew: break;
    }
    ++*length;
    *last = p;
    from = p;
    p = nextOf(p);
  }
  return std::nullopt;
}

}  // namespace

// Each chain has at most one awaited record in `pending`, which moves forward as the file is read.
// Two chains sharing a record must both await it before it is reached, so the second Add fails and
// exposes the meeting. Any irregularity gives up the whole attempt, leaving the general walk to
// describe it.
std::optional<YtdFiles::Analysis> YtdFiles::AnalyseInFileOrder() const {
  Analysis an;
  an.chains.resize(accounts_.size());
  PendingLinks pending(accounts_.size());
  for (long r = 1; r <= accountCount(); ++r) {
    const std::uint32_t first = account(r).firstLine;
    if (first == 0) continue;
    if (static_cast<long>(first) > lineCount_ ||
        !pending.Add(first, static_cast<std::uint32_t>(r))) {
      return std::nullopt;
    }
  }
  std::vector<std::uint8_t> window(static_cast<std::size_t>(kWindowRead) * kYtdRecordSize);
  const bool isWide = wide();
  // Once nothing is awaited, the remaining records belong to no chain and need not be read.
  for (long first = 1; first <= lineCount_ && !pending.empty(); first += kWindowRead) {
    const long count = ReadLines(first, kWindowRead, window.data());
    for (long k = 0; k < count; ++k) {
      const auto n = static_cast<std::uint32_t>(first + k);
      const std::uint32_t owner = pending.Take(n);
      // Owners are index record numbers from 1, so 0 is free to mean that no chain leads here, as
      // with filler records.
      if (owner == 0) continue;
      ChainInfo& info = an.chains[owner - 1];
      ++info.length;
      info.last = n;
      const std::uint8_t* record = window.data() + static_cast<std::size_t>(k) * kYtdRecordSize;
      // Takes only the next field from the raw bytes, sparing a full decode of each record.
      const std::uint32_t next = GetRecordNumber(record, record + kNextHigh, isWide);
      if (next == 0) continue;
      // Backwards, past the end or into another chain: the general walk.
      if (next <= n || static_cast<long>(next) > lineCount_ || !pending.Add(next, owner))
        return std::nullopt;
    }
  }
  an.inFileOrder = true;
  return an;
}

// The returned reference, and pointers into its problems, refer to the cached analysis_, which is
// filled once and not recomputed.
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
  // Reads one record per step wherever the chain leads, so this path may jump about in the line
  // file, unlike the windowed pass.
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
      // The size before the push is the position the new problem will get. An untouched
      // info.problem stays -1, meaning the chain was not cut.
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
  // analysis_ can be dereferenced here because ChainOf has just run Analyse.
  return info.problem >= 0 ? &analysis_->problems[static_cast<std::size_t>(info.problem)] : nullptr;
}

YtdFiles::Chain YtdFiles::WalkChain(long accountRecord) const {
  const ChainInfo& info = ChainOf(accountRecord);
  Chain c;
  c.records.reserve(info.length);
  std::uint32_t p = account(accountRecord).firstLine;
  // Counting to info.length is what keeps a cut chain finite: for 5 -> 9 -> 5 it gives 5 and 9,
  // and the pointer back to 5 is read but not followed.
  for (std::uint32_t i = 0; i < info.length; ++i) {
    c.records.push_back(p);
    p = Line(p).next;
  }
  if (info.problem >= 0) c.problem = analysis_->problems[static_cast<std::size_t>(info.problem)];
  return c;
}

void YtdFiles::ForEachLine(long accountRecord,
                           const std::function<void(const YtdLineRecord&)>& line) const {
  // Comes first so that a bad account number throws whichever way the lines are then read.
  const ChainInfo& info = ChainOf(accountRecord);
  // A true result means the lines have been delivered, and walking the chain as well would give
  // them twice.
  if (SortedLines(accountRecord, line)) return;
  std::uint32_t p = account(accountRecord).firstLine;
  std::uint8_t record[kYtdRecordSize];
  for (std::uint32_t i = 0; i < info.length; ++i) {
    ReadLine(p, record);
    const YtdLineRecord l = DecodeYtdLine(record, wide());
    // The record passed is a local of this loop, so the callback must copy what it wants to keep.
    line(l);
    p = l.next;
  }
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

// Last-line mismatches are left out because the chain is followed from its first line and loses
// nothing by them. The analysis visits accounts in index order, so its problems need no sorting.
std::vector<YtdProblem> YtdFiles::CutChains() const {
  std::vector<YtdProblem> out = fileProblems_;
  const Analysis& an = Analyse();
  out.insert(out.end(), an.problems.begin(), an.problems.end());
  return out;
}

}  // namespace kp
