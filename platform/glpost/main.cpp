// glpost: posts a client's text journal into the ledger files the programs
// read (charts of accounts and period transaction files), standing in for the
// posting programs of the old package.
#include <algorithm>
#include <cctype>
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
#include "ledger/journal.h"
#include "ledger/journal_stream.h"
#include "platform/cp437.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: glpost JOURNAL --to DIR [--client CODE] [--period PERIOD] [--check] [--quiet]\n"
    "\n"
    "Posts a client's journal into its ledger files. For every month of the\n"
    "fiscal year that holds PERIOD, from the fiscal year's first month through\n"
    "PERIOD, it writes the chart of accounts C<CODE><MMYY>.GL1 and the period\n"
    "transaction file C<CODE><MMYY>.GL2 (empty for a month without\n"
    "transactions). Postings dated before the fiscal year make the opening\n"
    "balances; postings after PERIOD are left out. The journal format, a subset\n"
    "of hledger's, is described in docs/journal-format.md.\n"
    "\n"
    "  --to DIR         the client's data directory (must exist)\n"
    "  --client CODE    one or two letters or digits (default: the journal's\n"
    "                   \"; client:\" header)\n"
    "  --period PERIOD  last month to post: MMYY (YY 80-99 is 19YY, else 20YY)\n"
    "                   or YYYY-MM (default: the month of the latest transaction)\n"
    "  --check          read and check the journal, write nothing\n"
    "  --quiet          print only errors and warnings\n"
    "\n"
    "Errors are reported with their journal line, and nothing is written when\n"
    "there is any, such as a transaction that does not balance.\n"
    "Exit status: 0 posted, 1 journal errors, 2 wrong usage, 3 a file could\n"
    "not be read or written.\n";

int Usage(const std::string& problem) { return kp::cli::UsageError("glpost", problem, std::cerr); }

// "1 month", "2 months".
std::string Count(std::size_t n, const std::string& noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

std::string MonthText(kp::YearMonth ym) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d", ym.year % 10000, ym.month % 100);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string journalPath;
  std::string to;
  std::string client;
  std::string periodText;
  bool check = false;
  bool quiet = false;
  const std::optional<int> done = kp::cli::OptionParser("glpost", kUsage)
                                      .Value("--to", to, "--to needs a directory")
                                      .Value("--client", client, "--client needs a code")
                                      .Value("--period", periodText, "--period needs a month")
                                      .Flag("--check", check)
                                      .Flag("--quiet", quiet)
                                      .Operand(journalPath, "one journal only")
                                      .Parse(argc, argv);
  if (done) return *done;
  if (journalPath.empty()) return Usage("the journal is missing");
  if (to.empty() && !check) return Usage("--to DIR is missing");

  // The entries wait beside the ledger files until they are written; a run
  // that writes nothing reads and checks only.
  const std::optional<kp::YearMonth> givenPeriod = kp::ParsePeriod(periodText);
  const bool writes = !check && (periodText.empty() || givenPeriod) && std::filesystem::is_directory(to);
  try {
    kp::JournalFilePosting posting(journalPath, givenPeriod, &kp::platform::CodePointToCp437,
                                   writes ? std::filesystem::path(to) : std::filesystem::path());
    const kp::StreamedPosting& result = posting.result();
    const kp::JournalParse& parsed = result.parse;
    for (const kp::JournalError& e : parsed.errors) {
      if (e.line > 0) {
        std::fprintf(stderr, "%s:%d: %s\n", journalPath.c_str(), e.line, e.message.c_str());
      } else {
        std::fprintf(stderr, "glpost: %s\n", e.message.c_str());
      }
    }
    if (!parsed.ok()) {
      std::fprintf(stderr, "glpost: %zu error(s); nothing written\n", parsed.errors.size());
      return parsed.errors.size() == 1 && parsed.errors[0].line == 0 ? 3 : 1;
    }
    const kp::Journal& journal = parsed.journal;

    for (char& c : client) c = kp::text::Upper(c);
    if (client.empty()) client = journal.header.client;
    if (client.empty()) return Usage("no client code: give --client or a \"; client:\" header");
    if (client.size() > 2 ||
        !std::all_of(client.begin(), client.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
      return Usage("the client code is one or two letters or digits");
    }
    if (!periodText.empty() && !givenPeriod) {
      return Usage("the period \"" + periodText + "\" is neither MMYY nor YYYY-MM");
    }
    if (!result.period) return Usage("the journal has no transactions: give --period");
    const kp::YearMonth period = *result.period;

    for (const std::string& w : result.warnings) std::fprintf(stderr, "glpost: warning: %s\n", w.c_str());
    // --check and posting say the same of the journal's transactions.
    const std::string counts = Count(journal.accounts.size(), "account") + ", " +
                               Count(result.transactions, "transaction") + " (" + std::to_string(result.entries) +
                               " in the fiscal year through " + MonthText(period) + ", " +
                               std::to_string(result.openingTransactions) + " opening, " +
                               std::to_string(result.laterTransactions) + " after the period left out)";
    if (check) {
      if (!quiet) std::printf("glpost: %s checked: %s; nothing written\n", journalPath.c_str(), counts.c_str());
      return 0;
    }
    if (!writes) {
      std::fprintf(stderr, "glpost: %s is not a directory; nothing written\n", to.c_str());
      return 3;
    }
    const std::vector<std::string> names = posting.Write(client);
    if (!quiet) {
      std::printf("glpost: client %s, fiscal year from %s, posted through %s: %s, %s\n", client.c_str(),
                  MonthText(result.fiscalYearStart).c_str(), MonthText(period).c_str(),
                  Count(result.months, "month").c_str(), counts.c_str());
      std::printf("glpost: wrote %zu files into %s: %s ... %s\n", names.size(), to.c_str(), names.front().c_str(),
                  names.back().c_str());
    }
    return 0;
  } catch (const kp::RunError& e) {
    std::fprintf(stderr, "glpost: %s\n", e.what());
    return 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glpost: %s; nothing written\n", e.what());
    return 1;
  }
}
