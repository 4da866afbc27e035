// glexport against glpost: ledger files out as a journal and back in, byte
// for byte; hledger reads the journal with the charts' balances; files glpost
// could not have written (odd CP437 texts, text references) survive too.
#include "ledger/journal_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "core/errors.h"
#include "core/mbf.h"
#include "ledger/journal.h"
#include "platform/cp437.h"
#include "tests/support/test_files.h"

namespace kp {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
// KP_SOURCE_DIR and KP_PROGRAM_DIR have to be defined by the build; there is no fallback here.
const fs::path kDemo = fs::path(KP_SOURCE_DIR) / "data" / "demo" / "demo.journal";
const fs::path kBin = fs::path(KP_PROGRAM_DIR);

std::string Errors(const JournalParse& p) {
  std::string out;
  for (const JournalError& e : p.errors) out += FormatJournalError(e) + "\n";
  return out;
}

// An empty list gives an empty string, so comparing the result with "" both demands that there are
// no messages and prints the ones there are.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// The months of a posting as glexport reads them from a data directory.
std::vector<LedgerMonth> MonthsOf(const Posting& posting, const std::string& client) {
  // The files come in pairs in month order, the chart first and its transactions second, so month
  // m has them at 2m and 2m + 1.
  const std::vector<LedgerFile> files = BuildLedgerFiles(posting, client);
  std::vector<LedgerMonth> months;
  for (std::size_t m = 0; m < posting.months.size(); ++m) {
    months.push_back({posting.months[m].month, files[2 * m].bytes, files[2 * m + 1].bytes});
  }
  return months;
}

// Journal text -> files -> journal -> files: the second files are the first.
void ExpectRoundTrip(const std::string& journal, YearMonth period, const std::string& client) {
  const JournalParse p = ParseJournal(journal, &platform::CodePointToCp437);
  ASSERT_TRUE(p.ok()) << Errors(p);
  const std::vector<LedgerMonth> months = MonthsOf(PostJournal(p.journal, period), client);
  // The second pass exports the last month alone. The entries of earlier months are then absent,
  // so what they left in the balances has to come from that month's chart.
  for (const bool single : {false, true}) {
    // The span refers to the vector's own elements, so months must stay alive and unchanged while
    // exported is in use.
    const std::span<const LedgerMonth> exported = single
                                                      ? std::span<const LedgerMonth>(months).last(1)
                                                      : std::span<const LedgerMonth>(months);
    const JournalExport e = ExportJournal(client, exported, &platform::Cp437Glyph);
    ASSERT_TRUE(e.ok()) << Lines(e.errors);
    EXPECT_TRUE(e.warnings.empty()) << Lines(e.warnings);
    // RepostDifferences posts the exported text again and reports where the result departs from
    // the given files, so an empty result means equal bytes.
    EXPECT_EQ(Lines(RepostDifferences(e.text, client, exported, &platform::CodePointToCp437)), "")
        << (single ? "single month\n" : "whole year\n") << e.text;
  }
}

TEST(Glexport, DemoClientRoundTripsByteForByte) {
  // June 2026 is the twelfth month of the demo client's fiscal year and January 2026 the seventh,
  // so a full and a part year are both posted.
  ExpectRoundTrip(test::ReadText(kDemo), {2026, 6}, "DM");
  ExpectRoundTrip(test::ReadText(kDemo), {2026, 1}, "DM");
}

// Generated clients: random charts (names with CP437 letters, odd blanks and
// punctuation), every kind of code and reference, amounts up to millions.
std::string GeneratedJournal(unsigned seed) {
  // The standard fixes the output of mt19937 for a given seed, and a plain remainder keeps it the
  // same with any library, so a failing seed reproduces its journal.
  std::mt19937 random(seed);
  // Gives 0 to n - 1; n must be above zero.
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // The 14 in pick(14) below is the length of this list, so the two have to change together.
  const char* words[] = {"Caf\u00e9", "Bank",      "Ma\u00f1ana", "Stra\u00dfe", "A/R",
                         "50% off",   "#1",        "M&M's",       "\u00bd-year", "x(old)",
                         "x:y",       "\u2591box", "Rent",        "Sales"};
  // Joins random words until one draw in three stops it or the next word no longer fits, and then
  // returns the text without that word. If the very first word does not fit, the result is "X", so
  // a text is never empty.
  const auto text = [&](std::size_t most) {
    std::string s;
    while (true) {
      const std::string w = words[pick(14)];
      std::string next = s.empty() ? w : s + " " + w;
      if (ParseJournal("; company: x\n" + std::string("account 1 ") + next + "  ; line: 1\n",
                       &platform::CodePointToCp437)
              .journal.accounts.empty() ||
          platform::Utf8ToCp437(next).size() > most) {
        return s.empty() ? std::string("X") : s;
      }
      s = next;
      if (pick(3) == 0) return s;
    }
  };
  std::ostringstream j;
  const int yearEnd = 1 + pick(12);
  // The client code made from seed % 10 must agree with the one the test passes to
  // ExpectRoundTrip; seed 12 gives G2 in both places.
  j << "; client: G" << seed % 10 << "\n; company: " << text(30)
    << "\n; fiscal-year-end: " << yearEnd << "\n; layout: " << pick(10)
    << "\n; second-date: " << (pick(2) ? "yes" : "no") << "\n; income-line: 50\n";
  const int accountCount = 3 + pick(30);
  std::vector<std::string> names;
  for (int a = 0; a < accountCount; ++a) {
    // Steps of 37 with at most 29 added keep the numbers distinct and rising: the first account
    // lies in 1000 to 1029, the second in 1037 to 1066. With at most 32 accounts they stay at four
    // digits.
    const std::string number = std::to_string(1000 + a * 37 + pick(30));
    std::string name = number + " " + text(30);
    names.push_back(name);
    j << "account " << name << "  ; number: " << number << ", line: " << pick(100)
      << ", side: " << (pick(4) ? "S" : "D") << "\n";
  }
  // The cash account is given by number alone, which is the part of the name before its first
  // blank.
  j << "; cash-account: " << names[0].substr(0, names[0].find(' ')) << "\n\n";
  const int startYear = 2020 + pick(5);
  const int transactionCount = pick(200);
  for (int t = 0; t < transactionCount; ++t) {
    // Transactions are written in no date order and spread over two calendar years. Stopping at
    // day 28 keeps each date valid in February too.
    const int month = 1 + pick(12);
    const int year = startYear + pick(2);
    const int day = 1 + pick(28);
    const int code = 1 + pick(12);
    std::string reference;
    // These four codes draw a text reference, some starting with "#"; the others get a number from
    // 0 to 9,999,998 or, one time in four, none.
    const bool textCode = code == 2 || code == 4 || code == 5 || code == 6;
    if (textCode) {
      const char* refs[] = {"", "A", "S12", "W01", "#123", "#0", "OB", "\u00c7a"};
      reference = refs[pick(8)];
    } else {
      reference = pick(4) ? std::to_string(pick(9999999)) : "";
    }
    // With a "#" reference on one of these codes the description is kept to 19 characters, one
    // less than the field's 20.
    const std::size_t room = textCode && !reference.empty() && reference[0] == '#' ? 19 : 20;
    j << year << "-" << (month < 10 ? "0" : "") << month << "-" << (day < 10 ? "0" : "") << day;
    if (!reference.empty()) j << " (" << reference << ")";
    j << " " << text(room) << "  ; code: " << code << "\n";
    // One to eleven postings, eleven being the most that an entry can hold.
    const int postings = 1 + pick(11);
    long long sum = 0;
    for (int p = 0; p + 1 < postings; ++p) {
      // Gives -100,000,000 to 99,999,999 cents, so a single posting reaches a million and the
      // balancing one can reach ten million.
      const long long cents = static_cast<long long>(random() % 200000000) - 100000000;
      sum += cents;
      char amount[40];
      // The sign is printed apart from the digits because whole units of a small negative amount
      // are zero: -5 cents would otherwise lose its minus, and here becomes "-0.05".
      std::snprintf(amount, sizeof amount, "%s%lld.%02lld", cents < 0 ? "-" : "",
                    std::llabs(cents) / 100, std::llabs(cents) % 100);
      j << "    " << names[static_cast<std::size_t>(pick(accountCount))] << "  " << amount << "\n";
    }
    // The last posting has no amount, so the parser works out the one that balances the
    // transaction. A lone posting has nothing to balance and gets an explicit 0.
    j << "    " << names[static_cast<std::size_t>(pick(accountCount))]
      << (postings == 1 ? "  0" : "") << "\n\n";
    (void)sum;
  }
  return j.str();
}

int Shell(const std::string& command);

// hledger's balances of an exported journal, by account number (the first
// word of each account name glexport writes).
std::map<std::string, long long> HledgerCents(const test::TempDir& dir, const std::string& text) {
  test::WriteText(dir / "export.journal", text);
  const std::string out = (dir / "bal.txt").string();
  // -N leaves out the total row and --flat prints full account names without a tree, so each
  // output line is one account with its amount first.
  EXPECT_EQ(Shell("hledger -f " + (dir / "export.journal").string() + " bal -N --flat > " + out),
            0);
  std::map<std::string, long long> cents;
  std::istringstream in(test::ReadText(out));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string amount, number;
    fields >> amount >> number;
    // Rounding is needed because the product can fall just under the whole cent: 0.29 * 100 is
    // 28.999999999999996 in a double and would be cut to 28.
    cents[number] = amount == "0" ? 0 : std::llround(std::stod(amount) * 100);
  }
  return cents;
}

