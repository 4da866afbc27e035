/*
 * Turns the ledger files of consecutive months into one journal text, or into a list of errors
 * with no text. ExportJournal hands the work to an Exporter, whose Run goes through four stages:
 * parse the files into books_, gather the accounts of all months into accounts_ and index_,
 * compare balances, changes and entries in whole cents, then write. A stage runs if the ones
 * before it left no error, and the writer relies on that: it looks up accounts and dates without
 * testing them again. Texts from the files pass through Escape on their way into the journal
 * lines.
 */
#include "ledger/journal_export.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "core/cp437.h"
#include "core/errors.h"
#include "core/file_layer.h"
#include "core/mbf.h"
#include "ledger/journal_text.h"

namespace kp {

namespace {

using journal_text::Money;

std::string_view TrimRight(std::string_view s) { return text::TrimRight(s); }
int DaysInMonth(YearMonth ym) { return journal_text::DaysInMonth(ym.year, ym.month); }

// Month and two-digit year for messages: March 2001 gives "03/01".
std::string MonthText(YearMonth ym) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d", ym.month % 100, ym.year % 100);
  return text;
}

// Where a text goes decides which bytes it must escape beyond the ones no
// journal text can carry (controls, DEL, the backslash, ";", 0xFF).
enum class Place {
  kDescription,  // leading blank or "(", "*", "!" (they would start a code or a mark)
  kReference,    // ")" ends it; a leading blank would be trimmed
  kName,         // account name: a leading blank, doubled blanks, a leading "(" or "["
  kHeader,       // a header value: leading and trailing blanks are trimmed
  kTagValue,     // tag values: "," separates them too
  kNumber,       // account number: a tag value and the first word of the name: no blank at all
};

// CP437 bytes (trailing blanks already cut where they are padding) as
// journal text.
std::string Escape(std::string_view bytes, Place place, GlyphOfByte glyph) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Without the cast, a byte from 0x80 up would be negative where char is signed, would pass the
    // test for controls and be escaped instead of shown as its character.
    const auto b = static_cast<unsigned char>(bytes[i]);
    bool escape = b < 0x20 || b == 0x7F || b == 0xFF || b == '\\' || b == ';';
    if (b == ' ') {
      const bool first = i == 0;
      const bool last = i + 1 == bytes.size();
      const bool doubled = i > 0 && bytes[i - 1] == ' ';
      escape = first || place == Place::kNumber || (place == Place::kName && doubled) ||
               ((place == Place::kTagValue || place == Place::kHeader) && last);
    }
    if (i == 0 && place == Place::kDescription && (b == '(' || b == '*' || b == '!')) escape = true;
    if (i == 0 && place == Place::kName && (b == '(' || b == '[')) escape = true;
    if (place == Place::kReference && b == ')') escape = true;
    if ((place == Place::kTagValue || place == Place::kNumber) && b == ',') escape = true;
    // The escape test comes first, so glyph is asked for bytes 0x80 to 0xFE and not for 0xFF.
    if (escape) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else if (b >= 0x80) {
      AppendUtf8(out, glyph(b));
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

// Escapes printable bytes too, so that nothing in the result can be taken for a number or a text:
// the bytes 00 00 20 84 give "\x00\x00\x20\x84".
std::string RawReference(const Reference& r) {
  std::string out;
  for (std::uint8_t b : r) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", b);
    out += hex;
  }
  return out;
}

// A reference number glpost writes from digits: a whole number 0..9999999
// that stores back as the same four bytes.
std::optional<long> PlainReferenceNumber(const Reference& r) {
  const float value = ReferenceNumber(r);
  if (!(value >= 0 && value <= 9999999) || std::trunc(value) != value) return std::nullopt;
  // Whole numbers up to 9999999 lie below 2^24, so a float holds them exactly. Converting back
  // catches bytes that read as the same number but are not the form glpost stores; those must go
  // out raw to survive the round trip.
  if (ReferenceFromNumber(value) != r) return std::nullopt;
  return static_cast<long>(value);
}

// The code is the index into the names, which is why entry 0 is an empty filler. Code 5 gives
// "JE", code 12 gives "12".
std::string CodeTag(int code) {
  static constexpr const char* kNames[] = {"", "CK", "SA", "PR", "DP", "JE", "MC", "VR"};
  return code >= 1 && code <= 7 ? kNames[code] : std::to_string(code);
}

// January steps back into December of the year before, which also dates the opening entries of a
// January export.
YearMonth PreviousMonth(YearMonth ym) {
  return ym.month == 1 ? YearMonth{ym.year - 1, 12} : YearMonth{ym.year, ym.month - 1};
}
YearMonth NextMonth(YearMonth ym) {
  return ym.month == 12 ? YearMonth{ym.year + 1, 1} : YearMonth{ym.year, ym.month + 1};
}

std::string IsoDate(YearMonth ym, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", ym.year % 10000, ym.month % 100, day % 100);
  return text;
}

// An amount read from a file, to the cent. `exact` tells whether its bytes
// are the MBF number nearest that decimal (what glpost writes).
struct Cents {
  long long value = 0;
  bool exact = true;
  bool subCent = false;  // more than a hundredth of a cent away from it
};

// `bytes` must point at the stored form of the same amount, with as many bytes as `stored` has.
// The two flags are independent measures: 1.004 gives 100 cents, is not exact, and is 0.4 of a
// cent away, so subCent is set as well. A stored value that is off by less than a hundredth of a
// cent clears `exact` alone.
Cents ToCents(double amount, const std::uint8_t* bytes) {
  Cents c;
  c.value = std::llround(amount * 100);
  const auto stored = DecimalToMbfDouble(Money(c.value));
  c.exact = std::equal(stored.begin(), stored.end(), bytes);
  c.subCent = std::fabs(amount * 100 - static_cast<double>(c.value)) > 0.01;
  return c;
}

// One month after parsing. In books_ these stand in the order of the months given, oldest first,
// so books_.back() is the latest.
struct MonthBooks {
  YearMonth month;
  ChartRead chart;
  TransactionFile transactions;
};

// An account merged over all months. numberText is the escaped number, and journalName is that
// number, a blank and the escaped name; with no name it is the number alone, without a trailing
// blank.
struct Account {
  AccountNumber number;
  FixedText<30> name;
  int line = 0;
  bool detail = false;
  std::string journalName;
  std::string numberText;
};

// Good for a single Run, because Run moves result_ out and the other members keep what they
// gathered. The months are held as a span, so the caller's file bytes must outlive the object.
class Exporter {
 public:
  Exporter(std::string_view client, std::span<const LedgerMonth> months, GlyphOfByte glyph)
      : client_(client), months_(months), glyph_(glyph) {}

