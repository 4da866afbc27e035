// The reader of glpost's journal: one line at a time, each line's errors
// kept with its number; the field rules are journal_checks'.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

#include "core/errors.h"
#include "core/file_layer.h"
#include "ledger/journal.h"
#include "ledger/journal_checks.h"
#include "ledger/journal_text.h"

namespace kp {

namespace {

using journal_checks::ParseAmount;
using journal_checks::PendingTransaction;
using journal_text::FieldEnd;
using journal_text::IsBlank;
using journal_text::Lower;
using journal_text::Trim;

// Account names and numbers to account indexes: open addressing over the
// keys' hashes, looked up by view without a string made for each posting
// (the lookup of every posting line is most of the parse).
class NameIndex {
 public:
  // The largest size_t, so it cannot be mistaken for a real index; AccountDirective maps it to the
  // account count before comparing positions.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t Find(std::string_view key) const {
    // Before the first Add there are no slots, and the probe below would read slots_[0] of an
    // empty vector.
    if (slots_.empty()) return kNone;
    const std::size_t hash = Hash(key);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    // The low bits of the hash pick the first slot and a collision moves on to the next, wrapping
    // at the end. The loop ends because Add keeps at least half of the slots empty.
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      // Keys are never removed, so the first empty slot on the probe path proves that the key is
      // absent.
      if (s.index == kEmpty) return kNone;
      if (s.tag == tag && Key(s.index) == key) return s.index;
    }
  }
  // `key` must not be in it yet; it gets the next index.
  void Add(std::string_view key) {
    // Grows before the table would be more than half full: with 64 slots the 32nd key still fits
    // (64 > 64 is false), and the 33rd doubles the table to 128.
    if ((starts_.size() + 1) * 2 > slots_.size()) Grow();
    starts_.push_back(text_.size());
    text_.append(key);
    // Place reads the key back through Key, so its start and its text must both be stored by now.
    Place(static_cast<std::uint32_t>(starts_.size() - 1));
  }

 private:
  static constexpr std::uint32_t kEmpty = static_cast<std::uint32_t>(-1);
  // The key's index and the top of its hash, which rules out nearly every
  // other key without reading it.
  struct Slot {
    std::uint32_t index = kEmpty;
    std::uint32_t tag = 0;
  };
  // Eight bytes at a time: names are some thirty characters.
  static std::size_t Hash(std::string_view s) {
    // The length goes into the seed because the tail is padded with zero bytes below; without it,
    // a key and the same key with a trailing zero byte could hash alike.
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      h = (h ^ w) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 32;
    }
    // The last 0 to 7 bytes go into a zeroed word, so no byte past the end of the key is read.
    std::uint64_t w = 0;
    std::memcpy(&w, s.data() + i, s.size() - i);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
  std::string_view Key(std::uint32_t index) const {
    // A key ends where the next begins, and the last one at the end of the text. After "1010" and
    // "Cash" the starts are 0 and 4, so key 0 is bytes 0 to 3 and key 1 runs to the text's size,
    // 8.
    const std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] : text_.size();
    return std::string_view(text_).substr(starts_[index], end - starts_[index]);
  }
  void Place(std::uint32_t index) {
    const std::size_t hash = Hash(Key(index));
    std::size_t i = hash & mask_;
    while (slots_[i].index != kEmpty) i = (i + 1) & mask_;
    slots_[i] = {index, static_cast<std::uint32_t>(hash >> 32)};
  }
  void Grow() {
    // The size starts at 64 and only doubles, so it stays a power of two and `hash & mask_`
    // reaches every slot. The old slots are dropped; each key is placed again from text_, as its
    // slot depends on the mask.
    slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    for (std::size_t k = 0; k < starts_.size(); ++k) Place(static_cast<std::uint32_t>(k));
  }

  std::string text_;                 // the keys one after another
  std::vector<std::size_t> starts_;  // where each begins in it
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

// Line takes the journal's lines in order and Dispatch sends each to its handler by its first
// character. An open transaction collects postings in open_ until EndTransaction checks it and
// passes it on. Errors are gathered and parsing continues, so one run reports as many as it can.
// Finish comes once, after the last line, because it moves the result out.
class Parser {
 public:
  Parser(Cp437Lookup lookup, JournalReceiver* receiver) : lookup_(lookup), receiver_(receiver) {}

