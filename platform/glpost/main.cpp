// glpost: posts a client's text journal into the ledger files the programs
// read (charts of accounts and period transaction files), standing in for the
// posting programs of the old package.
#include <algorithm>
#include <cstddef>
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

// The limits quoted here are kept by other code: 0 to 65536 by HeldBytes, exit statuses 1 and 3 by
// ReportErrors and Post. A change there has to be repeated in this text.
constexpr std::string_view kUsage =
    "Usage: glpost JOURNAL --to DIR [--client CODE] [--period PERIOD] [--memory MB]\n"
    "              [--check] [--quiet]\n"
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
    "  --memory MB      megabytes of entries kept in memory before the rest wait\n"
    "                   in scratch files in DIR (default 64, 0 to 65536)\n"
    "  --check          read and check the journal, write nothing\n"
    "  --quiet          print only errors and warnings\n"
    "\n"
    "Errors are reported with their journal line, and nothing is written when\n"
    "there is any, such as a transaction that does not balance.\n"
    "Exit status: 0 posted, 1 journal errors, 2 wrong usage, 3 a file could\n"
    "not be read or written.\n";

int Usage(const std::string& problem) { return kp::cli::UsageError("glpost", problem, std::cerr); }

// The remainders bound the number of digits, so the text fits the buffer whatever the fields hold;
// year 2024 and month 3 give "2024-03".
std::string MonthText(kp::YearMonth ym) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d", ym.year % 10000, ym.month % 100);
  return text;
}

struct Options {
  std::string journalPath;
  std::string to;
  std::string client;
  std::string periodText;
  std::string memoryText;
  bool check = false;
  bool quiet = false;
};

// Each error with its journal line; the exit status when there is any.
std::optional<int> ReportErrors(const std::string& journalPath, const kp::JournalParse& parsed) {
  for (const kp::JournalError& e : parsed.errors) {
    if (e.line > 0) {
      std::fprintf(stderr, "%s:%d: %s\n", journalPath.c_str(), e.line, e.message.c_str());
    } else {
      std::fprintf(stderr, "glpost: %s\n", e.message.c_str());
    }
  }
  if (parsed.ok()) return std::nullopt;
  std::fprintf(stderr, "glpost: %zu error(s); nothing written\n", parsed.errors.size());
  return parsed.errors.size() == 1 && parsed.errors[0].line == 0 ? 3 : 1;
}

// What --check and posting both say of the journal's transactions.
std::string Counts(const kp::StreamedPosting& result) {
  // Dereferences result.period without a test, so call it only once Post has made sure that there
  // is a period.
  return kp::text::Count(result.parse.journal.accounts.size(), "account") + ", " +
         kp::text::Count(result.transactions, "transaction") + " (" +
         std::to_string(result.entries) + " in the fiscal year through " +
         MonthText(*result.period) + ", " + std::to_string(result.openingTransactions) +
         " opening, " + std::to_string(result.laterTransactions) + " after the period left out)";
}

