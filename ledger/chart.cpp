/*
 * Reads, checks, searches and writes a chart of accounts: a header record followed by one record
 * per account. ReadChart decodes the bytes and collects what is wrong as problems instead of
 * throwing, and EncodeChart does the reverse but refuses an account that would end the chart
 * early. Record numbers start at 1 with the header, so the first account is record 2, and both
 * ways of searching use these numbers. The balance check and the fiscal-year dates work on plain
 * numbers and texts and need no chart.
 */
#include "ledger/chart.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "core/basic_forms.h"
#include "core/errors.h"
#include "core/file_layer.h"
#include "core/mbf.h"
#include "core/record_file.h"
#include "core/text.h"

namespace kp {

namespace {

// FixedText::From for any view, the empty one (whose data may be null) too.
template <std::size_t N>
FixedText<N> Fixed(std::string_view text) {
  return text.empty() ? FixedText<N>() : FixedText<N>::From(text);
}

}  // namespace

namespace {

// Two digits of a number's last two decimal places.
std::string TwoDigits(int v) {
  // Adding 100 before the second remainder brings negative numbers into range: 2024 gives "24" and
  // -1 gives "99".
  v = ((v % 100) + 100) % 100;
  return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

}  // namespace

// Client "AB" with period "0324" gives "CAB0324.GL1".
std::string ChartFileName(std::string_view client, std::string_view periodCode) {
  return "C" + std::string(client) + std::string(periodCode) + ".GL1";
}

// --- header and account fields ------------------------------------------

std::string ChartHeader::CompanyName() const {
  // The name ends before the first star. Without one the whole field is returned, its trailing
  // blanks included.
  const std::string_view field = nameField.view();
  return std::string(field.substr(0, field.find('*')));
}

int ChartHeader::YearEndMonth() const {
  return yearEndMonthCode >= 1 && yearEndMonthCode <= 12 ? yearEndMonthCode : 12;
}

int ChartHeader::LayoutVariant() const {
  return layoutDigit >= '0' && layoutDigit <= '9' ? layoutDigit - '0' : 0;
}

int ChartHeader::FirstIncomeLine() const {
  return static_cast<int>(std::trunc(Val(firstIncomeLineField.view())));
}

ChartHeader ChartHeader::Make(std::string_view companyName, int yearEndMonth) {
  ChartHeader h;
  // The star marks the end of the name for CompanyName.
  h.nameField = Fixed<30>(std::string(companyName) + "*");
  h.yearEndMonthCode =
      static_cast<std::uint8_t>(yearEndMonth >= 1 && yearEndMonth <= 12 ? yearEndMonth : 12);
  return h;
}

int ChartAccount::Line() const {
  const double v = Val(lineField.view());
  // Two characters cannot hold a value beyond int range.
  return static_cast<int>(std::trunc(v));
}

bool ChartAccount::LineFieldIsNumber() const {
  // Blanks are allowed anywhere, so " 7" and an empty field of two blanks pass; "7A" and "-1" do
  // not.
  for (char c : lineField.view()) {
    if (c != ' ' && (c < '0' || c > '9')) return false;
  }
  return true;
}

FixedText<2> ChartAccount::LineText(int line) {
  if (line < 0 || line > 99)
    throw std::out_of_range("statement line outside 0..99: " + std::to_string(line));
  // Two digits at all times, so 7 becomes "07". The closing 0 ends the text when the array is
  // passed on as a view.
  const char text[3] = {static_cast<char>('0' + line / 10), static_cast<char>('0' + line % 10), 0};
  return Fixed<2>(text);
}

// --- record codecs -----------------------------------------------------------

namespace {

// Byte positions below are 0-based: field "bytes 2-11" starts at 1.
constexpr int kNumberAt = 1;
// Each position is the one before it plus that field's width: a 30-byte name from 11 ends at 41,
// the 2-byte line at 43, the side at 44, and then six 8-byte numbers reach to 92. Moving one field
// moves all those behind it.
constexpr int kNameAt = 11;
constexpr int kLineAt = 41;
constexpr int kSideAt = 43;
constexpr int kValue45At = 44;
constexpr int kChangeAt = 52;
constexpr int kBalanceAt = 60;
constexpr int kValues69At = 68;
// The 36 bytes from here end at 128, the length of a record.
constexpr int kTailAt = 92;

}  // namespace

// The header shares the account layout up to value45, then goes its own way. Its tail fills the
// record: 94 + 10 = 104, + 2 = 106, + 22 = 128. EncodeChartHeader must keep the same positions.
ChartHeader DecodeChartHeader(const std::uint8_t* r) {
  ChartHeader h;
  h.status = r[0];
  h.cashAccount = AccountNumber::FromBytes(r + kNumberAt);
  h.nameField = FixedText<30>::FromBytes(r + kNameAt);
  h.lineField = FixedText<2>::FromBytes(r + kLineAt);
  h.yearEndMonthCode = r[kSideAt];
  h.value45 = FromMbfDouble(r + kValue45At);
  std::memcpy(h.bytes53.data(), r + kChangeAt, h.bytes53.size());
  h.layoutDigit = static_cast<char>(r[92]);
  h.secondDateDigit = static_cast<char>(r[93]);
  h.bytes95 = FixedText<10>::FromBytes(r + 94);
  h.firstIncomeLineField = FixedText<2>::FromBytes(r + 104);
  h.bytes107 = FixedText<22>::FromBytes(r + 106);
  return h;
}

void EncodeChartHeader(const ChartHeader& h, std::uint8_t* r) {
  const auto value = ToMbfDouble(h.value45);  // may throw: before any byte changes
  r[0] = h.status;
  h.cashAccount.Store(r + kNumberAt);
  h.nameField.Store(r + kNameAt);
  h.lineField.Store(r + kLineAt);
  r[kSideAt] = h.yearEndMonthCode;
  std::memcpy(r + kValue45At, value.data(), value.size());
  std::memcpy(r + kChangeAt, h.bytes53.data(), h.bytes53.size());
  r[92] = static_cast<std::uint8_t>(h.layoutDigit);
  r[93] = static_cast<std::uint8_t>(h.secondDateDigit);
  h.bytes95.Store(r + 94);
  h.firstIncomeLineField.Store(r + 104);
  h.bytes107.Store(r + 106);
}

ChartAccount DecodeChartAccount(const std::uint8_t* r) {
  ChartAccount a;
  a.status = r[0];
  a.number = AccountNumber::FromBytes(r + kNumberAt);
  a.name = FixedText<30>::FromBytes(r + kNameAt);
  a.lineField = FixedText<2>::FromBytes(r + kLineAt);
  a.sideCode = static_cast<char>(r[kSideAt]);
  a.value45 = FromMbfDouble(r + kValue45At);
  a.periodChange = FromMbfDouble(r + kChangeAt);
  a.balance = FromMbfDouble(r + kBalanceAt);
  // The stored bytes of these two amounts are kept beside the decoded numbers, because
  // EncodeChartAccount passes both to ToMbfDoubleKeeping.
  a.periodChangeMbf.emplace();
  std::memcpy(a.periodChangeMbf->data(), r + kChangeAt, 8);
  a.balanceMbf.emplace();
  std::memcpy(a.balanceMbf->data(), r + kBalanceAt, 8);
  for (std::size_t i = 0; i < a.values69.size(); ++i)
    a.values69[i] = FromMbfDouble(r + kValues69At + 8 * i);
  a.bytes93 = FixedText<36>::FromBytes(r + kTailAt);
  return a;
}

// Takes the amount straight from a record's bytes, without decoding the rest of the account.
MbfDouble StoredChartBalance(const std::uint8_t* record) {
  return MbfDouble::FromBytes(record + kBalanceAt);
}
MbfDouble StoredPeriodChange(const std::uint8_t* record) {
  return MbfDouble::FromBytes(record + kChangeAt);
}

void EncodeChartAccount(const ChartAccount& a, std::uint8_t* r) {
  // All six numbers are converted before the first byte is written, so a conversion that throws
  // leaves the record as it was. Their order here is the order in the file: the loop below puts
  // them at 44, 52, 60, 68, 76 and 84.
  std::array<std::array<std::uint8_t, 8>, 6> values = {
      ToMbfDouble(a.value45),
      ToMbfDoubleKeeping(a.periodChange, a.periodChangeMbf),
      ToMbfDoubleKeeping(a.balance, a.balanceMbf),
      ToMbfDouble(a.values69[0]),
      ToMbfDouble(a.values69[1]),
      ToMbfDouble(a.values69[2])};
  r[0] = a.status;
  a.number.Store(r + kNumberAt);
  a.name.Store(r + kNameAt);
  a.lineField.Store(r + kLineAt);
  r[kSideAt] = static_cast<std::uint8_t>(a.sideCode);
  for (std::size_t i = 0; i < values.size(); ++i)
    std::memcpy(r + kValue45At + 8 * i, values[i].data(), 8);
  a.bytes93.Store(r + kTailAt);
}

// --- the chart ---------------------------------------------------------------

const ChartAccount* Chart::Find(std::string_view number) const {
  const AccountNumber wanted = Fixed<kAccountWidth>(number);
  // Record 2 is accounts[0], so the last record is the count plus 1. An empty chart gives 1, which
  // lies below the first record and leaves nothing to search.
  const long last = static_cast<long>(accounts.size()) + 1;
  const AccountSearch found = SearchAccounts(2, last, wanted.view(), [this](long record) {
    return accounts[static_cast<std::size_t>(record - 2)].number.view();
  });
  // The pointer leads into `accounts` and holds only until that vector changes.
  return found ? &accounts[static_cast<std::size_t>(found.found - 2)] : nullptr;
}

// --- the account index -------------------------------------------------------------

AccountIndex::AccountIndex(std::span<const ChartAccount> accounts) {
  // The index copies the numbers, so it does not need the accounts afterwards, nor does it notice
  // later changes to them.
  numbers_.reserve(accounts.size());
  bool ascending = true;
  for (const ChartAccount& a : accounts) {
    // Strictly ascending: a repeated number counts as out of order too.
    if (!numbers_.empty() && !(numbers_.back() < a.number)) ascending = false;
    numbers_.push_back(a.number);
  }
  // With numbers out of order the table stays empty and Find falls back on Search. A hash table
  // would find accounts that the search misses, and the two must agree.
  if (!ascending) return;
  // The size is a power of two, so the mask can replace a division, and at least twice the count:
  // 100 accounts take 256 slots. At most half of them are filled, so a probe must come to a free
  // one.
  std::size_t size = 16;
  while (size < 2 * numbers_.size()) size *= 2;
  table_.assign(size, 0);
  mask_ = size - 1;
  for (std::size_t i = 0; i < numbers_.size(); ++i) {
    // A taken slot sends the number on to the next, wrapping at the end; Find walks the same way.
    std::size_t slot = Hash(numbers_[i]) & mask_;
    while (table_[slot] != 0) slot = (slot + 1) & mask_;
    // Account records start at 2, which leaves 0 to mean a free slot.
    table_[slot] = static_cast<std::uint32_t>(Chart::RecordOf(i));
  }
}

// Mixes the ten bytes of a number: eight in `high`, the last two moved to its top bits. The
// product is formed before the shift, which drops its lowest 20 bits. The values depend on the
// machine's byte order, so they are of use only in memory.
std::size_t AccountIndex::Hash(const AccountNumber& number) {
  std::uint64_t high = 0;
  std::uint16_t low = 0;
  std::memcpy(&high, number.bytes.data(), sizeof high);
  std::memcpy(&low, number.bytes.data() + sizeof high, sizeof low);
  return static_cast<std::size_t>(
      (high ^ (std::uint64_t{low} << 48) ^ (high >> 29)) * 0x9E3779B97F4A7C15ULL >> 20);
}

long AccountIndex::Find(const AccountNumber& number) const {
  // An empty table means the numbers were out of order, not that there are none: even an index of
  // no accounts has 16 free slots.
  if (table_.empty()) return Search(number).found;
  for (std::size_t slot = Hash(number) & mask_;; slot = (slot + 1) & mask_) {
    const std::uint32_t r = table_[slot];
    // A free slot ends the probe: had the number been entered, it would be here or earlier. 0
    // means not found.
    if (r == 0) return 0;
    if (numbers_[r - 2] == number) return r;
  }
}

// Gives the whole outcome of the search where Find gives just the record number.
AccountSearch AccountIndex::Search(const AccountNumber& number) const {
  return SearchAccounts(2, LastRecord(), number.view(), [this](long r) {
    return numbers_[static_cast<std::size_t>(r - 2)].view();
  });
}

double Chart::BalanceTotal() const {
  double total = 0;
  for (const ChartAccount& a : accounts) total += a.balance;
  return total;
}

bool ChartRead::lostData() const {
  for (const ChartProblem& p : problems) {
    if (p.lostData) return true;
  }
  return false;
}

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string Trimmed(std::string_view s) { return std::string(text::TrimRight(s)); }

}  // namespace

ChartRead ReadChart(std::span<const std::uint8_t> bytes) {
  ChartRead read;
  const std::size_t length = bytes.size();
  read.recordCount = static_cast<long>(length / kChartRecordLength);
  const std::size_t partial = length % kChartRecordLength;
  // Counts from 1: record 1 starts at byte 0, record 3 at byte 256. The caller must keep n within
  // the complete records.
  const auto record = [&](long n) {
    return bytes.data() + static_cast<std::size_t>(n - 1) * kChartRecordLength;
  };

  // A file shorter than one record keeps the default header; the partial-record problem below then
  // reports it.
  if (read.recordCount >= 1) read.chart.header = DecodeChartHeader(record(1));

  long n = 2;
  for (; n <= read.recordCount; ++n) {
    // A status byte of 0 marks an empty slot, and the chart ends there whatever follows.
    if (record(n)[0] == 0) break;
    read.chart.accounts.push_back(DecodeChartAccount(record(n)));
  }
  if (n <= read.recordCount) {
    read.endRecord = n;
    long behind = 0;
    // Only slots in use count as lost. If record 5 of 10 is empty and 6 and 7 are in use, accounts
    // 2 to 4 are read and two are reported; empty slots alone are no problem.
    for (long m = n + 1; m <= read.recordCount; ++m) {
      if (record(m)[0] != 0) ++behind;
    }
    if (behind > 0) {
      read.problems.push_back(
          {ChartProblemKind::kAccountsAfterEnd, n,
           "record " + std::to_string(n) + " is an empty slot, which ends the chart; " +
               std::to_string(behind) + " account record(s) behind it, up to record " +
               std::to_string(read.recordCount) + ", are not read",
           true});
    }
  }

  if (partial > 0) {
    // A file of 300 bytes holds two records and 44 bytes of record 3.
    const long at = read.recordCount + 1;
    std::string text = "the file ends " + std::to_string(partial) + " bytes into record " +
                       std::to_string(at) + " (a chart is a whole number of 128-byte records)";
    // A cut record loses data when it would have been the header, or when the chart had not ended
    // and its first byte, the status, shows a slot in use. Otherwise the bytes are reported
    // without a loss.
    bool lost = true;
    if (at == 1) {
      text += "; there is no complete header";
    } else if (read.endRecord == 0 && bytes[length - partial] != 0) {
      text += "; the account it held is not read";
    } else {
      text += "; those bytes are not read";
      lost = false;
    }
    read.problems.push_back({ChartProblemKind::kPartialRecord, at, text, lost});
  }

  // This pass only reports: accounts with a bad line or out of order stay in the chart as read.
  for (std::size_t i = 0; i < read.chart.accounts.size(); ++i) {
    const ChartAccount& a = read.chart.accounts[i];
    const long rec = Chart::RecordOf(i);
    if (!a.LineFieldIsNumber()) {
      read.problems.push_back(
          {ChartProblemKind::kBadLineNumber, rec,
           "account " + Quoted(Trimmed(a.number.view())) + " (record " + std::to_string(rec) +
               ") has the statement line " + Quoted(a.lineField.view()) +
               ", which is no line number; it reads as line " + std::to_string(a.Line()),
           false});
    }
    // Each account is compared with the one just before it, not with the highest so far: in 100,
    // 300, 200, 250 only 200 is reported.
    if (i > 0 && !(read.chart.accounts[i - 1].number < a.number)) {
      const bool same = read.chart.accounts[i - 1].number == a.number;
      read.problems.push_back(
          {ChartProblemKind::kOutOfOrder, rec,
           "account " + Quoted(Trimmed(a.number.view())) + " (record " + std::to_string(rec) +
               ") " +
               (same ? "repeats the account before it"
                     : "is out of order: it is not above the account before it") +
               "; searches for accounts may miss it",
           false});
    }
  }
  return read;
}

ChartRead LoadChart(const std::filesystem::path& path) {
  std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(path);
  // Only a file that gives no bytes throws; damaged contents come back as problems in the result,
  // which the caller has to look at.
  if (!bytes) throw RunError(kErrFileNotFound, path.string(), "file not found: " + path.string());
  return ReadChart(*bytes);
}

std::vector<std::uint8_t> EncodeChart(const Chart& chart) {
  // One record more than there are accounts, for the header. No empty slot is written at the end:
  // the chart ends with the file.
  std::vector<std::uint8_t> bytes((chart.accounts.size() + 1) * kChartRecordLength, ' ');
  EncodeChartHeader(chart.header, bytes.data());
  for (std::size_t i = 0; i < chart.accounts.size(); ++i) {
    const ChartAccount& a = chart.accounts[i];
    // ReadChart would stop at such a record and lose the accounts behind it.
    if (a.status == 0) {
      throw LedgerFormatError("account " + Quoted(Trimmed(a.number.view())) +
                              " has status 0, which would end the chart at record " +
                              std::to_string(Chart::RecordOf(i)));
    }
    EncodeChartAccount(a, bytes.data() + (i + 1) * kChartRecordLength);
  }
  return bytes;
}

FileSet LedgerFileSet(const std::filesystem::path& dir, std::string_view client) {
  // Client "AB" gives the name start "CABGL" in `dir`.
  return {dir, "C" + std::string(client) + "GL"};
}

bool SaveChart(const std::filesystem::path& path, const Chart& chart) {
  // The chart is encoded in full before ReplaceFile is called, so one that cannot be encoded
  // throws with the file untouched.
  return ReplaceFile(path, EncodeChart(chart));
}

// --- balance check -------------------------------------------------------------

bool BalanceCheck::warn() const { return !(std::fabs(total) < 0.005); }

std::string_view BalanceCheck::mask() const {
  // The sign plays no part, and exactly 4000 still takes the short mask.
  return std::fabs(total) > 4000 ? kBalanceLongMask : kBalanceShortMask;
}

std::string BalanceCheck::FormattedTotal() const { return FormatUsing(mask(), total); }

BalanceCheck CheckBalance(double total) { return BalanceCheck{total}; }

// --- fiscal year ---------------------------------------------------------------

std::string FiscalYearStartDate(int yearEndMonth, std::string_view statementDate) {
  const int end = yearEndMonth >= 1 && yearEndMonth <= 12 ? yearEndMonth : 12;
  // The year starts in the month after its end: 6 gives 7, and 12 gives 1.
  const int startMonth = end % 12 + 1;
  const int month = static_cast<int>(Val(statementDate.substr(0, 2)));
  // A date too short to hold a year counts as year 0.
  int year = statementDate.size() >= 8 ? static_cast<int>(Val(statementDate.substr(6, 2))) : 0;
  // A start month later than the statement's month lies in the year before: with year end 6,
  // "03/31/24" gives "07/01/23". Adding 99 instead of taking 1 away turns year 00 into 99.
  if (startMonth > month) year = (year + 99) % 100;
  return TwoDigits(startMonth) + "/01/" + TwoDigits(year);
}

// March 2024 gives "0324".
std::string PeriodCode(YearMonth ym) { return TwoDigits(ym.month) + TwoDigits(ym.year); }

std::vector<YearMonth> FiscalMonthsThrough(int yearEndMonth, YearMonth period) {
  const int end =
      yearEndMonth >= 1 && yearEndMonth <= 11 ? yearEndMonth : 0;  // December counts as 0
  // With year end 6, March is 3 - 6 + 12 = 9 months into the year. June itself gives 12, the full
  // year, never 0.
  const int months = period.month > end ? period.month - end : period.month - end + 12;
  std::vector<YearMonth> out;
  out.reserve(static_cast<std::size_t>(months));
  for (int i = 1; i <= months; ++i) {
    int m = end + i;
    if (m > 12) m -= 12;
    // Months above the period's own belong to the year before: for March 2024 with year end 6 the
    // list runs from July 2023 to March 2024, oldest first.
    out.push_back({m > period.month ? period.year - 1 : period.year, m});
  }
  return out;
}

}  // namespace kp
