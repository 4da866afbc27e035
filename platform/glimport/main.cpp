// glimport: posts a journal kept in plain-text accounting (as `hledger print`
// writes it, one commodity, without the suite's tags) into a client's ledger
// files, numbering the accounts and placing them on the default statement
// lines by their type; a mapping file overrides any of it.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "core/command_line.h"
#include "core/errors.h"
#include "core/text.h"
#include "ledger/gl2_file_bytes.h"
#include "ledger/journal.h"
#include "ledger/plain_journal.h"
#include "platform/cp437.h"

namespace {

// Shown by the option parser in main. The account numbers and lines quoted here describe what
// ImportPlainJournal assumes, so the two must be changed together.
constexpr std::string_view kUsage =
    "Usage: glimport JOURNAL --to DIR [--map FILE] [--client CODE] [--company NAME]\n"
    "                [--fiscal-year-end MONTH] [--period PERIOD] [--shorten] [--check] [--quiet]\n"
    "\n"
    "Posts books kept in hledger or ledger (a journal as `hledger print` writes\n"
    "it, in one commodity) into a client's ledger files, as glpost does. Each\n"
    "account gets a number and a statement line from its top-level type:\n"
    "assets 1010 on, line 9 (cash and bank accounts line 1, receivables 3);\n"
    "liabilities 2010 on, line 31 (payables 30); equity 3010 on, line 47;\n"
    "income or revenue 4010 on, line 50; expenses 6010 on, line 79. glimport\n"
    "prints what it assumed. The mapping file overrides it: glpost's header\n"
    "comments and account directives (\"account assets:bank  ; number: 1010,\n"
    "line: 1\"), described in docs/journal-format.md.\n"
    "\n"
    "What the ledger files cannot hold is refused with FILE:LINE: a second\n"
    "commodity, prices, periodic or automated transactions, virtual postings,\n"
    "more than 11 postings in a transaction, a description over 20 characters\n"
    "or a code over 4 (--shorten cuts those two, with a warning each).\n"
    "\n"
    "  --to DIR              the client's data directory (must exist)\n"
    "  --map FILE            header values and account numbers and lines\n"
    "  --client CODE         one or two letters or digits (or the map's header)\n"
    "  --company NAME        the company name (or the map's header)\n"
    "  --fiscal-year-end M   month 1 to 12 the fiscal year ends in (default 12)\n"
    "  --period PERIOD       the last month to post, MMYY or YYYY-MM (default:\n"
    "                        the month of the latest transaction)\n"
    "  --shorten             cut long descriptions and codes instead of refusing\n"
    "  --check               read and check, write nothing\n"
    "  --quiet               print only errors and warnings\n"
    "\n"
    "Exit status: 0 posted, 1 errors (nothing written), 2 wrong usage, 3 a file\n"
    "could not be read or written.\n";

int Usage(const std::string& problem) {
  return kp::cli::UsageError("glimport", problem, std::cerr);
}

// An empty result means the file is not there, which Read reports in its own words. The bytes are
// kept as they are, line ends included.
std::optional<std::string> ReadText(const std::string& path) {
  const std::optional<std::vector<std::uint8_t>> bytes = kp::ReadFileBytes(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// Filled by the option parser, then completed on the way: Read puts the mapping text into import,
// and Settle gives client its final value. An empty string stands for an option that was not
// given.
struct Options {
  std::string journalPath, to, mapPath, client, company, yearEnd, periodText;
  kp::PlainImportOptions import;
  bool check = false;
  bool quiet = false;
};

// Reads the journal and the mapping and imports them, each error with its
// file and line; the exit status when it cannot go on.
std::optional<int> Read(Options& o, kp::PlainImport& imported) {
  const std::optional<std::string> text = ReadText(o.journalPath);
  if (!text) {
    std::fprintf(stderr, "glimport: no journal %s\n", o.journalPath.c_str());
    return 3;
  }
  // Without --map the mapping stays empty and the import works from its own assumptions.
  if (!o.mapPath.empty()) {
    const std::optional<std::string> map = ReadText(o.mapPath);
    if (!map) {
      std::fprintf(stderr, "glimport: no mapping file %s\n", o.mapPath.c_str());
      return 3;
    }
    o.import.mapping = *map;
  }
  imported = kp::ImportPlainJournal(*text, o.import, &kp::platform::CodePointToCp437);
  const auto report = [](const std::string& file, const kp::JournalError& e) {
    if (e.line > 0) {
      std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), e.line, e.message.c_str());
    } else {
      std::fprintf(stderr, "glimport: %s: %s\n", file.c_str(), e.message.c_str());
    }
  };
  // The two lists are kept apart because their line numbers belong to different files.
  for (const kp::JournalError& e : imported.mappingErrors) report(o.mapPath, e);
  for (const kp::JournalError& e : imported.errors) report(o.journalPath, e);
  for (const std::string& w : imported.warnings)
    std::fprintf(stderr, "%s: warning: %s\n", o.journalPath.c_str(), w.c_str());
  // No value means go on; a value is the exit status. Warnings do not count against the import.
  if (imported.ok()) return std::nullopt;
  std::fprintf(stderr, "glimport: %zu error(s); nothing written\n",
               imported.errors.size() + imported.mappingErrors.size());
  return 1;
}

// The command line's company, year end, client and period over the
// journal's; a usage error when one is wrong or missing.
std::optional<int> Settle(Options& o, kp::Journal& journal, std::optional<kp::YearMonth>& period) {
  // A reference, so the values settled here land in the journal itself and PostJournal sees them.
  kp::JournalHeader& h = journal.header;
  if (!o.company.empty()) {
    // Converted before it is measured, because the limit of 30 is in CP437 bytes, one for each
    // character. An accented letter such as "é" takes two bytes in UTF-8 but one here.
    const std::string bytes = kp::platform::Utf8ToCp437(o.company);
    if (bytes.empty() || bytes.size() > 30 || bytes.find('*') != std::string::npos) {
      return Usage("the company name is 1 to 30 characters without \"*\"");
    }
    h.company = bytes;
  }
  // Tested after the command line has had its say, so a name from either source will do.
  if (h.company.empty())
    return Usage("no company name: give --company or \"; company:\" in the mapping");
  if (!o.yearEnd.empty()) {
    const int m = std::atoi(o.yearEnd.c_str());
    // atoi stops at the first character that is not a digit and would read "12x" as 12; the search
    // for other characters refuses it. "0" and "13" fail on the range.
    if (m < 1 || m > 12 || o.yearEnd.find_first_not_of("0123456789") != std::string::npos) {
      return Usage("the fiscal year-end month is 1 to 12");
    }
    h.yearEndMonth = m;
  }
  o.client = kp::text::Upper(o.client);
  // The header's code is the fallback, and the test below covers whichever of the two was taken.
  if (o.client.empty()) o.client = h.client;
  if (o.client.empty())
    return Usage("no client code: give --client or \"; client:\" in the mapping");
  if (!kp::IsClientCode(o.client)) return Usage("the client code is one or two letters or digits");
  if (!o.periodText.empty()) {
    period = kp::ParsePeriod(o.periodText);
    if (!period) return Usage("the period \"" + o.periodText + "\" is neither MMYY nor YYYY-MM");
  } else {
    // Keeps the latest month, whatever the order of the transactions: November 2023, February 2024
    // and December 2023 give February 2024.
    for (const kp::JournalTransaction& t : journal.transactions) {
      if (!period || *period < t.date.yearMonth()) period = t.date.yearMonth();
    }
  }
  return std::nullopt;
}

// Runs the steps in a fixed order: Read fills the journal, Settle completes its header and the
// period, PostJournal works out the posting, and WriteLedgerFiles puts it on disk. The first two
// can end the run with a status of their own.
int Import(Options& o) {
  kp::PlainImport imported;
  if (const std::optional<int> failed = Read(o, imported)) return *failed;
  kp::Journal& journal = imported.journal;
  std::optional<kp::YearMonth> period;
  if (const std::optional<int> failed = Settle(o, journal, period)) return *failed;
  if (!o.quiet) {
    for (const std::string& a : imported.assumptions)
      std::printf("glimport: assumed %s\n", a.c_str());
  }
  // Done ahead of the --check branch, so a check also shows the warnings that posting brings up.
  // It is given no directory; the files are written further down.
  const kp::Posting posting = kp::PostJournal(journal, *period);
  for (const std::string& w : posting.warnings)
    std::fprintf(stderr, "glimport: warning: %s\n", w.c_str());
  if (o.check) {
    if (!o.quiet) {
      std::printf("glimport: %s checked: %zu accounts, %zu transactions; nothing written\n",
                  o.journalPath.c_str(), journal.accounts.size(), journal.transactions.size());
    }
    return 0;
  }
  // Looked at after the --check branch, since --check may be used without --to.
  if (!std::filesystem::is_directory(o.to)) {
    std::fprintf(stderr, "glimport: %s is not a directory; nothing written\n", o.to.c_str());
    return 3;
  }
  // The code settled from the command line or the header names the client here; the returned list
  // serves for the file count in the summary.
  const std::vector<std::string> names = kp::WriteLedgerFiles(posting, o.client, o.to);
  if (!o.quiet) {
    // The period prints as two digits each, February 2024 as 02/24.
    std::printf(
        "glimport: client %s: %zu accounts, %zu transactions posted through %02d/%02d into %zu files in %s\n",
        o.client.c_str(), journal.accounts.size(), journal.transactions.size(), period->month,
        period->year % 100, names.size(), o.to.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const std::optional<int> done =
      kp::cli::OptionParser("glimport", kUsage)
          .Value("--to", o.to, "--to needs a directory")
          .Value("--map", o.mapPath, "--map needs a file")
          .Value("--client", o.client, "--client needs a code")
          .Value("--company", o.company, "--company needs a name")
          .Value("--fiscal-year-end", o.yearEnd, "--fiscal-year-end needs a month")
          .Value("--period", o.periodText, "--period needs a month")
          .Flag("--shorten", o.import.shorten)
          .Flag("--check", o.check)
          .Flag("--quiet", o.quiet)
          .Operand(o.journalPath, "one journal only")
          .Parse(argc, argv);
  if (done) return *done;
  if (o.journalPath.empty()) return Usage("the journal is missing");
  // A check writes nothing, so it can do without a directory.
  if (o.to.empty() && !o.check) return Usage("--to DIR is missing");
  // Import lets exceptions from reading, posting and writing pass, and RunWork is the place where
  // they arrive.
  return kp::cli::RunWork("glimport", [&] { return Import(o); });
}
