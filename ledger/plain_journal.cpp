/*
 * Turns a plain journal into a Journal with numbered accounts, gathering errors by line instead of
 * stopping at the first. The mapping is read first, then every line is handed on as a transaction,
 * a posting or a directive. An open transaction waits in pending_ until a blank line, an
 * unindented line or the end of the text closes it, and only then is it balanced and added.
 * Accounts get their numbers last, once the names and types in use are known and the result is
 * still ok.
 */
#include "ledger/plain_journal.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

#include "core/cp437.h"
#include "ledger/journal_text.h"
#include "ledger/plain_journal_rules.h"

namespace kp {

namespace {

using journal_text::FieldEnd;
using journal_text::IsBlank;
using journal_text::Lower;
using journal_text::Trim;

using journal_text::ParseDate;
using plain_journal::Amount;
using plain_journal::Cp437;
using plain_journal::DefaultLine;
using plain_journal::ParseAmount;
using plain_journal::TypeBase;

// Recorded when a posting first names the account. Type 0 means that neither a directive nor the
// name gave one, which Accounts reports unless the mapping names the account.
struct AccountUse {
  int firstLine = 0;
  char type = 0;
};

// Serves one journal: Run moves the result out at its end. The options are held by reference and
// must outlive the reader.
class PlainReader {
 public:
  PlainReader(const PlainImportOptions& options, Cp437Lookup lookup)
      : options_(options), lookup_(lookup) {}

  PlainImport Run(std::string_view text) {
    ReadMapping();
    int n = 0;
    while (!text.empty()) {
      const std::size_t nl = text.find('\n');
      std::string_view line = text.substr(0, nl);
      text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      Line(++n, line);
    }
    // A journal may end without a blank line, which leaves its last transaction still pending.
    EndTransaction();
    if (result_.journal.transactions.empty() && result_.errors.empty()) {
      result_.errors.push_back({0, "the journal holds no transactions"});
    }
    if (result_.ok()) Accounts();
    std::stable_sort(result_.errors.begin(), result_.errors.end(),
                     [](const JournalError& a, const JournalError& b) { return a.line < b.line; });
    return std::move(result_);
  }

 private:
  // Without cents the posting left its amount out, and EndTransaction fills it in.
  struct PendingPosting {
    int line = 0;
    std::string account;
    std::optional<long long> cents;
  };
  // Once `bad` is set, further postings are skipped and EndTransaction drops the transaction
  // without a second message.
  struct Pending {
    JournalTransaction t;
    std::vector<PendingPosting> postings;
    bool bad = false;
  };

  void Error(int line, std::string message) {
    result_.errors.push_back({line, std::move(message)});
  }

  void ReadMapping() {
    if (options_.mapping.empty()) return;
    // The mapping names its company or leaves it to the caller: a stand-in
    // keeps the journal reader from asking for one.
    const bool hasCompany = options_.mapping.find("; company:") != std::string::npos;
    const std::string text = hasCompany ? options_.mapping : "; company: -\n" + options_.mapping;
    JournalParse parsed = ParseJournal(text, lookup_);
    for (JournalError& e : parsed.errors) {
      if (!hasCompany && e.line > 0) --e.line;
      result_.mappingErrors.push_back(e);
    }
    mapping_ = std::move(parsed.journal);
    // The "-" put in above must not reach the journal's header.
    if (!hasCompany) mapping_.header.company.clear();
    for (std::size_t i = 0; i < mapping_.accounts.size(); ++i)
      mapped_[mapping_.accounts[i].journalName] = i;
  }

  void Line(int n, std::string_view line) {
    if (Trim(line).empty()) {
      EndTransaction();
      return;
    }
    const char first = line.front();
    if (IsBlank(first)) {
      const std::string_view t = Trim(line);
      // Tested before pending_, so an indented comment is accepted outside a transaction too.
      if (t.front() == ';' || t.front() == '#') return;  // a comment of the transaction or posting
      if (!pending_) {
        Error(n, "an indented line outside a transaction");
        return;
      }
      Posting(n, t);
      return;
    }
    // Any unindented line closes the open transaction, even a comment, so postings after it no
    // longer belong to it.
    EndTransaction();
    if (first == ';' || first == '#' || first == '*') return;
    if (first >= '0' && first <= '9') {
      Transaction(n, line);
      return;
    }
    const std::string word(line.substr(0, line.find_first_of(" \t")));
    if (word == "account") {
      AccountDirective(Trim(line.substr(word.size())));
      return;
    }
    if (word == "commodity") {
      Commodity(n, Trim(line.substr(word.size())));
      return;
    }
    if (word == "P") {
      Error(n, "market prices (P) cannot be kept: the ledger files hold one currency");
    } else if (word == "~") {
      Error(n, "periodic transactions (~) cannot be kept: post the transactions themselves");
    } else if (word == "=") {
      Error(
          n,
          "automated transactions (=) cannot be kept: post the postings they add (hledger print --auto)");
    } else {
      Error(n, "\"" + word +
                   "\" cannot be kept: this import reads transactions, comments and account and "
                   "commodity directives");
    }
  }

