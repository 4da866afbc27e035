// kp_bench_gen: the benchmark's client data.
//
//   kp_bench_gen journal --lines N [--accounts 5000] [--months 12] [--seed S] --out FILE
//       writes a journal of N transaction lines over the months of fiscal
//       year 2025 (ending in December), with opening balances dated
//       2024-12-31, in the journal format glpost reads, which hledger and
//       ledger read as well;
//   kp_bench_gen post --journal FILE --period MMYY --dir DIR [--client BM]
//       posts it as glpost does (parse, post, write the charts and
//       transaction files of every month into DIR).
//
// Both print "key=value" lines on stdout for kp_bench.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "ledger/journal.h"

namespace {

// Only differences between two readings mean anything.
double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Keys keep their dashes, as in "--lines".
struct Args {
  std::map<std::string, std::string> values;
  std::string Get(const std::string& key, const std::string& fallback = "") const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
  }
  long Number(const std::string& key, long fallback) const {
    auto it = values.find(key);
    // Text that does not begin with a number gives 0, not the fallback; the fallback is for an
    // absent key.
    return it == values.end() ? fallback : std::strtol(it->second.c_str(), nullptr, 10);
  }
};

// --- accounts ------------------------------------------------------------------

enum Kind { kCash, kAsset, kReceivable, kLiability, kTax, kEquity, kRevenue, kExpense, kKinds };

struct Account {
  std::string journalName;  // "10000 Cash in Bank"
  Kind kind;
  // The statement line written into the account's directive in the journal.
  int line;
};

struct Chart {
  std::vector<Account> accounts;
  // For each Kind, the indexes of its accounts in the list above.
  std::vector<std::vector<int>> byKind = std::vector<std::vector<int>>(kKinds);
  int cash = 0;
};

// With 5000 accounts: 1 cash, 500 assets, 300 receivables, 350 payables, 50 taxes, 50 equity, 750
// revenue, and the 2999 left over are expenses.
Chart MakeChart(int count) {
  // Shares of the chart; expenses take what is left.
  struct Group {
    Kind kind;
    char lead;
    double share;
    int firstLine, lines;
    const char* word;
  };
  static const Group kGroups[] = {
      {kAsset, '1', 0.10, 2, 6, "Asset"},        {kReceivable, '1', 0.06, 8, 2, "Receivable"},
      {kLiability, '2', 0.07, 10, 8, "Payable"}, {kTax, '2', 0.01, 18, 2, "Tax withheld"},
      {kEquity, '3', 0.01, 20, 5, "Equity"},     {kRevenue, '4', 0.15, 40, 10, "Revenue"},
      {kExpense, '5', 0.60, 50, 49, "Expense"},
  };
  Chart c;
  c.accounts.push_back({"10000 Cash in Bank", kCash, 1});
  c.byKind[kCash].push_back(0);
  int left = count - 1;
  std::map<char, int> next;  // running number within the leading digit
  // Serial 0 of this digit is the cash account, 10000. The other digits start at 0, the map's
  // default. Assets and receivables share the counter, so with 5000 accounts the receivables begin
  // at 10501.
  next['1'] = 1;
  for (std::size_t g = 0; g < std::size(kGroups); ++g) {
    const Group& group = kGroups[g];
    // The last group takes the remainder, so rounding the shares down loses no account. The others
    // get at least one while any are left.
    int n = g + 1 == std::size(kGroups) ? left : std::max(1, static_cast<int>(count * group.share));
    n = std::min(n, left);
    left -= n;
    for (int i = 0; i < n; ++i) {
      // Five digits, seven past the first 9999 of a leading digit (a chart
      // of tens of thousands of accounts).
      const int serial = next[group.lead]++;
      if (serial > 999999) throw std::invalid_argument("too many accounts for seven-digit numbers");
      char number[16];
      // Serial 9999 under '1' gives 19999 and serial 10000 gives 1010000. Six digits after the
      // lead are the most this format holds, hence the limit above.
      std::snprintf(number, sizeof number, serial > 9999 ? "%c%06d" : "%c%04d", group.lead, serial);
      char name[64];
      std::snprintf(name, sizeof name, "%s %s %04d", number, group.word, i + 1);
      // The size before the push is the index the new account is about to get.
      c.byKind[group.kind].push_back(static_cast<int>(c.accounts.size()));
      c.accounts.push_back({name, group.kind, group.firstLine + i % group.lines});
    }
  }
  return c;
}

