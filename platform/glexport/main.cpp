// glexport: writes a client's charts of accounts and period transaction
// files as a journal in the subset glpost reads, so the books move to
// plain-text accounting tools and come back byte for byte.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_line.h"
#include "core/errors.h"
#include "core/file_layer.h"
#include "core/text.h"
#include "ledger/chart.h"
#include "ledger/journal_export.h"
#include "platform/cp437.h"

namespace {

// The option parser in main receives this text, and the options listed here have to match the ones
// registered there.
constexpr std::string_view kUsage =
    "Usage: glexport --from DIR [--client CODE] [--period PERIOD] [--single] [--to FILE] [--quiet]\n"
    "\n"
    "Writes a client's ledger files as a journal that glpost posts back into\n"
    "the same files and hledger reads with the same balances: the header,\n"
    "an account directive per account of the charts, the balances at the\n"
    "start of the first month as opening entries, then every entry of the\n"
    "transaction files. The format is described in docs/journal-format.md.\n"
    "\n"
    "  --from DIR       the client's data directory\n"
    "  --client CODE    one or two letters or digits (default: the only client\n"
    "                   whose charts DIR holds)\n"
    "  --period PERIOD  the last month: MMYY (YY 80-99 is 19YY, else 20YY) or\n"
    "                   YYYY-MM (default: the client's latest chart)\n"
    "  --single         that month alone (default: the fiscal year through it,\n"
    "                   from its first month with a chart)\n"
    "  --to FILE        write the journal there (default: standard output)\n"
    "  --quiet          print only errors and warnings\n"
    "\n"
    "glexport posts the journal again in memory and warns about every file\n"
    "that would not come back byte for byte.\n"
    "Exit status: 0 written, 1 the books cannot be written as a journal\n"
    "(nothing written), 2 wrong usage, 3 a file could not be read or written.\n";

int Usage(const std::string& problem) {
  return kp::cli::UsageError("glexport", problem, std::cerr);
}

// The remainders keep both numbers to two digits, which also bounds the text well inside the
// buffer: March 1993 gives "03/93" and March 2005 gives "03/05".
std::string MonthText(kp::YearMonth ym) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d", ym.month % 100, ym.year % 100);
  return text;
}

// The client codes whose charts lie in dir.
std::vector<std::string> ClientsIn(const std::filesystem::path& dir) {
  std::vector<std::string> clients;
  // With the error_code a directory that cannot be opened gives an empty loop instead of an
  // exception, and the result is then an empty list.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    // Upper case makes the tests below hold for names stored in lower case too.
    name = kp::text::Upper(name);
    // The name is "C", a code of one or two characters, four more characters and ".GL1", hence 10
    // or 11 in all. The code length follows by taking off the nine fixed characters: "CAB0193.GL1"
    // has 11, so substr(1, 2) gives "AB".
    if (name.size() < 10 || name.size() > 11 || name[0] != 'C' || !name.ends_with(".GL1")) continue;
    const std::string client = name.substr(1, name.size() - 9);
    // A name of the right shape is not enough; the code counts when ChartMonthsIn finds charts for
    // it.
    if (!kp::ChartMonthsIn(dir, client).empty()) clients.push_back(client);
  }
  // A client with twelve monthly charts is collected twelve times. unique drops neighbouring
  // duplicates alone, so the sort has to come first; without this step main would take one client
  // for several.
  std::sort(clients.begin(), clients.end());
  clients.erase(std::unique(clients.begin(), clients.end()), clients.end());
  return clients;
}