TEST(Glexport, GeneratedClientsRoundTripByteForByte) {
  // Without hledger the round trips still run and just the comparison of balances is left out.
  const bool hledger = std::system("hledger --version >/dev/null 2>&1") == 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string journal = GeneratedJournal(seed);
    const JournalParse p = ParseJournal(journal, &platform::CodePointToCp437);
    ASSERT_TRUE(p.ok()) << Errors(p) << journal;
    // Generated years start at 2020, so this is no later than any date in the journal. It also
    // serves as the period when a seed yields no transactions.
    YearMonth latest{2020, 1};
    for (const JournalTransaction& t : p.journal.transactions)
      latest = std::max(latest, t.date.yearMonth());
    const std::string client = "G" + std::to_string(seed % 10);
    ExpectRoundTrip(journal, latest, client);
    if (!hledger || seed > 4) continue;
    // hledger reads the export, names with escapes and CP437 letters too,
    // and its balances are the last chart's.
    const std::vector<LedgerMonth> months = MonthsOf(PostJournal(p.journal, latest), client);
    const JournalExport e = ExportJournal(client, months, &platform::Cp437Glyph);
    test::TempDir dir;
    // Not const, because the lookup below uses operator[], which gives 0 for an account that
    // hledger does not list.
    std::map<std::string, long long> balances = HledgerCents(dir, e.text);
    for (const ChartAccount& a : ReadChart(months.back().chart).chart.accounts) {
      // Numbers are stored padded with blanks, while the map's keys end at the first blank.
      // Without a blank, find returns npos and the whole number is taken.
      const std::string number(a.number.view().substr(0, a.number.view().find(' ')));
      EXPECT_EQ(balances[number], std::llround(a.balance * 100)) << number;
    }
  }
}