// --- entries ---------------------------------------------------------------------

struct Line {
  // Index into Chart::accounts.
  int account;
  // Signed whole cents, so the lines of an entry add up to exactly zero with no rounding.
  long long cents;
};

class Generator {
 public:
  // Holds a reference, so the chart must outlive the generator. The seed fixes the random
  // sequence, but the standard distributions may turn it into other values under another standard
  // library.
  Generator(const Chart& chart, unsigned long seed) : chart_(chart), rng_(seed) {}

  // The list must not be empty; the minimum of 20 accounts in WriteJournal gives every kind at
  // least one.
  int Pick(Kind kind) {
    const std::vector<int>& v = chart_.byKind[kind];
    // A few accounts of each kind are busy, most are quiet.
    std::uniform_real_distribution<double> u(0, 1);
    const double x = u(rng_);
    // Squaring x pulls the choice towards the front: of 100 accounts, the half of the draws with x
    // below 0.5 land on the first 25.
    const std::size_t i = static_cast<std::size_t>(static_cast<double>(v.size()) * x * x);
    // Rounding can make the distribution return its upper bound, which would index one past the
    // end.
    return v[std::min(i, v.size() - 1)];
  }
  long long Cents(long long low, long long high) {
    return std::uniform_int_distribution<long long>(low, high)(rng_);
  }
  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  // Builds one entry as text: date and description, postings, blank line. Each branch leaves the
  // rest of the heading in buf and a set of lines that sums to zero.
  std::string Transaction(int month, int lines) {
    std::vector<Line> l;
    std::string head;
    char buf[96];
    // Stays within the shortest day count needed, so every date exists; day 31 is not used.
    const int day = Int(1, month == 2 ? 28 : 30);
    std::snprintf(buf, sizeof buf, "2025-%02d-%02d", month, day);
    head = buf;
    // The thresholds below are percentages: 35 checks, 10 payroll, 15 sales, 15 deposits, 17
    // journal entries, 2 closings, 4 vouchers and 2 with a numeric code.
    const int kind = Int(0, 99);
    if (lines < 2) lines = 2;
    if (kind < 35) {  // check: expenses against the bank
      long long total = 0;
      for (int i = 0; i < lines - 1; ++i) {
        const long long c = Cents(500, 250000);
        total += c;
        l.push_back({Pick(kExpense), c});
      }
      l.push_back({chart_.cash, -total});
      // Payroll uses the same counter, so a check number never repeats within a run; the first is
      // 1001.
      std::snprintf(buf, sizeof buf, " (%d) Payee %05d  ; code: CK", ++check_, Int(1, 99999));
    } else if (kind < 45) {  // payroll check
      long long gross = Cents(100000, 600000), net = gross;
      l.push_back({Pick(kExpense), gross});
      for (int i = 0; i < lines - 2; ++i) {
        // About 5% of gross each. At the largest entry of 11 lines, nine of these take at most
        // 539.91 from a gross of 1000.00, so net pay stays positive. With two lines there are none
        // and net equals gross.
        const long long w = gross / 20 + Cents(0, 999);
        net -= w;
        l.push_back({Pick(kTax), -w});
      }
      l.push_back({chart_.cash, -net});
      std::snprintf(buf, sizeof buf, " (%d) Payroll emp %04d  ; code: PR", ++check_, Int(1, 9999));
    } else if (kind < 60) {  // sales on account
      long long total = 0;
      for (int i = 0; i < lines - 1; ++i) {
        const long long c = Cents(1000, 500000);
        total += c;
        l.push_back({Pick(kRevenue), -c});
      }
      // The total is known only after the loop, yet its line is to lead the entry, so it goes in
      // at the front.
      l.insert(l.begin(), {Pick(kReceivable), total});
      std::snprintf(buf, sizeof buf, " (S%03d) Invoice %06d  ; code: SA", Int(0, 999),
                    Int(1, 999999));
    } else if (kind < 75) {  // deposit of receipts
      long long total = 0;
      for (int i = 0; i < lines - 1; ++i) {
        const long long c = Cents(1000, 500000);
        total += c;
        l.push_back({Pick(kReceivable), -c});
      }
      l.insert(l.begin(), {chart_.cash, total});
      std::snprintf(buf, sizeof buf, " (D%03d) Deposit %02d/%02d  ; code: DP", Int(0, 999), month,
                    day);
    } else if (kind < 92) {  // journal entry, some with a voucher number
      // Draws the postings before the heading. Changing the order of draws changes the journal a
      // seed produces.
      Free(l, lines);
      if (Int(0, 4) == 0) {
        std::snprintf(buf, sizeof buf, " (#%d) Adjustment %04d  ; code: JE", Int(1, 99999),
                      Int(1, 9999));
      } else {
        std::snprintf(buf, sizeof buf, " (J%03d) Reclass %05d  ; code: JE", Int(0, 999),
                      Int(1, 99999));
      }
    } else if (kind < 94) {  // monthly closing
      Free(l, lines);
      // The number is the month's, so all closings of one month share it.
      std::snprintf(buf, sizeof buf, " (MC%02d) Month end %02d  ; code: MC", month, month);
    } else if (kind < 98) {  // voucher
      Free(l, lines);
      std::snprintf(buf, sizeof buf, " (%d) Voucher %05d  ; code: VR", Int(1, 999999),
                    Int(1, 99999));
    } else {  // another code
      Free(l, lines);
      const int code = Int(10, 20);
      std::snprintf(buf, sizeof buf, " (%d) Document %04d  ; code: %d", Int(1, 999999),
                    Int(1, 9999), code);
    }
    head += buf;
    head += '\n';
    for (const Line& x : l) Posting(head, chart_, x);
    head += '\n';
    return head;
  }

