/*
 * Turns YTD accounts and lines into the fixed-size byte records of the index and line files, and
 * back. Each encoder has a decoder reading the same offsets, and the two must change together.
 * Record numbers go through one pair of helpers that splits them into 16-bit halves, the high half
 * being used only in the wide format. An account points to its first and last line, and each line
 * to the next, with 0 ending the chain.
 */
#include "ledger/ytd.h"

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/mbf.h"
#include "core/record_file.h"
#include "ledger/ytd_detail.h"

namespace kp {

namespace ytd_detail {

// Going through uint16_t stops sign extension: 40000 comes out of GetInt16 as -25536 and is turned
// back into 40000.
std::uint32_t GetRecordNumber(const std::uint8_t* low, const std::uint8_t* high, bool wide) {
  const auto lo = static_cast<std::uint16_t>(GetInt16(low));
  if (!wide) return lo;
  const auto hi = static_cast<std::uint16_t>(GetInt16(high));
  return (static_cast<std::uint32_t>(hi) << 16) | lo;
}

// The range is checked before a byte is written. In wide form 70000 is stored as low half 4464 and
// high half 1; in narrow form the high bytes are left untouched.
void PutRecordNumber(std::uint8_t* low, std::uint8_t* high, std::uint32_t n, bool wide) {
  const long most = wide ? kMaxYtdLines : kMaxNarrowYtdLines;
  if (n > static_cast<std::uint32_t>(most)) {
    throw LedgerFormatError("line record number " + std::to_string(n) + " is beyond the " +
                            std::to_string(most) + " records the YTD line file can hold");
  }
  PutInt16(low, static_cast<std::int16_t>(static_cast<std::uint16_t>(n & 0xFFFF)));
  if (wide) PutInt16(high, static_cast<std::int16_t>(static_cast<std::uint16_t>(n >> 16)));
}

}  // namespace ytd_detail

using ytd_detail::GetRecordNumber;
using ytd_detail::kFirstLineHigh;
using ytd_detail::kLastLineHigh;
using ytd_detail::kNextHigh;
using ytd_detail::PutRecordNumber;

YtdAccountRecord CatchAllRecord() {
  YtdAccountRecord r;
  r.account = AccountNumber::From(kCatchAllAccount);
  r.name = FixedText<30>::From(kCatchAllName);
  return r;
}

// The link stays at its default; YtdWriter::AppendLine clears it and fills it in when the
// account's next line arrives.
YtdLineRecord YtdLineFrom(const TransactionEntry& entry, const MbfDouble& amount) {
  YtdLineRecord r;
  r.date = entry.date;
  r.amount = amount;
  r.reference = entry.reference;
  r.description = entry.description;
  r.code = entry.code;
  return r;
}

// Fourteen characters and the dash leave five of the 20 for the account number.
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

// The flag must match the one used for encoding: a wide 70000 read as narrow becomes 4464.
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
  // The low half shares bytes 0 and 1 with the end marker, which is why AppendLine skips numbers
  // that would look like it.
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

}  // namespace kp