  JournalExport Run() {
    if (months_.empty()) {
      result_.errors.emplace_back("no month to export");
      return std::move(result_);
    }
    Read();
    // The order matters: CheckMonths needs index_ to be filled, and Write needs the dates,
    // accounts and balances that CheckMonths has accepted.
    if (result_.ok()) CollectAccounts();
    if (result_.ok()) CheckMonths();
    if (result_.ok()) Write();
    // Counted over chart and transaction amounts together and reported once, since a file written
    // by another program could otherwise give a warning for nearly each amount.
    if (inexact_ > 0) {
      result_.warnings.push_back(
          std::to_string(inexact_) +
          " amounts are not stored as the MBF number nearest their cents; the journal "
          "carries them to the cent and glpost writes them in that form");
    }
    if (!result_.ok()) result_.text.clear();
    return std::move(result_);
  }

 private:
  std::string FileName(const MonthBooks& m, bool chart) const {
    return chart ? ChartFileName(client_, PeriodCode(m.month))
                 : TransactionFileName(client_, PeriodCode(m.month));
  }

  // Parses month by month. A break in the sequence ends the reading at once, while damage in a
  // file is noted and the next month is still read, so that one run reports the damage of all
  // files.
  void Read() {
    for (std::size_t i = 0; i < months_.size(); ++i) {
      const LedgerMonth& lm = months_[i];
      // Checked before parsing: after 11/98 the next month must be 12/98, and after 12/98 it must
      // be 01/99.
      if (i > 0 && lm.month != NextMonth(months_[i - 1].month)) {
        result_.errors.push_back("the months are not consecutive: " + MonthText(lm.month) +
                                 " follows " + MonthText(months_[i - 1].month));
        return;
      }
      MonthBooks m{lm.month, ReadChart(lm.chart), TransactionFile::FromBytes(lm.transactions)};
      // Problems that cost data stop the export, since a journal made from the rest would not
      // stand for the file. The others are passed on as warnings.
      for (const ChartProblem& p : m.chart.problems) {
        (p.lostData ? result_.errors : result_.warnings)
            .push_back(FileName(m, true) + ": " + p.message);
      }
      if (m.chart.chart.accounts.empty())
        result_.errors.push_back(FileName(m, true) + ": the chart holds no accounts");
      for (const TransactionProblem& p : m.transactions.problems()) {
        (p.dataSkipped ? result_.errors : result_.warnings)
            .push_back(FileName(m, false) + ": " + p.message);
      }
      books_.push_back(std::move(m));
    }
  }