  // The next line of the journal, without its line end.
  void Line(std::string_view line) {
    // Journals with CR LF line ends are split at the LF, which leaves the CR here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Dispatch(++number_, line);
  }

  JournalParse Finish() {
    // The last transaction may have no blank line after it, so it is still open here.
    EndTransaction();
    const JournalHeader& h = result_.journal.header;
    // A company comment that was seen but refused has its own error already, so only a header
    // without one is reported here.
    if (h.company.empty() && headerSeen_.count("company") == 0) {
      Error(
          1,
          "the journal's header comments name no company (\"; company: NAME\" before the first directive)");
    }
    // This has to wait for the end, since the header comes before the account directives. The
    // number goes through AccountNumber to get the same form as the keys in byNumber_.
    if (!h.cashAccount.empty() &&
        byNumber_.Find(AccountNumber::From(h.cashAccount).view()) == NameIndex::kNone) {
      Error(cashAccountLine_,
            "the cash account " + h.cashAccount + " is not a declared account number");
    }
    // Errors are not recorded in line order: a transaction's final check runs when it ends, and
    // the cash account's runs here but points into the header. The stable sort keeps the order of
    // errors that share a line.
    std::stable_sort(result_.errors.begin(), result_.errors.end(),
                     [](const JournalError& a, const JournalError& b) { return a.line < b.line; });
    return std::move(result_);
  }

 private:
  void Error(int line, std::string message) {
    result_.errors.push_back({line, std::move(message)});
  }

  void Dispatch(int n, std::string_view line) {
    const std::string_view trimmed = Trim(line);
    // A line of blanks alone counts as empty too, so it ends a transaction instead of being taken
    // for an indented line.
    if (trimmed.empty()) {
      EndTransaction();
      afterAccount_ = false;
      return;
    }
    const char first = line.front();
    if (IsBlank(first)) {
      Indented(n, trimmed);
      return;
    }
    // An unindented line ends the transaction above it. This must happen before TransactionLine,
    // which reuses open_ for the next one.
    EndTransaction();
    afterAccount_ = false;
    if (first == ';' || first == '#' || first == '*') {
      if (inHeader_) HeaderComment(n, trimmed.substr(1));
      return;
    }
    // Any unindented line that is not a comment closes the header, even one refused below;
    // comments after it are no longer read for header keys.
    inHeader_ = false;
    if (first >= '0' && first <= '9') {
      TransactionLine(n, line);
    } else if (line.starts_with("account ") || line.starts_with("account\t")) {
      // Drops the seven letters of "account" and the one blank after it.
      AccountDirective(n, line.substr(8));
      afterAccount_ = true;
    } else {
      const std::string word(line.substr(0, line.find_first_of(" \t")));
      Error(n, "\"" + Excerpt(word) +
                   "\" is not part of the journal format glpost reads (account directives, "
                   "transactions and comments)");
    }
  }

  void Indented(int n, std::string_view t) {
    if (t.front() == ';' || t.front() == '#') {
      // Tags count only between the transaction's first line and its first posting; later indented
      // comments are skipped.
      if (pending_ && !pending_->postingsStarted) TransactionComment(n, t.substr(1));
      return;
    }
    if (pending_) {
      PostingLine(n, t);
      return;
    }
    if (afterAccount_) {
      Error(n, "an account directive takes only comment lines below it");
    } else {
      Error(n, "an indented line outside a transaction (a blank line ends a transaction)");
    }
  }

  void HeaderComment(int n, std::string_view comment) {
    // The first colon splits key from value, so "; company: A: B" gives the key "company" and the
    // value "A: B". Comments without a colon or with an unknown key are ordinary remarks and raise
    // no error.
    const std::size_t colon = comment.find(':');
    if (colon == std::string_view::npos) return;
    const std::string key = Lower(Trim(comment.substr(0, colon)));
    if (!journal_checks::IsHeaderKey(key)) return;
    if (headerSeen_.count(key) != 0) {
      Error(n, "the header gives \"" + Excerpt(key) + "\" twice (first on line " +
                   std::to_string(headerSeen_[key]) + ")");
      return;
    }
    // Noted before the value is read, so that a refused value still counts as given: a second one
    // is reported as a repeat, and Finish does not call the company missing.
    headerSeen_[key] = n;
    const std::optional<std::string> error = journal_checks::ReadHeaderValue(
        key, Trim(comment.substr(colon + 1)), lookup_, result_.journal.header);
    if (error) {
      Error(n, *error);
    } else if (key == "cash-account") {
      cashAccountLine_ = n;
    }
  }

