// Books kept in plain-text accounting (a journal as `hledger print` writes
// it, one commodity, none of the suite's tags) turned into the suite's
// journal: each account gets a number and a default statement line from its
// top-level type (assets, liabilities, equity, income or revenue, expenses),
// unless a mapping (account directives in glpost's form) says otherwise.
// What the ledger files cannot hold is refused with its line, or shortened
// where the caller allows it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ledger/journal.h"

namespace kp {

struct PlainImportOptions {
  // Descriptions over 20 characters and references over 4 are cut (with a
  // warning each) instead of refused.
  bool shorten = false;
  // Header values and account directives (glpost's journal form) that
  // override what the import assumes; their errors carry their own lines.
  std::string mapping;
};

struct PlainImport {
  Journal journal;
  std::vector<JournalError> errors;         // of the plain journal, by line
  std::vector<JournalError> mappingErrors;  // of the mapping, by line
  std::vector<std::string> warnings;        // "line N: ..." for each shortened text
  std::vector<std::string> assumptions;     // one per account not in the mapping, and the header
  bool ok() const { return errors.empty() && mappingErrors.empty(); }
};

// The journal must still get a company from the mapping (or the caller)
// before it can be posted.
PlainImport ImportPlainJournal(std::string_view text, const PlainImportOptions& options,
                               Cp437Lookup lookup);

// The top-level type of an hledger account name: 'A' assets, 'L'
// liabilities, 'E' equity, 'I' income or revenue, 'X' expenses, 0 for none.
char AccountTypeOf(std::string_view account);

}  // namespace kp