  void CollectAccounts() {
    // Every account of any month; the latest month's name and line win.
    std::map<AccountNumber, Account> all;
    for (const MonthBooks& m : books_) {
      std::map<AccountNumber, int> seen;
      for (const ChartAccount& a : m.chart.chart.accounts) {
        // Equal to 2 rather than above 1, so an account that stands in the chart three times is
        // reported once.
        if (++seen[a.number] == 2) {
          result_.errors.push_back(FileName(m, true) + ": account " +
                                   std::string(TrimRight(a.number.view())) + " appears twice");
        }
        // books_ runs from the oldest month to the latest, so plain overwriting leaves the latest
        // values. An account dropped from later charts keeps those of the last chart that had it.
        Account& acc = all[a.number];
        acc.number = a.number;
        acc.name = a.name;
        acc.line = a.Line();
        acc.detail = a.IsDetail();
      }
    }
    // The map is walked in the order of AccountNumber, which becomes the order of the account
    // directives. The position in accounts_ is recorded just before the push, so that
    // index_[number] is the place of that account; the columns of balance_ and change_ use the
    // same positions.
    for (auto& [number, acc] : all) {
      acc.numberText = Escape(TrimRight(number.view()), Place::kNumber, glyph_);
      const std::string_view name = TrimRight(acc.name.view());
      acc.journalName =
          acc.numberText + (name.empty() ? "" : " " + Escape(name, Place::kName, glyph_));
      index_[number] = accounts_.size();
      accounts_.push_back(acc);
    }
    if (accounts_.size() > 0 && result_.ok()) {
      const ChartHeader& h = books_.back().chart.chart.header;
      if (h.YearEndMonth() != h.yearEndMonthCode) {
        result_.warnings.push_back("the chart's year-end month code " +
                                   std::to_string(h.yearEndMonthCode) + " is written as 12");
      }
    }
  }