  void AccountDirective(int n, std::string_view rest) {
    journal_checks::AccountOrError read = journal_checks::ReadAccountDirective(n, rest, lookup_);
    if (!read.account) {
      Error(n, read.error);
      return;
    }
    JournalAccount& a = *read.account;
    // Both name indexes and this vector grow by one entry together, at the end of this method, so
    // an index found by name or number is also the account's position here.
    std::vector<JournalAccount>& accounts = result_.journal.accounts;
    // The earlier declaration that clashes first, by number or by name.
    const std::size_t none = accounts.size();
    const std::size_t sameNumber = byNumber_.Find(a.number.view());
    const std::size_t sameName = byName_.Find(a.journalName);
    const std::size_t numberAt = sameNumber == NameIndex::kNone ? none : sameNumber;
    const std::size_t nameAt = sameName == NameIndex::kNone ? none : sameName;
    // `none` is greater than any real position, so the smaller value is the earlier clash. With
    // the number found at 5 and the name at 2, the name is reported; when both point to one
    // account, the number is.
    if (numberAt < none && numberAt <= nameAt) {
      Error(n, "account number " + read.number + " is declared already on line " +
                   std::to_string(accounts[numberAt].sourceLine));
      return;
    }
    if (nameAt < none) {
      Error(n, "account \"" + Excerpt(a.journalName) + "\" is declared already on line " +
                   std::to_string(accounts[nameAt].sourceLine));
      return;
    }
    // The names go into the indexes before the account is moved from.
    byName_.Add(a.journalName);
    byNumber_.Add(std::string(a.number.view()));
    accounts.push_back(std::move(a));
  }

  void TransactionLine(int n, std::string_view line) {
    // A fresh transaction that keeps the memory of the one before.
    std::vector<JournalPosting> postings = std::move(open_.t.postings);
    std::string description = std::move(open_.description);
    postings.clear();
    description.clear();
    // Resets the flags and tag lines of the transaction before; only the emptied buffers are put
    // back.
    open_ = PendingTransaction{};
    open_.t.postings = std::move(postings);
    open_.description = std::move(description);
    // Set before any check, so that the postings under a refused first line still belong to a
    // transaction and are skipped quietly, not each reported as indented lines outside one.
    pending_ = &open_;
    PendingTransaction& p = open_;
    p.t.sourceLine = n;
    const journal_text::TransactionHead head = journal_text::SplitTransactionLine(line);
    const std::string_view dateText = head.date;
    // Tested before ParseDate so that the error can name the secondary date as the cause.
    if (dateText.find('=') != std::string_view::npos) {
      Error(n, "secondary dates (DATE=DATE2) are not part of the journal format glpost reads");
      p.bad = true;
      return;
    }
    const std::optional<JournalDate> date = journal_text::ParseDate(dateText);
    if (!date) {
      Error(n, "\"" + Excerpt(dateText) + "\" is not a date" + journal_checks::WhyNoDate(dateText));
      p.bad = true;
      return;
    }
    p.t.date = *date;
    if (head.comment) TransactionComment(n, *head.comment);
    if (head.codeUnclosed) {
      Error(n, "the transaction's code \"(...)\" is not closed");
      p.bad = true;
      return;
    }
    p.hasCode = head.hasCode;
    p.codeText = std::string(head.code);
    p.description.assign(head.description);
  }

  void TransactionComment(int n, std::string_view comment) {
    PendingTransaction& p = *pending_;
    if (comment.find(':') == std::string_view::npos) return;
    bool twice = false;  // the tags after a second code tag are not read
    journal_checks::ForEachTag(comment, [&](std::string_view key, std::string_view value) {
      // The length is compared first, which spares making a lower-case string for most other tags.
      // Upper and lower case are equal here: "Code" matches.
      if (twice || key.size() != 4 || journal_text::Lower(key) != "code") return;
      // Lines are numbered from 1, so 0 means that no code tag has been read.
      if (p.codeTagLine != 0) {
        Error(n, "the transaction has two code tags");
        p.bad = true;
        twice = true;
        return;
      }
      p.codeTagLine = n;
      p.codeTag.assign(value);
    });
  }