// Ledger files from elsewhere: what the old posting programs could store and
// glpost's journal cannot say plainly.
struct ForeignBooks {
  Chart chart;
  std::vector<PostedEntry> entries;
};

// The amount goes through decimal text into its stored form and the double is read back from those
// bytes, so the two fields cannot disagree.
PostedLine Line(std::string_view account, long long cents) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", std::llabs(cents) / 100,
                std::llabs(cents) % 100);
  const auto mbf = DecimalToMbfDouble(text);
  return {AccountNumber::From(account), FromMbfDouble(mbf.data()), mbf};
}

PostedEntry Entry(int code, Reference reference, const std::string& description,
                  std::vector<PostedLine> lines) {
  PostedEntry e;
  e.code = code;
  e.reference = reference;
  e.description = FixedText<20>::From(description);
  // July 15, 2025, which has to lie in the month that ForeignMonth builds.
  e.date = FixedText<6>::From("071525");
  e.lines = std::move(lines);
  return e;
}

// Both amounts are in cents, and the balance already includes the month's change: a change of
// 12095 with a balance of 100095 means the month opened at 880.00.
ChartAccount Account(std::string_view number, std::string_view name, int line, long long change,
                     long long balance) {
  ChartAccount a;
  a.number = AccountNumber::From(number);
  a.name = FixedText<30>::From(name);
  a.lineField = ChartAccount::LineText(line);
  const auto stored = [](long long cents) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", std::llabs(cents) / 100,
                  std::llabs(cents) % 100);
    return DecimalToMbfDouble(text);
  };
  a.periodChangeMbf = stored(change);
  a.periodChange = FromMbfDouble(a.periodChangeMbf->data());
  a.balanceMbf = stored(balance);
  a.balance = FromMbfDouble(a.balanceMbf->data());
  return a;
}