  // hledger's declaration may give the type ("; type: A", or Asset,
  // Liability, Equity, Revenue, Expense, Cash); the postings say the rest.
  void AccountDirective(std::string_view rest) {
    // "assets:bank  ; type: Asset, main" gives the name "assets:bank" and, from the lowered
    // comment, the word "asset", which ends at the comma. A directive without a name, or without a
    // type that is listed here, is passed over without an error.
    const std::size_t end = FieldEnd(rest);
    const std::string name(Trim(rest.substr(0, end)));
    const std::string comment = Lower(rest.substr(end));
    const std::size_t at = comment.find("type:");
    if (name.empty() || at == std::string::npos) return;
    std::string_view value = Trim(std::string_view(comment).substr(at + 5));
    std::size_t letters = 0;
    while (letters < value.size() && std::isalpha(static_cast<unsigned char>(value[letters])))
      ++letters;
    const std::string word(value.substr(0, letters));
    static const std::map<std::string, char> kTypes = {
        {"a", 'A'}, {"asset", 'A'},  {"c", 'A'}, {"cash", 'A'},    {"l", 'L'}, {"liability", 'L'},
        {"e", 'E'}, {"equity", 'E'}, {"r", 'I'}, {"revenue", 'I'}, {"x", 'X'}, {"expense", 'X'}};
    if (const auto it = kTypes.find(word); it != kTypes.end()) {
      declaredType_[name] = it->second;
      if (word == "c" || word == "cash") cash_.insert(name);
    }
  }

  void Commodity(int n, std::string_view rest) {
    std::string why;
    const std::optional<Amount> a = ParseAmount(rest, why);
    // The directive may show a sample amount or just the symbol. Where no amount can be read, the
    // whole text counts as the symbol.
    const std::string symbol = a ? a->commodity : std::string(rest);
    Currency(n, symbol);
  }

  // The first commodity seen, in a directive or a posting, sets the one all others must match.
  // Lines count from 1, so commodityLine_ 0 means none yet. A mismatch does not mark the
  // transaction bad, so its balance is still checked.
  void Currency(int n, const std::string& commodity) {
    if (!commodityLine_) {
      commodityLine_ = n;
      commodity_ = commodity;
    } else if (commodity != commodity_) {
      Error(n, "a second commodity \"" + commodity + "\" (line " + std::to_string(commodityLine_) +
                   " has \"" + commodity_ + "\"): the ledger files hold amounts of one currency");
    }
  }

  void Transaction(int n, std::string_view line) {
    pending_ =
        Pending{};  // not emplace(): clang cannot yet see a nested class's member initialisers here
    Pending& p = *pending_;
    p.t.sourceLine = n;
    p.t.code = 5;
    const journal_text::TransactionHead head = journal_text::SplitTransactionLine(line);
    const std::string_view dateText =
        head.date.substr(0, head.date.find('='));  // a secondary date is not kept
    const std::optional<JournalDate> date = ParseDate(dateText);
    if (!date) {
      Error(n, "\"" + std::string(dateText) + "\" is not a date of the form YYYY-MM-DD");
      // The transaction stays pending though it is bad, so that its postings are not reported as
      // indented lines outside a transaction.
      p.bad = true;
      return;
    }
    p.t.date = *date;
    if (head.codeUnclosed) {
      Error(n, "the transaction's code \"(...)\" is not closed");
      p.bad = true;
      return;
    }
    const std::string reference(head.code);
    // Both texts are fitted before either result is tested, so one pass reports a code and a
    // description that are both too long.
    const std::optional<std::string> ref = Fitted(n, reference, 4, "code");
    const std::optional<std::string> description =
        Fitted(n, std::string(head.description), 20, "description");
    if (!ref || !description) {
      p.bad = true;
      return;
    }
    p.t.reference = ReferenceFromText(*ref);
    p.t.description = FixedText<20>::From(*description);
  }