  // Balances in cents per account and month, and the entries' sums, checked
  // against each other: the journal can only say what the files agree on.
  void CheckMonths() {
    const std::size_t n = accounts_.size();
    // Accounts missing from a month's chart keep 0 here. An account that appears later must
    // therefore start from 0, and one that vanishes with a balance fails the comparison with the
    // month before.
    balance_.assign(books_.size(), std::vector<long long>(n, 0));
    change_.assign(books_.size(), std::vector<long long>(n, 0));
    for (std::size_t m = 0; m < books_.size(); ++m) {
      const MonthBooks& mb = books_[m];
      long long total = 0;
      for (const ChartAccount& a : mb.chart.chart.accounts) {
        // Cannot throw: index_ was built from the charts of all the months.
        const std::size_t i = index_.at(a.number);
        change_[m][i] =
            Amount(a.periodChange, a.periodChangeMbf->data(), FileName(mb, true), a.number);
        balance_[m][i] = Amount(a.balance, a.balanceMbf->data(), FileName(mb, true), a.number);
        total += balance_[m][i];
      }
      if (total != 0) {
        result_.errors.push_back(FileName(mb, true) +
                                 ": the chart is not in balance (its balances add up to " +
                                 Money(total) + "); a journal holds balanced entries only");
      }
      std::vector<long long> sums(n, 0);
      const auto& entries = mb.transactions.entries();
      const auto& lines = mb.transactions.lines();
      for (const TransactionEntry& entry : entries) {
        const std::string where = FileName(mb, false) + ", block " + std::to_string(entry.block) +
                                  ", entry " + std::to_string(entry.numberInBlock);
        long long entrySum = 0;
        for (std::uint32_t l = entry.firstLine; l < entry.firstLine + entry.lineCount; ++l) {
          const TransactionLine& line = lines[l];
          const LinePosition pos = mb.transactions.PositionOf(line);
          // Address of the amount in the raw file: blocks count from 1, so block 1 starts at
          // offset 0, and within a line the account comes before the amount. The bytes are needed
          // because the decoded double does not tell how the number was stored.
          const std::uint8_t* bytes = mb.transactions.bytes().data() +
                                      (pos.block - 1) * kBlockSize + pos.lineOffset + kAccountWidth;
          const long long cents = Amount(line.amount, bytes, where, line.account);
          entrySum += cents;
          const auto it = index_.find(line.account);
          if (it == index_.end()) {
            result_.errors.push_back(where + ": a line posts to account " +
                                     std::string(TrimRight(line.account.view())) +
                                     ", which the chart lacks");
          } else {
            sums[it->second] += cents;
          }
        }
        // A journal transaction must add up to zero. Together with the comparison of sums and
        // changes below, this also makes the period changes of a month add up to zero, which
        // Opening counts on.
        if (entrySum != 0) {
          result_.errors.push_back(where + ": the entry is not in balance (its lines add up to " +
                                   Money(entrySum) + ")");
        }
        if (entry.code < kMinTransactionCode || entry.code > kMaxTransactionCode) {
          result_.errors.push_back(where + ": transaction code " + std::to_string(entry.code) +
                                   " is outside 1 to 100");
        }
        // Entry and Write dereference DateOf without a test, on the strength of this check.
        if (!DateOf(entry, mb.month)) {
          result_.errors.push_back(
              where + ": the date \"" + entry.date.str() + "\" is not a day of " +
              MonthText(mb.month) +
              " (MMDDYY); the journal places each entry in the month of its date");
        }
      }
      for (std::size_t i = 0; i < n; ++i) {
        const std::string account = std::string(TrimRight(accounts_[i].number.view()));
        // For an account outside this month's chart the change is 0, so what the entries post to
        // it must cancel out.
        if (sums[i] != change_[m][i]) {
          result_.errors.push_back(FileName(mb, true) + ": account " + account + " changes by " +
                                   Money(change_[m][i]) + " but the month's entries post " +
                                   Money(sums[i]));
        }
        // With 100.00 at the end of the month before and a change of 25.00, the balance must be
        // 125.00. The first month has nothing before it; Opening derives its start from balance
        // less change instead.
        if (m > 0 && balance_[m][i] != balance_[m - 1][i] + change_[m][i]) {
          result_.errors.push_back(FileName(mb, true) + ": account " + account + " ends at " +
                                   Money(balance_[m][i]) + ", not at the balance of " +
                                   MonthText(books_[m - 1].month) + " plus its change (" +
                                   Money(balance_[m - 1][i] + change_[m][i]) + ")");
        }
      }
    }
  }

  // Besides returning the cents, it counts inexact amounts and warns of fractions. CheckMonths
  // calls it once per stored amount; Entry rounds by itself, so that writing does not count or
  // warn a second time.
  long long Amount(double value, const std::uint8_t* bytes, const std::string& where,
                   const AccountNumber& account) {
    const Cents c = ToCents(value, bytes);
    if (!c.exact) ++inexact_;
    if (c.subCent) {
      result_.warnings.push_back(where + ": account " + std::string(TrimRight(account.view())) +
                                 ": the amount " + std::to_string(value) +
                                 " holds fractions of a cent; the journal carries " +
                                 Money(c.value));
    }
    return c.value;
  }