// Encodes the chart and entries directly instead of posting a journal, so texts and faults that
// ParseJournal or PostJournal might not let through reach the exporter. The result is a single
// month, July 2025.
std::vector<LedgerMonth> ForeignMonth(std::vector<PostedEntry> entries,
                                      std::vector<ChartAccount> accounts,
                                      const std::string& company = "Caf\x82 Ol\x82 *") {
  Chart chart;
  chart.header = ChartHeader::Make("", 6);
  // Set after Make so that the field holds the given text as it stands, including the "*" that
  // ends the company name.
  chart.header.nameField = FixedText<30>::From(company);
  chart.header.layoutDigit = '1';
  chart.header.firstIncomeLineField = ChartAccount::LineText(50);
  chart.accounts = std::move(accounts);
  return {{YearMonth{2025, 7}, EncodeChart(chart), WriteTransactionFile(entries)}};
}

TEST(Glexport, TextsGlpostCouldNotHaveWrittenSurvive) {
  // 20-byte descriptions with box and accented letters, control bytes, a
  // leading blank, ";", a backslash, a NUL in the middle; references as text
  // where a number belongs, with ")" and a leading blank, a voucher.
  const std::vector<PostedEntry> entries = {
      Entry(1, ReferenceFromText("AB)C"), "\xB0\xB1\xB2 Caf\x82 na\xA4o 20\x9C"s,
            {Line("1010", -500), Line("6200", 500)}),
      Entry(5, ReferenceFromText(" 1)"), " ;leading\\x41\x01\x1F\x7F\xFF"s,
            {Line("1010", 12345), Line("4010", -12345)}),
      Entry(2, ReferenceFromNumber(42), "Voucher sale\0mid  \0"s,
            {Line("1010", 1), Line("4010", -1)}),
      Entry(4, ReferenceFromNumber(77),
            "Deposit  (x)"s + std::string(7, ' ') + std::string(1, '\0'),
            {Line("1010", 250), Line("4010", -250)}),
      Entry(7, ReferenceFromNumber(12.5f), "(Fraction) voucher"s,
            {Line("1010", 0), Line("4010", 0)}),
      Entry(3, ReferenceFromText("\x00\x01\x02\x03"s), "*payroll!"s,
            {Line("1010", -1), Line("6200", 1)}),
  };
  // Account texts: a doubled blank, a leading blank, ";", a number with a
  // blank and a comma in it.
  const std::vector<ChartAccount> accounts = {
      Account("1010", "Cash  in bank; main", 1, 12095, 100095),
      Account("2,01 X", " Leading blank", 30, 0, -100000),
      Account("4010", "Ventes \x82t\x82", 50, -12596, -12596),
      Account("6200", "[Rent]", 64, 501, 12501)};
  // The accounts have to agree with the entries or the export is refused. For 1010 the lines give
  // -500 + 12345 + 1 + 250 + 0 - 1 = 12095, its stated change, and the four balances add up to
  // zero.
  const std::vector<LedgerMonth> months = ForeignMonth(entries, accounts);
  const JournalExport e = ExportJournal("FX", months, &platform::Cp437Glyph);
  ASSERT_TRUE(e.ok()) << Lines(e.errors);
  EXPECT_EQ(Lines(RepostDifferences(e.text, "FX", months, &platform::CodePointToCp437)), "")
      << e.text;
  // Control bytes appear as \\x escapes. The leading star is escaped as well, since a bare "*"
  // before a description is a status mark in a journal.
  EXPECT_NE(e.text.find("(\\x00\\x01\\x02\\x03) \\x2Apayroll!"), std::string::npos) << e.text;
  // "#" marks a reference stored as a number, as opposed to the text "77". The trailing blanks and
  // NUL of the description are not in the journal text, so posting it again has to restore them.
  EXPECT_NE(e.text.find("2025-07-15 (#77) Deposit  (x)  ; code: DP"), std::string::npos) << e.text;
  // Bytes that have a CP437 glyph come out as that character and not as an escape.
  EXPECT_NE(e.text.find("\u2591\u2592\u2593 Caf\u00e9"), std::string::npos) << e.text;
}

