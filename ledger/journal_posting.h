// The rules of posting a journal that the posting held in memory
// (PostJournal) and the streamed posting of a journal file share, so both
// write the same bytes.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "ledger/chart.h"
#include "ledger/journal.h"
#include "ledger/transactions.h"

namespace kp::journal_posting {

// Months counted from year 0, so that months subtract.
inline int MonthIndex(YearMonth ym) { return ym.year * 12 + (ym.month - 1); }

// The chart header every month of the posting gets.
ChartHeader HeaderOf(const JournalHeader& h);

// Chart order: the accounts' indexes in ascending account number, byte by byte.
std::vector<std::size_t> ChartOrder(const std::vector<JournalAccount>& accounts);

// A month's chart: every account with the month's change and its balance at
// the month's end (cents, by account index).
Chart MonthChart(const ChartHeader& header, const std::vector<JournalAccount>& accounts,
                 std::span<const std::size_t> order, std::span<const long long> change,
                 std::span<const long long> balance);

// The entry of a transaction: its lines carry the MBF number nearest each
// amount, as the old posting programs stored it.
PostedEntry EntryOf(const std::vector<JournalAccount>& accounts, const JournalTransaction& t);

// A warning for each income-statement account that opens the fiscal year
// with a balance (postings before it that were not closed into equity).
std::vector<std::string> OpeningWarnings(const Journal& journal,
                                         std::span<const long long> opening);

}  // namespace kp::journal_posting