  // Reports a posting's error; the rest of its transaction is skipped.
  void PostingError(int n, std::string message) {
    Error(n, std::move(message));
    pending_->bad = true;
  }

  void PostingLine(int n, std::string_view t) {
    PendingTransaction& p = *pending_;
    p.postingsStarted = true;
    // One error per faulty transaction is enough from here on: its further postings are not read,
    // and EndTransaction drops it.
    if (p.bad) return;
    if (t.front() == '*' || t.front() == '!') t = Trim(t.substr(1));
    if (!t.empty() && (t.front() == '(' || t.front() == '[')) {
      return PostingError(
          n,
          "virtual postings (in parentheses or brackets) are not part of the journal format glpost reads");
    }
    const std::size_t end = FieldEnd(t);
    const std::string_view name = Trim(t.substr(0, end));
    const std::string_view rest = Trim(t.substr(end));
    // "1010 Cash  12.50 ; note" gives the name "1010 Cash" and, with the comment cut off at the
    // semicolon, the amount "12.50".
    const std::string_view amountText = Trim(rest.substr(0, rest.find(';')));
    const std::size_t account = byName_.Find(name);
    if (account == NameIndex::kNone) return UnknownAccount(n, name);
    JournalPosting posting{n, account, 0};
    if (amountText.empty()) {
      if (p.missingAmountLine != 0) {
        return PostingError(
            n, "only one posting of a transaction may leave its amount out (another does on line " +
                   std::to_string(p.missingAmountLine) + ")");
      }
      // The posting is still added, with 0 cents; this line number marks that CompleteTransaction
      // has an amount left out to deal with.
      p.missingAmountLine = n;
    } else {
      bool dollar = false;
      const std::optional<long long> cents = ParseAmount(amountText, dollar);
      if (!cents) return NoAmount(n, amountText);
      if (!dollarStyleLine_) {
        dollarStyleLine_ = n;
        dollarStyle_ = dollar;
      } else if (dollar != dollarStyle_) {
        return PostingError(n, std::string("the amount ") + (dollar ? "has" : "lacks") +
                                   " a \"$\" where the one on line " +
                                   std::to_string(dollarStyleLine_) +
                                   (dollarStyle_ ? " has one" : " has none") +
                                   " (hledger would count them as two currencies)");
      }
      posting.cents = *cents;
    }
    p.t.postings.push_back(posting);
  }

  void UnknownAccount(int n, std::string_view name) {
    // "1010 Cash 12.50": one space leaves the amount in the account's name.
    const std::size_t space = name.rfind(' ');
    bool dollar = false;
    // Without a space there is nothing to split, and this test keeps the later ones from running.
    // The hint is given only if the front part is a declared account and the rest reads as an
    // amount; otherwise the name is plainly unknown.
    if (space != std::string_view::npos &&
        byName_.Find(name.substr(0, space)) != NameIndex::kNone &&
        ParseAmount(name.substr(space + 1), dollar)) {
      return PostingError(n,
                          "\"" + Excerpt(name) +
                              "\": the amount must follow the account name after two spaces or a "
                              "tab (one space makes it part of the name)");
    }
    PostingError(n, "account \"" + Excerpt(name) +
                        "\" is not declared (an account directive must come before its first use)");
  }

  void NoAmount(int n, std::string_view amountText) {
    std::string why = "\"" + Excerpt(amountText) + "\" is not an amount of the form -1234.56";
    if (amountText.find('=') != std::string_view::npos)
      why += " (balance assertions are not supported)";
    if (amountText.find('@') != std::string_view::npos) why += " (prices are not supported)";
    PostingError(
        n,
        why +
            ": an optional sign and \"$\", up to 12 digits, up to 2 decimals, no thousands separators");
  }