TEST(Glexport, BooksAJournalCannotHoldAreRefused) {
  // Changes and balances both cancel out here, so the cases that use this chart fail because of
  // their entries.
  const std::vector<ChartAccount> balanced = {Account("1010", "Cash", 1, 500, 500),
                                              Account("6200", "Rent", 64, -500, -500)};
  struct Case {
    const char* what;
    std::vector<PostedEntry> entries;
    std::vector<ChartAccount> accounts;
    const char* message;
  };
  PostedEntry wrongDate =
      Entry(1, ReferenceFromNumber(1), "Rent"s, {Line("1010", 500), Line("6200", -500)});
  // The entry balances and matches the chart; just its date, August 15, falls outside the July
  // file.
  wrongDate.date = FixedText<6>::From("081525");
  // Each case breaks one rule and keeps the others where it can. In the first, the chart's changes
  // equal the 5.00 and -4.00 posted and its balances cancel, which leaves the entry's own
  // imbalance to be reported.
  const Case cases[] = {
      {"unbalanced entry",
       {Entry(1, ReferenceFromNumber(1), "Rent"s, {Line("1010", 500), Line("6200", -400)})},
       {Account("1010", "Cash", 1, 500, 500), Account("6200", "Rent", 64, -400, -500)},
       "the entry is not in balance"},
      {"change disagrees",
       {Entry(1, ReferenceFromNumber(1), "Rent"s, {Line("1010", 400), Line("6200", -400)})},
       balanced,
       "account 1010 changes by 5.00 but the month's entries post 4.00"},
      {"unknown account",
       {Entry(1, ReferenceFromNumber(1), "Rent"s, {Line("1010", 500), Line("9999", -500)})},
       balanced,
       "account 9999, which the chart lacks"},
      {"date outside the month", {wrongDate}, balanced, "is not a day of 07/25"},
      {"chart out of balance",
       {},
       {Account("1010", "Cash", 1, 0, 500)},
       "the chart is not in balance"},
  };
  for (const Case& c : cases) {
    const JournalExport e =
        ExportJournal("FX", ForeignMonth(c.entries, c.accounts), &platform::Cp437Glyph);
    EXPECT_FALSE(e.ok()) << c.what;
    // A refused export returns no partial text that a caller could write out by mistake.
    EXPECT_TRUE(e.text.empty()) << c.what;
    EXPECT_NE(Lines(e.errors).find(c.message), std::string::npos)
        << c.what << ": " << Lines(e.errors);
  }
}