  static void Posting(std::string& out, const Chart& chart, const Line& x) {
    out += "    ";
    out += chart.accounts[static_cast<std::size_t>(x.account)].journalName;
    // Two spaces end the account name in this format; a single one would be read as part of the
    // name, which has spaces itself.
    out += "  ";
    // The sign is printed apart because dividing would lose it for small amounts: -5 cents becomes
    // "-0.05", though -5 / 100 is 0.
    const long long a = x.cents < 0 ? -x.cents : x.cents;
    char amount[32];
    std::snprintf(amount, sizeof amount, "%s%lld.%02lld\n", x.cents < 0 ? "-" : "", a / 100,
                  a % 100);
    out += amount;
  }

 private:
  // Any accounts; the last line balances the others.
  void Free(std::vector<Line>& l, int lines) {
    long long total = 0;
    for (int i = 0; i < lines - 1; ++i) {
      // Relies on the order of the enum: the range from kAsset to kExpense is every kind except
      // cash.
      const Kind k = static_cast<Kind>(Int(kAsset, kExpense));
      long long c = Cents(100, 300000);
      if (Int(0, 1) == 0) c = -c;
      total += c;
      l.push_back({Pick(k), c});
    }
    // This line may come out with either sign, and can be far larger than the others.
    l.push_back({Pick(kExpense), -total});
  }

  const Chart& chart_;
  std::mt19937_64 rng_;
  int check_ = 1000;
};