  // A text in CP437 of at most `room` characters, cut when allowed.
  std::optional<std::string> Fitted(int n, const std::string& utf8, std::size_t room,
                                    const char* what) {
    std::optional<std::string> bytes = Cp437(utf8);
    if (!bytes) {
      Error(n, std::string("the ") + what + " \"" + utf8 +
                   "\" holds a character the DOS code page (CP437) lacks");
      return std::nullopt;
    }
    // The length is counted after conversion, at one byte a character: "é" takes two bytes in
    // UTF-8 but one here, and a cut cannot split a character.
    if (bytes->size() <= room) return bytes;
    if (!options_.shorten) {
      Error(n, std::string("the ") + what + " \"" + utf8 + "\" is longer than " +
                   std::to_string(room) + " characters (the ledger files hold " +
                   std::to_string(room) + "; --shorten cuts it)");
      return std::nullopt;
    }
    bytes->resize(room);
    result_.warnings.push_back("line " + std::to_string(n) + ": the " + what + " \"" + utf8 +
                               "\" is cut to \"" + Cp437ToUtf8(*bytes) + "\"");
    return bytes;
  }

  void Posting(int n, std::string_view t) {
    Pending& p = *pending_;
    if (p.bad) return;
    if (t.front() == '*' || t.front() == '!') t = Trim(t.substr(1));
    if (t.empty()) {  // a status mark and nothing behind it
      Error(n, "a posting names no account");
      p.bad = true;
      return;
    }
    if (t.front() == '(' || t.front() == '[') {
      Error(n, "virtual postings (in parentheses or brackets) cannot be kept");
      p.bad = true;
      return;
    }
    const std::size_t end = FieldEnd(t);
    PendingPosting posting{n, std::string(Trim(t.substr(0, end))), std::nullopt};
    std::string_view amountText = Trim(t.substr(end));
    // The comment is taken off before the search for "@", so an "@" inside it is not mistaken for
    // a price.
    amountText = Trim(amountText.substr(0, amountText.find(';')));
    if (amountText.find('@') != std::string_view::npos) {
      Error(n, "prices (@) cannot be kept: the ledger files hold one currency");
      p.bad = true;
      return;
    }
    // A balance assertion checks the amount; the ledger keeps only the amount.
    amountText = Trim(amountText.substr(0, amountText.find('=')));
    if (!amountText.empty()) {
      std::string why;
      const std::optional<Amount> a = ParseAmount(amountText, why);
      if (!a) {
        Error(n, "the amount \"" + std::string(amountText) + "\" " + why);
        p.bad = true;
        return;
      }
      // hledger prints a zero without its commodity.
      if (a->cents != 0 || !a->commodity.empty()) Currency(n, a->commodity);
      posting.cents = a->cents;
    }
    // A type declared before this first posting wins over the one drawn from the account's name.
    if (!uses_.count(posting.account)) {
      const auto declared = declaredType_.find(posting.account);
      uses_[posting.account] = {
          n, declared != declaredType_.end() ? declared->second : AccountTypeOf(posting.account)};
    }
    p.postings.push_back(std::move(posting));
  }

  // Does nothing when no transaction is open, so callers need not check. The pending one is moved
  // out and reset first, so that each early return leaves none open.
  void EndTransaction() {
    if (!pending_) return;
    Pending p = std::move(*pending_);
    pending_.reset();
    if (p.bad) return;
    const int n = p.t.sourceLine;
    if (p.postings.empty()) {
      Error(n, "the transaction has no postings");
      return;
    }
    if (p.postings.size() > static_cast<std::size_t>(kMaxWriteLines)) {
      Error(n, "the transaction has " + std::to_string(p.postings.size()) +
                   " postings; the ledger files hold at most 11 in one");
      return;
    }
    long long sum = 0;
    int missing = 0;
    for (const PendingPosting& q : p.postings) {
      if (q.cents) sum += *q.cents;
      else ++missing;
    }
    // One missing amount follows from the others, two do not. With 100.00 and -30.00 given, the
    // sum is 7000 cents and the open posting gets -7000.
    if (missing > 1) {
      Error(n, "more than one posting leaves its amount out");
      return;
    }
    if (missing == 0 && sum != 0) {
      Error(n, "the transaction does not balance");
      return;
    }
    p.t.postings.clear();
    for (const PendingPosting& q : p.postings) {
      // Only accepted transactions reach this point, so names_ holds no account used solely by
      // rejected ones. The index given here is also the account's place in journal.accounts.
      if (!accountIndex_.count(q.account)) {
        accountIndex_[q.account] = names_.size();
        names_.push_back(q.account);
      }
      p.t.postings.push_back({q.line, accountIndex_[q.account], q.cents ? *q.cents : -sum});
    }
    result_.journal.transactions.push_back(std::move(p.t));
  }