// The commands as a user runs them: glpost, glexport, hledger, glpost again.
int Shell(const std::string& command) {
  // std::system returns a wait status, not an exit code, so the code has to be extracted. Anything
  // but a normal exit becomes -1, which no test here expects.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Glexport, CommandsRoundTripAndHledgerAgrees) {
  test::TempDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  const std::string journal = (dir / "dm.journal").string();
  ASSERT_EQ(Shell((kBin / "glpost").string() + " " + kDemo.string() +
                  " --period 0626 --quiet --to " + (dir / "a").string()),
            0);
  ASSERT_EQ(Shell((kBin / "glexport").string() + " --from " + (dir / "a").string() + " --to " +
                  journal + " 2>" + (dir / "err.txt").string()),
            0);
  EXPECT_EQ(test::ReadText(dir / "err.txt").find("warning"), std::string::npos)
      << test::ReadText(dir / "err.txt");
  // No period or client is passed this time, so both have to follow from the exported journal.
  ASSERT_EQ(
      Shell((kBin / "glpost").string() + " " + journal + " --quiet --to " + (dir / "b").string()),
      0);
  std::size_t files = 0;
  for (const auto& f : fs::directory_iterator(dir / "a")) {
    if (f.path().extension() == ".LCK") continue;  // the lock of the client's file set
    ++files;
    EXPECT_EQ(test::ReadBytes(f.path()), test::ReadBytes(dir / "b" / f.path().filename().string()))
        << f.path().filename();
  }
  // Twelve months with a chart and a transaction file each. The count also catches an empty
  // directory, for which the loop above would compare nothing.
  EXPECT_EQ(files, 24u);

  // The skip ends the test, so it stands after the file comparison, which does not need hledger.
  if (Shell("hledger --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "hledger is not installed";
  // hledger's balance at the end of each month is the chart's, for every account.
  for (const char* month : {"0725", "1225", "0626"}) {
    const ChartRead chart = LoadChart(dir / "a" / ChartFileName("DM", month));
    const int mm = std::atoi(std::string(month, 2).c_str());
    const int yy = std::atoi(month + 2);
    char end[32];
    // hledger's -e date is exclusive, so the end is the first day of the next month: "0725" gives
    // 2025-08-01, and "1225" moves into the next year as 2026-01-01.
    std::snprintf(end, sizeof end, "20%02d-%02d-01", mm == 12 ? yy + 1 : yy, mm == 12 ? 1 : mm + 1);
    const std::string out = (dir / "bal.txt").string();
    ASSERT_EQ(Shell("hledger -f " + journal + " bal -N --flat -E -e " + end + " > " + out), 0);
    std::map<std::string, double> hledger;
    std::istringstream text(test::ReadText(out));
    for (std::string line; std::getline(text, line);) {
      std::istringstream fields(line);
      std::string amount;
      std::string number;
      fields >> amount >> number;
      hledger[number] = amount == "0" ? 0.0 : std::stod(amount);
    }
    // Guards the loops below: with empty or misread output the first of them would pass without
    // checking anything.
    ASSERT_GT(hledger.size(), 40u) << month;
    for (const auto& [number, amount] : hledger)
      EXPECT_NE(chart.chart.Find(number), nullptr) << number;
    // Accounts without postings hledger leaves out: their balance is zero.
    for (const ChartAccount& a : chart.chart.accounts) {
      const std::string number(a.number.view().substr(0, a.number.view().find(' ')));
      // operator[] supplies 0.0 for an account missing from hledger's output.
      EXPECT_NEAR(hledger[number], a.balance, 0.001) << month << " " << number;
    }
  }
}

// The months read: the fiscal year from its first month with a chart; a gap
// between charts is an error, not a journal that skips a month.
TEST(Glexport, MonthsOfTheYearFromTheFirstChart) {
  test::TempDir dir;
  const JournalParse p = ParseJournalFile(kDemo, &platform::CodePointToCp437);
  ASSERT_TRUE(p.ok()) << Errors(p);
  WriteLedgerFiles(PostJournal(p.journal, {2026, 6}), "DM", dir.path());
  // The last argument chooses between the fiscal year up to the given month and that month alone.
  EXPECT_EQ(LoadLedgerMonths(dir.path(), "DM", {2026, 6}, true).size(), 12u);
  EXPECT_EQ(LoadLedgerMonths(dir.path(), "DM", {2026, 6}, false).size(), 1u);
  // Removing the first two charts moves the start of the year to September and leaves ten months,
  // which is no gap.
  fs::remove(dir / "CDM0725.GL1");
  fs::remove(dir / "CDM0825.GL1");
  const std::vector<LedgerMonth> fromSeptember =
      LoadLedgerMonths(dir.path(), "DM", {2026, 6}, true);
  ASSERT_EQ(fromSeptember.size(), 10u);
  EXPECT_EQ(fromSeptember.front().month, (YearMonth{2025, 9}));
  // The year from September exports and posts back to the same files.
  const JournalExport e = ExportJournal("DM", fromSeptember, &platform::Cp437Glyph);
  ASSERT_TRUE(e.ok()) << Lines(e.errors);
  EXPECT_EQ(Lines(RepostDifferences(e.text, "DM", fromSeptember, &platform::CodePointToCp437)), "");
  // Now December is missing between November and January, so the year is refused. The next check
  // asks for a month that has no chart at all.
  fs::remove(dir / "CDM1225.GL1");
  EXPECT_THROW(LoadLedgerMonths(dir.path(), "DM", {2026, 6}, true), RunError);
  EXPECT_THROW(LoadLedgerMonths(dir.path(), "DM", {2026, 7}, false), RunError);
}

TEST(Glexport, CommandErrors) {
  test::TempDir dir;
  const std::string glexport = (kBin / "glexport").string();
  // Exit code 2 covers missing arguments and a directory from which no client can be chosen; 3
  // means that the client and period were named but have no chart.
  EXPECT_EQ(Shell(glexport + " 2>/dev/null"), 2);
  EXPECT_EQ(Shell(glexport + " --from " + dir.path().string() + " 2>/dev/null"),
            2);  // no charts at all
  EXPECT_EQ(
      Shell(glexport + " --from " + dir.path().string() + " --client DM --period 0626 2>/dev/null"),
      3);
  // A damaged chart: nothing written, exit 1.
  test::WriteText(dir / "CDM0626.GL1", std::string(200, 'x'));
  EXPECT_EQ(Shell(glexport + " --from " + dir.path().string() + " --to " +
                  (dir / "out.journal").string() + " 2>/dev/null"),
            1);
  // The output file must not even be created when the export fails.
  EXPECT_FALSE(fs::exists(dir / "out.journal"));
}

}  // namespace
}  // namespace kp