  // The day of the entry, or none if its MMDDYY date is not a day of `month`. The digits are
  // tested first because the arithmetic would turn other characters into false numbers. "022900"
  // gives 29 for February 2000; "022901" gives none for February 2001, which has 28 days.
  static std::optional<int> DateOf(const TransactionEntry& e, YearMonth month) {
    const std::string_view d = e.date.view();
    if (!std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    const int mm = (d[0] - '0') * 10 + (d[1] - '0');
    const int dd = (d[2] - '0') * 10 + (d[3] - '0');
    const int yy = (d[4] - '0') * 10 + (d[5] - '0');
    if (mm != month.month || yy != month.year % 100 || dd < 1 || dd > DaysInMonth(month))
      return std::nullopt;
    return dd;
  }

  // Takes the values from the latest month's chart header, as names and lines of accounts do. They
  // are written as "key: value" comments, which hledger passes over and glpost reads.
  void Header() {
    const ChartHeader& h = books_.back().chart.chart.header;
    std::string& t = result_.text;
    t += "; The books of client " + client_ + ", " + MonthText(books_.front().month) + " to " +
         MonthText(books_.back().month) + ", written by glexport from its ledger files.\n";
    t += "; Post them again with glpost; read them with hledger.\n;\n";
    t += "; client: " + client_ + "\n";
    t += "; company: " + Escape(h.CompanyName(), Place::kHeader, glyph_) + "\n";
    t += "; fiscal-year-end: " + std::to_string(h.YearEndMonth()) + "\n";
    t += "; layout: " + std::to_string(h.LayoutVariant()) + "\n";
    t += std::string("; second-date: ") + (h.SecondDate() ? "yes" : "no") + "\n";
    const std::string_view cash = TrimRight(h.cashAccount.view());
    if (!cash.empty()) {
      // The setting must name an account that the journal declares, so one that no chart holds is
      // left out with a warning.
      if (index_.count(h.cashAccount) != 0) {
        t += "; cash-account: " + Escape(cash, Place::kNumber, glyph_) + "\n";
      } else {
        result_.warnings.push_back(
            "the cash account " + std::string(cash) +
            " of the chart header is no account of the chart; it is left out");
      }
    }
    const int income = h.FirstIncomeLine();
    if (income >= 1 && income <= 99) {
      t += "; income-line: " + std::to_string(income) + "\n";
    } else {
      result_.warnings.push_back("the chart header's first income-statement line \"" +
                                 h.firstIncomeLineField.str() +
                                 "\" is no line 1 to 99; glpost's default 50 is used");
    }
    t += "\n";
  }

  void Accounts() {
    std::size_t width = 0;
    // The widest name sets the column of the comments. Padding to width + 2 leaves at least two
    // blanks before the ";", as a single blank can belong to an account name: with a width of 12,
    // a name of 9 bytes gets 5 blanks.
    for (const Account& a : accounts_) width = std::max(width, a.journalName.size());
    std::string& t = result_.text;
    for (const Account& a : accounts_) {
      t += "account " + a.journalName + std::string(width + 2 - a.journalName.size(), ' ') +
           "; number: " + a.numberText + ", line: " + std::to_string(a.line) +
           ", side: " + (a.detail ? "D" : "S") + "\n";
    }
    t += "\n";
  }

  // Two blanks end the account name in a journal, which is why Escape breaks up doubled blanks
  // within names.
  void Posting(const Account& a, long long cents) {
    result_.text += "    " + a.journalName + "  " + Money(cents) + "\n";
  }

  // The balances at the start of the first month, in entries of at most 11
  // postings: ten accounts each, balanced on the last account with a balance.
  void Opening() {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < accounts_.size(); ++i) {
      if (balance_[0][i] - change_[0][i] != 0) open.push_back(i);
    }
    if (open.empty()) return;
    const YearMonth before = PreviousMonth(books_.front().month);
    const std::size_t pivot = open.back();
    open.pop_back();
    const auto opening = [&](std::size_t i) { return balance_[0][i] - change_[0][i]; };
    std::size_t at = 0;
    // With 23 open accounts, 22 remain beside the pivot, and the entries hold 10, 10 and 2 of them
    // plus the pivot: 11, 11 and 3 postings. The index `at` runs on across the entries, while `k`
    // starts again in each.
    do {
      result_.text += IsoDate(before, DaysInMonth(before)) + " (OB) Opening balances  ; code: JE\n";
      long long sum = 0;
      for (std::size_t k = 0; k < 10 && at < open.size(); ++k, ++at) {
        Posting(accounts_[open[at]], opening(open[at]));
        sum += opening(open[at]);
      }
      // The last entry leaves the pivot's own balance: all balances add up to zero.
      Posting(accounts_[pivot], -sum);
      result_.text += "\n";
    } while (at < open.size());
  }