// Opening balances of the balance-sheet accounts, ten to a transaction,
// each balanced against the first equity account.
long AppendOpeningBalances(std::string& text, const Chart& chart, Generator& gen) {
  long openingTransactions = 0;
  std::vector<Line> group;
  const int equity = chart.byKind[kEquity].front();
  auto flush = [&] {
    // Reached by the last call when the accounts divided evenly into tens; without the check it
    // would write an entry of two missing halves, one zero posting.
    if (group.empty()) return;
    long long total = 0;
    for (const Line& x : group) total += x.cents;
    text += "2024-12-31 (OB) Opening balances  ; code: JE\n";
    for (const Line& x : group) Generator::Posting(text, chart, x);
    // Makes a full group eleven postings long.
    Generator::Posting(text, chart, {equity, -total});
    text += '\n';
    group.clear();
    ++openingTransactions;
  };
  for (std::size_t i = 0; i < chart.accounts.size(); ++i) {
    const Account& a = chart.accounts[i];
    // Equity receives the balancing amounts instead, and revenue and expenses start the year at
    // zero.
    if (a.kind == kEquity || a.kind == kRevenue || a.kind == kExpense) continue;
    long long c = gen.Cents(10000, 50000000);
    // Payables and withheld taxes open with credit balances, which are negative here.
    if (a.kind == kLiability || a.kind == kTax) c = -c;
    group.push_back({static_cast<int>(i), c});
    if (group.size() == 10) flush();
  }
  flush();
  return openingTransactions;
}

// N lines spread evenly over the months; 2 to 11 lines an entry, mostly 2 to 4.
// Returns the lines written; `transactions` counts the entries.
long AppendMonths(std::string& text, Generator& gen, long lines, int months, long& transactions) {
  long written = 0;
  for (int m = 1; m <= months; ++m) {
    // The first months take the remainder: 100 lines over 12 months gives 9 to each of the first
    // four and 8 to the rest.
    long quota = lines / months + (m <= lines % months ? 1 : 0);
    while (quota > 0) {
      // Drawn evenly, so repeated values are the more frequent sizes: 3 of 12 entries have two
      // lines, 1 of 12 has eleven.
      static const int kSizes[] = {2, 2, 2, 3, 3, 3, 4, 4, 5, 6, 8, 11};
      int k = kSizes[gen.Int(0, static_cast<int>(std::size(kSizes)) - 1)];
      if (k > quota) k = static_cast<int>(quota);
      // Avoids leaving one line, which could not balance: with 5 left a draw of 4 becomes 5, and
      // with 12 left a draw of 11 becomes 10.
      if (quota - k == 1) k = k < 11 ? k + 1 : k - 1;
      if (k < 2) k = 2;  // only when a month's quota is a single line
      text += gen.Transaction(m, k);
      // Goes to -1 after a single-line month was raised to two, which also ends the loop. The
      // total written can then exceed the lines asked for, so the caller prints the returned
      // count.
      quota -= k;
      written += k;
      ++transactions;
    }
  }
  return written;
}

// The whole journal is built in memory and written at once, which lets generating and writing be
// timed apart.
int WriteJournal(const Args& args) {
  const long lines = args.Number("--lines", 10000);
  const int accountCount = static_cast<int>(args.Number("--accounts", 5000));
  const int months = static_cast<int>(args.Number("--months", 12));
  const unsigned long seed = static_cast<unsigned long>(args.Number("--seed", 1988));
  const std::string out = args.Get("--out");
  if (out.empty() || lines < 2 || accountCount < 20 || months < 1 || months > 12) {
    std::fprintf(
        stderr,
        "kp_bench_gen journal: --lines N (2+) --accounts A (20+) --months 1..12 --out FILE\n");
    return 2;
  }
  const double t0 = Seconds();
  const Chart chart = MakeChart(accountCount);
  Generator gen(chart, seed);

  std::string text;
  // An estimate only; if it falls short, the string grows.
  text.reserve(static_cast<std::size_t>(lines) * 45 + static_cast<std::size_t>(accountCount) * 60 +
               4096);
  text +=
      "; client: BM\n"
      "; company: Benchmark Client\n"
      "; fiscal-year-end: 12\n"
      "; cash-account: 10000\n"
      "; income-line: 40\n\n";
  // Declares every account, including those no entry happens to use.
  for (const Account& a : chart.accounts) {
    text += "account " + a.journalName + "  ; line: " + std::to_string(a.line) + ", side: D\n";
  }
  text += '\n';

  // Draws from the same generator as the months, so swapping the two calls would change every
  // amount for a given seed.
  const long openingTransactions = AppendOpeningBalances(text, chart, gen);

  long transactions = 0;
  const long written = AppendMonths(text, gen, lines, months, transactions);
  const double t1 = Seconds();
  std::FILE* f = std::fopen(out.c_str(), "wb");
  // Closing is checked too, because buffered data may meet a full disk only then.
  if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(), std::strerror(errno));
    return 1;
  }
  const double t2 = Seconds();
  // The lines and transactions leave out the opening balances, which have a count of their own.
  std::printf("lines=%ld\ntransactions=%ld\nopening_transactions=%ld\naccounts=%zu\nbytes=%zu\n",
              written, transactions, openingTransactions, chart.accounts.size(), text.size());
  std::printf("generate_s=%.6f\nwrite_s=%.6f\n", t1 - t0, t2 - t1);
  return 0;
}

