#include "ledger/ytd.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/errors.h"
#include "core/record_file.h"
#include "ledger/ytd_detail.h"

namespace kp {

namespace {

using ytd_detail::kNextHigh;
using ytd_detail::PutRecordNumber;

// Line records kept in memory while streaming (4 MB): most links of a chain
// land inside it, the rest are stored into the sink.
constexpr std::size_t kWindowRecords = 65536;
// Links kept aside before they are stored (8 MB).
constexpr std::size_t kMaxLinksAside = 1 << 20;
// Records read, linked and written back at a time.
constexpr std::size_t kLinkStretch = 16384;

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
  return SearchAccounts(1, accountCount(), account, [this](long r) {
    return accounts_[static_cast<std::size_t>(r - 1)].account.view();
  });
}

YtdLineRecord YtdWriter::line(long record) const {
  if (record < base_ || record > lineCount_) {
    throw std::out_of_range("YTD line record " + std::to_string(record) + " is not in memory");
  }
  return DecodeYtdLine(lines_.data() + static_cast<std::size_t>(record - base_) * kYtdRecordSize,
                       true);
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
    throw LedgerFormatError("the YTD line file is full: it can hold " +
                            std::to_string(kMaxYtdLines) + " lines");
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
  std::sort(links_.begin(), links_.end(),
            [](const Link& x, const Link& y) { return x.record < y.record; });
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
      std::uint8_t* r =
          stretch.data() + static_cast<std::size_t>(links_[k].record - first) * kYtdRecordSize;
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

}  // namespace kp