// Exports the months and writes the journal; the exit status.
int Export(const std::string& from, const std::string& to, const std::string& client,
           kp::YearMonth period, bool single, bool quiet) {
  // The last argument is the reverse of --single: true asks for the fiscal year through the
  // period, false for that month alone.
  const std::vector<kp::LedgerMonth> months = kp::LoadLedgerMonths(from, client, period, !single);
  const kp::JournalExport exported = kp::ExportJournal(client, months, &kp::platform::Cp437Glyph);
  for (const std::string& w : exported.warnings)
    std::fprintf(stderr, "glexport: warning: %s\n", w.c_str());
  for (const std::string& e : exported.errors) std::fprintf(stderr, "glexport: %s\n", e.c_str());
  // Tested after both lists are printed, so the warnings are seen even when errors stop the
  // export. Nothing has been written up to here.
  if (!exported.ok()) {
    std::fprintf(stderr, "glexport: %zu error(s); nothing written\n", exported.errors.size());
    return 1;
  }
  // Posts the text back in memory and compares it with the months it came from, using the reverse
  // of the character mapping given to ExportJournal. Differences are warnings: the journal is
  // still written and the status stays 0.
  for (const std::string& d :
       kp::RepostDifferences(exported.text, client, months, &kp::platform::CodePointToCp437)) {
    std::fprintf(stderr, "glexport: warning: %s\n", d.c_str());
  }
  // The journal has standard output to itself; messages and the closing summary go to stderr, so
  // the output can be piped into another program.
  if (to.empty()) {
    std::fwrite(exported.text.data(), 1, exported.text.size(), stdout);
    // stdout is buffered, so a full disk or closed pipe may show up no earlier than the flush.
    if (std::fflush(stdout) != 0) {
      std::fprintf(stderr, "glexport: cannot write the journal to standard output\n");
      return 3;
    }
  } else {
    // The span views the text's own bytes without a copy; exported stays alive until the call
    // returns.
    kp::ReplaceFile(to, std::span(reinterpret_cast<const std::uint8_t*>(exported.text.data()),
                                  exported.text.size()));
  }
  if (!quiet) {
    // Without --to the last two arguments are both empty and the line ends after the transaction
    // count.
    std::fprintf(stderr, "glexport: client %s, %s to %s: %s, %s, %s%s%s\n", client.c_str(),
                 MonthText(months.front().month).c_str(), MonthText(months.back().month).c_str(),
                 kp::text::Count(months.size(), "month").c_str(),
                 kp::text::Count(exported.accounts, "account").c_str(),
                 kp::text::Count(exported.transactions, "transaction").c_str(),
                 to.empty() ? "" : " written to ", to.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string from;
  std::string to;
  std::string client;
  std::string periodText;
  bool single = false;
  bool quiet = false;
  const std::optional<int> done = kp::cli::OptionParser("glexport", kUsage)
                                      .Value("--from", from, "--from needs a directory")
                                      .Value("--to", to, "--to needs a file")
                                      .Value("--client", client, "--client needs a code")
                                      .Value("--period", periodText, "--period needs a month")
                                      .Flag("--single", single)
                                      .Flag("--quiet", quiet)
                                      .Parse(argc, argv);
  if (done) return *done;
  if (from.empty()) return Usage("--from DIR is missing");
  // Comes before ClientsIn, which would report a wrong path as a directory without charts.
  if (!std::filesystem::is_directory(from)) {
    std::fprintf(stderr, "glexport: %s is not a directory\n", from.c_str());
    return 3;
  }
  client = kp::text::Upper(client);
  // Without --client the choice must be clear: exactly one client in the directory. None and
  // several are both usage errors, with different messages.
  if (client.empty()) {
    const std::vector<std::string> clients = ClientsIn(from);
    if (clients.size() != 1) {
      return Usage(clients.empty() ? "no charts of accounts in " + from
                                   : "charts of several clients in " + from + ": give --client");
    }
    client = clients.front();
  }
  // Covers a code found by ClientsIn as well as a typed one, since ClientsIn tests the shape of
  // the name but not the characters of the code.
  if (!kp::IsClientCode(client)) return Usage("the client code is one or two letters or digits");
  std::optional<kp::YearMonth> period;
  if (!periodText.empty()) {
    period = kp::ParsePeriod(periodText);
    if (!period) return Usage("the period \"" + periodText + "\" is neither MMYY nor YYYY-MM");
  } else {
    const std::vector<kp::YearMonth> months = kp::ChartMonthsIn(from, client);
    if (months.empty()) {
      std::fprintf(stderr, "glexport: no chart of accounts of client %s in %s\n", client.c_str(),
                   from.c_str());
      return 3;
    }
    // Relies on ChartMonthsIn listing the months oldest first, so that back() is the latest chart.
    period = months.back();
  }
  // period holds a value here, because both branches above set it or return. Export catches
  // nothing itself; what loading or replacing a file throws passes to RunWork.
  return kp::cli::RunWork("glexport",
                          [&] { return Export(from, to, client, *period, single, quiet); });
}