int Post(const Args& args) {
  const std::string journalPath = args.Get("--journal");
  const std::string dir = args.Get("--dir");
  const std::string client = args.Get("--client", "BM");
  // Holds no value when the text is not a period, which the check below turns into the usage
  // message.
  const std::optional<kp::YearMonth> period = kp::ParsePeriod(args.Get("--period", "1225"));
  if (journalPath.empty() || dir.empty() || !period) {
    std::fprintf(stderr, "kp_bench_gen post: --journal FILE --period MMYY --dir DIR\n");
    return 2;
  }
  std::filesystem::create_directories(dir);
  const double t0 = Seconds();
  const kp::JournalParse parse = kp::ParseJournalFile(journalPath);
  const double t1 = Seconds();
  if (!parse.ok()) {
    // Ten messages at most, so a journal that is wrong throughout does not flood the log.
    for (std::size_t i = 0; i < parse.errors.size() && i < 10; ++i) {
      std::fprintf(stderr, "%s: %s\n", journalPath.c_str(),
                   kp::FormatJournalError(parse.errors[i]).c_str());
    }
    return 1;
  }
  const kp::Posting posting = kp::PostJournal(parse.journal, *period);
  const double t2 = Seconds();
  const std::vector<std::string> names = kp::WriteLedgerFiles(posting, client, dir);
  const double t3 = Seconds();
  // Counted after the last clock reading, so the counting is in none of the times.
  std::size_t entries = 0, lines = 0;
  for (const kp::PostedMonth& m : posting.months) {
    entries += m.entries.size();
    for (const kp::PostedEntry& e : m.entries) lines += e.lines.size();
  }
  std::printf("parse_s=%.6f\npost_s=%.6f\nwrite_s=%.6f\ntotal_s=%.6f\n", t1 - t0, t2 - t1, t3 - t2,
              t3 - t0);
  std::printf("posted_entries=%zu\nposted_lines=%zu\nfiles=%zu\nwarnings=%zu\n", entries, lines,
              names.size(), posting.warnings.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kp_bench_gen journal|post [--key value]...\n");
    return 2;
  }
  Args args;
  // Takes the arguments in pairs after the command; a key given twice keeps its last value.
  for (int i = 2; i + 1 < argc; i += 2) args.values[argv[i]] = argv[i + 1];
  const std::string command = argv[1];
  try {
    if (command == "journal") return WriteJournal(args);
    if (command == "post") return Post(args);
  } catch (const std::exception& e) {
    // Exceptions, such as the one for too many accounts, end as exit code 1 with a message; wrong
    // usage gives 2.
    std::fprintf(stderr, "kp_bench_gen %s: %s\n", command.c_str(), e.what());
    return 1;
  }
  std::fprintf(stderr, "kp_bench_gen: unknown command %s\n", command.c_str());
  return 2;
}
