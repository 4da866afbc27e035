// Posting a journal held in memory: the charts and entries of each month of
// the fiscal year, and writing them as the client's ledger file set.
#include "ledger/journal_posting.h"

#include <algorithm>

#include "core/file_layer.h"
#include "core/mbf.h"
#include "ledger/journal_text.h"

namespace kp {

namespace journal_posting {

namespace {

// What the old posting programs stored: the MBF number nearest the decimal
// amount; in memory the value a reader of that number gets.
struct StoredAmount {
  // The value is read back from the stored bytes, not computed from the cents, so a chart in
  // memory holds the same number as one read from its file.
  explicit StoredAmount(long long cents)
      : mbf(CentsToMbfDouble(cents)), value(FromMbfDouble(mbf.data())) {}
  // Must stay declared before `value`: members are initialized in this order, and value is made
  // from these bytes.
  std::array<std::uint8_t, 8> mbf;
  double value;
};

}  // namespace

ChartHeader HeaderOf(const JournalHeader& h) {
  ChartHeader header = ChartHeader::Make(h.company, h.yearEndMonth);
  header.cashAccount = FixedText<kAccountWidth>::From(h.cashAccount);
  // Gives the right character only for a variant of 0 to 9.
  header.layoutDigit = static_cast<char>('0' + h.layoutVariant);
  header.secondDateDigit = h.secondDate ? '1' : '0';
  header.firstIncomeLineField = ChartAccount::LineText(h.firstIncomeLine);
  return header;
}

// Sorts indexes and leaves the accounts where they are, because postings and the sums by account
// refer to them by position.
std::vector<std::size_t> ChartOrder(const std::vector<JournalAccount>& accounts) {
  std::vector<std::size_t> order(accounts.size());
  for (std::size_t a = 0; a < accounts.size(); ++a) order[a] = a;
  std::sort(order.begin(), order.end(),
            [&](std::size_t x, std::size_t y) { return accounts[x].number < accounts[y].number; });
  return order;
}

Chart MonthChart(const ChartHeader& header, const std::vector<JournalAccount>& accounts,
                 std::span<const std::size_t> order, std::span<const long long> change,
                 std::span<const long long> balance) {
  Chart chart;
  chart.header = header;
  chart.accounts.reserve(accounts.size());
  // `order` only sets the sequence of the chart's rows; change and balance are looked up by the
  // account's own index, not by its row.
  for (std::size_t a : order) {
    const JournalAccount& account = accounts[a];
    ChartAccount c;
    c.number = account.number;
    c.name = account.name;
    c.lineField = ChartAccount::LineText(account.line);
    c.sideCode = account.detail ? 'D' : ' ';
    const StoredAmount periodChange(change[a]);
    const StoredAmount end(balance[a]);
    c.periodChange = periodChange.value;
    c.periodChangeMbf = periodChange.mbf;
    c.balance = end.value;
    c.balanceMbf = end.mbf;
    chart.accounts.push_back(c);
  }
  return chart;
}

PostedEntry EntryOf(const std::vector<JournalAccount>& accounts, const JournalTransaction& t) {
  PostedEntry e;
  e.code = t.code;
  e.reference = t.reference;
  e.description = t.description;
  e.date = FixedText<6>::From(t.date.Digits());
  e.lines.reserve(t.postings.size());
  // Lines keep the order of the postings. Each account index is used unchecked, so PostJournal
  // runs CheckTransactions first.
  for (const JournalPosting& p : t.postings) {
    const StoredAmount amount(p.cents);
    e.lines.push_back({accounts[p.account].number, amount.value, amount.mbf});
  }
  return e;
}

std::vector<std::string> OpeningWarnings(const Journal& journal,
                                         std::span<const long long> opening) {
  std::vector<std::string> warnings;
  for (std::size_t a = 0; a < journal.accounts.size(); ++a) {
    const JournalAccount& account = journal.accounts[a];
    // Accounts on lines before the first income line may carry a balance into the year, so only
    // those from that line on are looked at, and only if their opening is not zero.
    if (opening[a] != 0 && account.line >= journal.header.firstIncomeLine) {
      warnings.push_back("account " + std::string(journal_text::Trim(account.number.view())) +
                         " (line " + std::to_string(account.line) +
                         ", an income-statement line) opens the fiscal year with " +
                         journal_text::Money(opening[a]) +
                         " from earlier postings; close earlier years into equity");
    }
  }
  return warnings;
}

}  // namespace journal_posting

using journal_posting::MonthIndex;

namespace {

// A journal built by hand gets the checks the parser makes.
void CheckTransactions(const Journal& journal) {
  // Must run before PostJournal adds anything up, as the account index checked here is then used
  // directly to address the sums. The first failure throws, so nothing is posted in part.
  for (const JournalTransaction& t : journal.transactions) {
    const std::string where = "the transaction of line " + std::to_string(t.sourceLine);
    if (t.postings.empty() || t.postings.size() > static_cast<std::size_t>(kMaxWriteLines)) {
      throw LedgerFormatError(where + " has " + std::to_string(t.postings.size()) +
                              " postings (1 to 11)");
    }
    long long sum = 0;
    for (const JournalPosting& p : t.postings) {
      if (p.account >= journal.accounts.size())
        throw LedgerFormatError(where + " names an unknown account");
      sum += p.cents;
    }
    // Amounts are whole cents, so the test for zero is exact, with no rounding to allow for.
    if (sum != 0) {
      throw LedgerFormatError(where + " does not balance: its postings add up to " +
                              journal_text::Money(sum));
    }
  }
}

}  // namespace

std::string TransactionFileName(std::string_view client, std::string_view periodCode) {
  return "C" + std::string(client) + std::string(periodCode) + ".GL2";
}

Posting PostJournal(const Journal& journal, YearMonth period) {
  if (period.month < 1 || period.month > 12) throw LedgerFormatError("a period's month is 1 to 12");
  CheckTransactions(journal);
  Posting posting;
  const std::vector<YearMonth> months = FiscalMonthsThrough(journal.header.yearEndMonth, period);
  posting.fiscalYearStart = months.front();
  const int first = MonthIndex(months.front());
  const std::size_t accountCount = journal.accounts.size();

  std::vector<long long> opening(accountCount, 0);
  // Indexed by month of the fiscal year, then by account.
  std::vector<std::vector<long long>> change(months.size(),
                                             std::vector<long long>(accountCount, 0));
  std::vector<std::vector<std::size_t>> byMonth(months.size());
  for (std::size_t i = 0; i < journal.transactions.size(); ++i) {
    const JournalTransaction& t = journal.transactions[i];
    // Position in the fiscal year: if it starts in July, a September date of that year gives 2 and
    // the June before gives -1.
    const int m = MonthIndex(t.date.yearMonth()) - first;
    if (m < 0) {
      ++posting.openingTransactions;
      // Earlier transactions only feed the opening balances; they get no entry in any month's
      // file.
      for (const JournalPosting& p : t.postings) opening[p.account] += p.cents;
    } else if (m >= static_cast<int>(months.size())) {
      // Transactions after the period are counted but change neither balances nor entries.
      ++posting.laterTransactions;
    } else {
      byMonth[static_cast<std::size_t>(m)].push_back(i);
      for (const JournalPosting& p : t.postings)
        change[static_cast<std::size_t>(m)][p.account] += p.cents;
    }
  }
  posting.warnings = journal_posting::OpeningWarnings(journal, opening);

  const std::vector<std::size_t> order = journal_posting::ChartOrder(journal.accounts);
  const ChartHeader header = journal_posting::HeaderOf(journal.header);
  // Carried from month to month, so each chart's balance is the opening plus all changes up to its
  // month. An opening of 500 with changes of 200 and -50 gives 700, then 650.
  std::vector<long long> running = opening;
  for (std::size_t m = 0; m < months.size(); ++m) {
    for (std::size_t a = 0; a < accountCount; ++a) running[a] += change[m][a];
    PostedMonth pm;
    pm.month = months[m];
    pm.chart = journal_posting::MonthChart(header, journal.accounts, order, change[m], running);
    // The indexes were gathered in journal order, and the stable sort keeps that order among
    // transactions of the same date.
    std::stable_sort(byMonth[m].begin(), byMonth[m].end(), [&](std::size_t x, std::size_t y) {
      return journal.transactions[x].date < journal.transactions[y].date;
    });
    for (std::size_t i : byMonth[m])
      pm.entries.push_back(journal_posting::EntryOf(journal.accounts, journal.transactions[i]));
    posting.months.push_back(std::move(pm));
  }
  return posting;
}

std::vector<LedgerFile> BuildLedgerFiles(const Posting& posting, std::string_view client) {
  std::vector<LedgerFile> files;
  // Each month gives two files, its chart and its transactions, even when nothing was posted in
  // it.
  for (const PostedMonth& m : posting.months) {
    const std::string code = PeriodCode(m.month);
    files.push_back({ChartFileName(client, code), EncodeChart(m.chart)});
    // A month without entries gets a file of no bytes; WriteTransactionFile is not called for it.
    files.push_back({TransactionFileName(client, code), m.entries.empty()
                                                            ? std::vector<std::uint8_t>()
                                                            : WriteTransactionFile(m.entries)});
  }
  return files;
}

std::vector<std::string> WriteLedgerFiles(const Posting& posting, std::string_view client,
                                          const std::filesystem::path& dir) {
  const std::vector<LedgerFile> files = BuildLedgerFiles(posting, client);
  std::vector<SetMember> members;
  std::vector<std::string> names;
  for (const LedgerFile& f : files) {
    members.push_back({f.name, f.bytes});
    names.push_back(f.name);
  }
  // An empty list tells the caller that the set was not replaced; otherwise the names come back in
  // the order built, chart before transactions for each month.
  if (!ReplaceFileSet(LedgerFileSet(dir, client), members)) return {};
  return names;
}

}  // namespace kp