  // Picks the form of the reference from which glpost can rebuild the stored bytes. A text goes in
  // parentheses, or is left out when blank. Number 17 under code 2 with the NUL mark becomes
  // "(#17)"; 1042 under code 1 becomes "(1042)", and 0 under code 1 writes no reference. The
  // remaining cases go out as raw bytes.
  void Entry(const MonthBooks& m, const TransactionEntry& e) {
    const bool textCode = e.code == 2 || e.code == 4 || e.code == 5 || e.code == 6;
    const std::string_view description = e.description.view();
    std::string reference;
    std::string_view shown = description;
    if (textCode && !e.ReferenceIsNumber()) {
      const std::string_view text = TrimRight(e.ReferenceText());
      if (!text.empty()) reference = "(" + Escape(text, Place::kReference, glyph_) + ")";
    } else {
      // A number: for codes 2, 4, 5 and 6 glpost writes one only as a voucher
      // ("#" and digits, the NUL in the description's last byte); anything
      // else goes as the four bytes themselves.
      const std::optional<long> number = PlainReferenceNumber(e.reference);
      if (textCode && number && description[19] == '\0') {
        reference = "(#" + std::to_string(*number) + ")";
        // The "#" already stands for the NUL, so it is cut here; left in, it would be escaped into
        // the description as "\x00".
        shown = description.substr(0, 19);
      } else if (textCode || !number) {
        reference = "(" + RawReference(e.reference) + ")";
      } else if (*number != 0) {
        reference = "(" + std::to_string(*number) + ")";
      }
    }
    std::string& t = result_.text;
    t += IsoDate(m.month, *DateOf(e, m.month));
    if (!reference.empty()) t += " " + reference;
    const std::string desc = Escape(TrimRight(shown), Place::kDescription, glyph_);
    if (!desc.empty()) t += " " + desc;
    t += "  ; code: " + CodeTag(e.code) + "\n";
    const auto& lines = m.transactions.lines();
    for (std::uint32_t l = e.firstLine; l < e.firstLine + e.lineCount; ++l) {
      const TransactionLine& line = lines[l];
      // The same rounding as in ToCents, so the postings are the cents whose sum was found to be
      // zero.
      Posting(accounts_[index_.at(line.account)], std::llround(line.amount * 100));
    }
    t += "\n";
  }

  // Opening entries come before the months because they are dated the day before the first one.
  void Write() {
    Header();
    Accounts();
    Opening();
    for (const MonthBooks& m : books_) {
      // Entries out of date order come back sorted, as glpost posts by date.
      const auto& entries = m.transactions.entries();
      // Comparing neighbours is enough to find a list out of order, and the break keeps it to one
      // warning per file.
      for (std::size_t e = 1; e < entries.size(); ++e) {
        if (*DateOf(entries[e], m.month) < *DateOf(entries[e - 1], m.month)) {
          result_.warnings.push_back(FileName(m, false) +
                                     ": the entries are not in date order; posted again they are");
          break;
        }
      }
      for (const TransactionEntry& e : entries) Entry(m, e);
      result_.transactions += entries.size();
    }
    result_.accounts = accounts_.size();
  }

  std::string client_;
  std::span<const LedgerMonth> months_;
  GlyphOfByte glyph_;
  JournalExport result_;
  std::vector<MonthBooks> books_;
  std::vector<Account> accounts_;
  // Account number to its position in accounts_.
  std::map<AccountNumber, std::size_t> index_;
  // Cents by month, then by account: balance_[m][i] belongs to books_[m] and accounts_[i].
  std::vector<std::vector<long long>> balance_;
  std::vector<std::vector<long long>> change_;
  std::size_t inexact_ = 0;
};

}  // namespace

JournalExport ExportJournal(std::string_view client, std::span<const LedgerMonth> months,
                            GlyphOfByte glyph) {
  return Exporter(client, months, glyph).Run();
}

}  // namespace kp