  // Numbers and lines: the mapping's where it names the account, else the
  // type's default, numbered in name order within the type.
  void Accounts() {
    Journal& j = result_.journal;
    j.header = mapping_.header;
    std::set<std::string> usedNumbers;
    // The mapping's numbers are all reserved, also those of accounts this journal does not use, so
    // that a default never collides with one.
    for (const JournalAccount& a : mapping_.accounts) usedNumbers.insert(a.number.str());
    j.accounts.resize(names_.size());
    std::map<char, std::vector<std::size_t>> byType;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      const std::string& name = names_[i];
      JournalAccount& a = j.accounts[i];
      a.journalName = name;
      a.sourceLine = uses_[name].firstLine;
      if (const auto it = mapped_.find(name); it != mapped_.end()) {
        const JournalAccount& m = mapping_.accounts[it->second];
        a.number = m.number;
        a.name = m.name;
        a.line = m.line;
        a.detail = m.detail;
        // A mapped account needs no type, as the mapping gives its number and line.
        continue;
      }
      if (uses_[name].type == 0) {
        Error(uses_[name].firstLine,
              "account \"" + name +
                  "\" has no type: its name starts with none of assets, liabilities, "
                  "equity, income, revenue, expenses (name it in the mapping)");
        continue;
      }
      byType[uses_[name].type].push_back(i);
    }
    for (auto& [type, members] : byType) {
      // Sorting makes the numbers independent of the order in which the journal first uses the
      // accounts.
      std::sort(members.begin(), members.end(),
                [&](std::size_t x, std::size_t y) { return names_[x] < names_[y]; });
      // Steps of 10 leave gaps for later accounts while they fit: 98 accounts end at base + 980 if
      // none of the numbers is taken. From 99 on, steps of 1 make room for up to 999.
      const int step = members.size() < 99 ? 10 : 1;
      int next = TypeBase(type);
      for (std::size_t i : members) {
        JournalAccount& a = j.accounts[i];
        // Steps at least once, so the base itself is not given out. If base + 10 is reserved, the
        // first account gets base + 20.
        do next += step;
        while (usedNumbers.count(std::to_string(next)) != 0);
        if (next >= TypeBase(type) + 1000) {
          Error(a.sourceLine, "more than 999 accounts of one type: number them in the mapping");
          return;
        }
        usedNumbers.insert(std::to_string(next));
        a.number = AccountNumber::From(std::to_string(next));
        const std::string& name = names_[i];
        const std::size_t colon = name.find(':');
        // Only the part up to the first colon goes: "assets:bank:main" is shown as "bank:main".
        const std::string shown = colon == std::string::npos ? name : name.substr(colon + 1);
        // Unlike a description, a name that does not convert or fit raises no error here. The
        // assumption below shows the name as it was stored.
        std::string bytes = Cp437(shown).value_or(Utf8ToCp437(shown));
        if (bytes.size() > 30) bytes.resize(30);
        a.name = FixedText<30>::From(bytes);
        a.line = cash_.count(name) != 0 ? 1 : DefaultLine(type, name);
        result_.assumptions.push_back("account " + name + ": number " + std::to_string(next) +
                                      ", line " + std::to_string(a.line) + ", name \"" +
                                      Cp437ToUtf8(bytes) + "\"");
      }
    }
  }

  const PlainImportOptions& options_;
  Cp437Lookup lookup_;
  PlainImport result_;
  Journal mapping_;
  // From a journal's account name to its index in mapping_.accounts.
  std::map<std::string, std::size_t> mapped_;
  std::optional<Pending> pending_;
  std::map<std::string, AccountUse> uses_;
  std::map<std::string, std::size_t> accountIndex_;
  std::vector<std::string> names_;
  std::map<std::string, char> declaredType_;
  std::set<std::string> cash_;
  // Line of the first commodity, quoted when a second one turns up.
  int commodityLine_ = 0;
  std::string commodity_;
};

}  // namespace

// The result owns its data, but `options` has to stay alive during the call.
PlainImport ImportPlainJournal(std::string_view text, const PlainImportOptions& options,
                               Cp437Lookup lookup) {
  return PlainReader(options, lookup).Run(text);
}

}  // namespace kp