// The bytes of entries kept in memory, from --memory's megabytes.
std::optional<std::size_t> HeldBytes(const std::string& megabytes) {
  // Digits only, so a sign or a blank is refused before std::stoul could accept it; at most five
  // of them keep the number well within its range.
  if (megabytes.empty() || megabytes.size() > 5 ||
      !std::all_of(megabytes.begin(), megabytes.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const std::size_t mb = std::stoul(megabytes);
  // Five digits still allow 99999, hence this second test. The shift turns megabytes into bytes:
  // "64" gives 67108864. "0" gives 0, which is a valid result and not the same as no value.
  if (mb > 65536) return std::nullopt;
  return mb << 20;
}

int Post(Options& o) {
  // A bad --memory is refused by the option's check.
  const std::size_t held =
      o.memoryText.empty() ? kp::kPostingHeldBytes : HeldBytes(o.memoryText).value_or(0);
  // The entries wait beside the ledger files until they are written; a run
  // that writes nothing reads and checks only.
  const std::optional<kp::YearMonth> givenPeriod = kp::ParsePeriod(o.periodText);
  // With --check, or a period that cannot be read, the directory is not even looked at. Only the
  // yes or no is kept here; the tests further down find out the reason again.
  const bool writes =
      !o.check && (o.periodText.empty() || givenPeriod) && std::filesystem::is_directory(o.to);
  // An empty path stands for a run that writes nothing. A period that cannot be read is passed on
  // as none and refused below, after the journal's own errors.
  kp::JournalFilePosting posting(o.journalPath, givenPeriod, &kp::platform::CodePointToCp437,
                                 writes ? std::filesystem::path(o.to) : std::filesystem::path(),
                                 held);
  const kp::StreamedPosting& result = posting.result();
  // Journal errors come before trouble with the client code, the period or the directory, so a run
  // with both kinds returns the journal's status.
  if (const std::optional<int> failed = ReportErrors(o.journalPath, result.parse)) return *failed;

  for (char& c : o.client) c = kp::text::Upper(c);
  // --client wins over the journal's header, which is used only when the option is empty. Either
  // one must then pass the IsClientCode test, as the code becomes part of the file names.
  if (o.client.empty()) o.client = result.parse.journal.header.client;
  if (o.client.empty()) return Usage("no client code: give --client or a \"; client:\" header");
  if (!kp::IsClientCode(o.client)) return Usage("the client code is one or two letters or digits");
  // givenPeriod alone cannot tell a missing --period from an unreadable one; the option's text
  // does.
  if (!o.periodText.empty() && !givenPeriod) {
    return Usage("the period \"" + o.periodText + "\" is neither MMYY nor YYYY-MM");
  }
  if (!result.period) return Usage("the journal has no transactions: give --period");

  // Shown even with --quiet, and ahead of the return for --check so that both kinds of run print
  // them.
  for (const std::string& w : result.warnings)
    std::fprintf(stderr, "glpost: warning: %s\n", w.c_str());
  if (o.check) {
    if (!o.quiet)
      std::printf("glpost: %s checked: %s; nothing written\n", o.journalPath.c_str(),
                  Counts(result).c_str());
    return 0;
  }
  // --check has returned and an unreadable period was refused above, so `writes` can be false here
  // only because --to is not a directory.
  if (!writes) {
    std::fprintf(stderr, "glpost: %s is not a directory; nothing written\n", o.to.c_str());
    return 3;
  }
  // The only call to Write, placed after the tests above so that each of them can still end the
  // run before it.
  const std::vector<std::string> names = posting.Write(o.client);
  if (!o.quiet) {
    std::printf("glpost: client %s, fiscal year from %s, posted through %s: %s, %s\n",
                o.client.c_str(), MonthText(result.fiscalYearStart).c_str(),
                MonthText(*result.period).c_str(), kp::text::Count(result.months, "month").c_str(),
                Counts(result).c_str());
    std::printf("glpost: wrote %zu files into %s: %s ... %s\n", names.size(), o.to.c_str(),
                names.front().c_str(), names.back().c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const std::optional<int> done =
      kp::cli::OptionParser("glpost", kUsage)
          .Value("--to", o.to, "--to needs a directory")
          .Value("--client", o.client, "--client needs a code")
          .Value("--period", o.periodText, "--period needs a month")
          .Value("--memory", o.memoryText, "--memory needs a number of megabytes",
                 [](const std::string& v) -> std::optional<std::string> {
                   // No value accepts the option and a text is the complaint. Post relies on this:
                   // its value_or(0) would turn a bad number into a limit of 0 bytes.
                   if (HeldBytes(v)) return std::nullopt;
                   return "--memory takes a whole number of megabytes, 0 to 65536";
                 })
          .Flag("--check", o.check)
          .Flag("--quiet", o.quiet)
          .Operand(o.journalPath, "one journal only")
          .Parse(argc, argv);
  if (done) return *done;
  if (o.journalPath.empty()) return Usage("the journal is missing");
  // --check writes nothing, so it alone may go without a directory.
  if (o.to.empty() && !o.check) return Usage("--to DIR is missing");
  // The lambda holds `o` by reference and Post changes the client in it, so `o` must outlive this
  // call.
  return kp::cli::RunWork("glpost", [&] { return Post(o); });
}