  // Called at each blank line, at each unindented line and from Finish, so it does nothing when no
  // transaction is open.
  void EndTransaction() {
    if (!pending_) return;
    PendingTransaction& p = *pending_;
    if (!p.bad) {
      if (const std::optional<JournalError> error =
              journal_checks::CompleteTransaction(p, lookup_)) {
        result_.errors.push_back(*error);
      } else if (receiver_ != nullptr) {
        // The receiver gets a reference into open_, whose memory the next transaction reuses, so
        // it must copy what it keeps. It sees only the accounts declared so far, and an error
        // elsewhere in the journal does not stop these calls.
        receiver_->Transaction(result_.journal, p.t);
      } else {
        result_.journal.transactions.push_back(std::move(p.t));
      }
    }
    pending_ = nullptr;
  }

  Cp437Lookup lookup_;
  JournalReceiver* receiver_;
  JournalParse result_;
  int number_ = 0;
  PendingTransaction open_;
  PendingTransaction* pending_ = nullptr;  // &open_ while a transaction is open
  // Index in the accounts of each journal name and each account number.
  NameIndex byName_;
  NameIndex byNumber_;
  std::map<std::string, int> headerSeen_;
  bool inHeader_ = true;
  bool afterAccount_ = false;
  int cashAccountLine_ = 0;
  int dollarStyleLine_ = 0;
  bool dollarStyle_ = false;
};

// Splits `text` into lines for `parser`; returns what follows the last line
// end (all of it at the end of the journal, `last`).
std::string_view FeedLines(Parser& parser, std::string_view text, bool last) {
  for (;;) {
    const std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) break;
    parser.Line(text.substr(0, nl));
    text.remove_prefix(nl + 1);
  }
  // A last line without a line end is still a line. Before the end of the journal such a rest is
  // handed back, as more of it may follow.
  if (last && !text.empty()) {
    parser.Line(text);
    return {};
  }
  return text;
}

JournalParse Failed(std::string message) {
  JournalParse failed;
  failed.errors.push_back({0, std::move(message)});
  return failed;
}

}  // namespace

// Returns the account's position, or -1 if no account has the number; the number is brought to the
// fixed width first, so that it compares with the stored ones.
int Journal::FindAccount(std::string_view number) const {
  const AccountNumber wanted = FixedText<kAccountWidth>::From(number);
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    if (accounts[i].number == wanted) return static_cast<int>(i);
  }
  return -1;
}

JournalParse ParseJournal(std::string_view text, Cp437Lookup toCp437) {
  Parser parser(toCp437, nullptr);
  FeedLines(parser, text, true);
  return parser.Finish();
}

JournalParse ParseJournalFile(const std::filesystem::path& path, Cp437Lookup toCp437,
                              JournalReceiver* receiver) {
  // Read a stretch at a time: the journal may be far bigger than memory.
  constexpr std::size_t kChunk = 1 << 20;
  // Only the journal's own failures are caught: a receiver's go to the caller.
  const auto cannotRead = [&](const RunError& e) {
    return Failed(std::string("cannot read ") + path.string() + ": " + e.what());
  };
  File file;
  try {
    if (!file.Open(path, OpenMode::kRead)) {
      return Failed(file.missing() ? "no journal " + path.string()
                                   : "cannot read " + path.string());
    }
  } catch (const RunError& e) {
    return cannotRead(e);
  }
  Parser parser(toCp437, receiver);
  std::string buffer;
  long long offset = 0;
  for (;;) {
    // The unfinished line of the last round stays at the front and the new bytes are read in
    // behind it. A line longer than a chunk therefore just makes the buffer grow.
    const std::size_t kept = buffer.size();
    buffer.resize(kept + kChunk);
    std::size_t done = 0;
    try {
      done = file.ReadAt(buffer.data() + kept, kChunk, offset);
    } catch (const RunError& e) {
      return cannotRead(e);
    }
    buffer.resize(kept + done);
    offset += static_cast<long long>(done);
    // A read of 0 bytes is the end of the file, and only then is a rest without a line end parsed.
    // A short read merely leads to another round.
    const std::string_view rest = FeedLines(parser, buffer, done == 0);
    // The rest is the tail of the buffer, so everything before it goes: of "a\nbc" the first 2
    // bytes are erased and "bc" waits for the next chunk.
    buffer.erase(0, buffer.size() - rest.size());
    if (done == 0) break;
  }
  return parser.Finish();
}

}  // namespace kp
