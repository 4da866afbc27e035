// Posting a journal file of any size in memory that does not grow past a
// bound: one pass reads and checks the journal, keeping per month only the
// accounts' changes, while the entries of the fiscal year wait in memory up
// to a budget and past it in unnamed scratch files beside the ledger files;
// the months are then written from them as the client's ledger file set,
// each file streamed into its temporary. An error anywhere in the journal writes nothing. The files are
// byte for byte what PostJournal and WriteLedgerFiles write.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/journal.h"

namespace kp {

struct StreamedPosting {
  JournalParse parse;               // header, accounts and errors; no transactions
  std::size_t transactions = 0;     // of the whole journal
  std::optional<YearMonth> period;  // as given, else the latest transaction's month
  YearMonth fiscalYearStart;
  std::size_t months = 0;               // fiscal year's first month through the period
  std::size_t entries = 0;              // transactions of those months
  std::size_t openingTransactions = 0;  // dated before the fiscal year
  std::size_t laterTransactions = 0;    // dated after the period, not posted
  std::vector<std::string> warnings;
  bool ok() const { return parse.ok() && period.has_value(); }
};

// Entries held in memory by default before they wait on disk: a year of a
// large client (some two million lines) is posted without a scratch file.
inline constexpr std::size_t kPostingHeldBytes = std::size_t{64} << 20;

class JournalFilePosting {
 public:
  // Reads and checks the journal. `period`: the last month to post; none
  // for the month of the latest transaction. `dir`: the client's data
  // directory, where the entries wait; empty to read and check only.
  // `heldBytes`: the entries' bytes kept in memory before they are set
  // aside there. Throws FileError when the scratch files cannot be written.
  JournalFilePosting(const std::filesystem::path& journal, std::optional<YearMonth> period,
                     Cp437Lookup lookup, const std::filesystem::path& dir,
                     std::size_t heldBytes = kPostingHeldBytes);
  ~JournalFilePosting();
  JournalFilePosting(const JournalFilePosting&) = delete;
  JournalFilePosting& operator=(const JournalFilePosting&) = delete;

  const StreamedPosting& result() const { return result_; }

  // Replaces the client's files in `dir` as one set, as WriteLedgerFiles
  // does: the names written, or empty when the user continued past a
  // failure. Only after a journal without errors, read with a directory.
  std::vector<std::string> Write(std::string_view client);

 private:
  class Months;
  std::filesystem::path dir_;
  std::unique_ptr<Months> months_;
  StreamedPosting result_;
};

}  // namespace kp
