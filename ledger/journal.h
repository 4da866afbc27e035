// A client's ledger as a plain-text journal (a subset of the format hledger
// and ledger read, described in docs/journal-format.md), and the posting that
// turns it into the charts of accounts and period transaction files of each
// month of a fiscal year. This is what glpost runs; tests build their ledger
// fixtures with it too.
//
// Parsing returns every error with its line; posting runs only on a journal
// without errors, and nothing is written unless everything could be built.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/chart.h"
#include "ledger/transactions.h"

namespace kp {

struct JournalError {
  int line = 0;  // 1-based line of the journal, 0 for the journal as a whole
  std::string message;
};
// "line 12: message" (or the message alone for line 0).
std::string FormatJournalError(const JournalError& error);

struct JournalHeader {
  std::string client;   // may be empty: given on the command line then
  std::string company;  // CP437
  int yearEndMonth = 12;
  int layoutVariant = 0;  // digit stored in the chart header
  bool secondDate = false;
  std::string cashAccount;  // account number, empty for none
  int firstIncomeLine = 50;
};

struct JournalAccount {
  int sourceLine = 0;
  std::string journalName;  // the account name as the journal writes it (UTF-8)
  AccountNumber number;
  FixedText<30> name;   // CP437
  int line = 0;         // statement line 0..99
  bool detail = false;  // side "D"
};

struct JournalPosting {
  int sourceLine = 0;
  std::size_t account = 0;  // index into Journal::accounts
  long long cents = 0;      // debit positive
};

struct JournalDate {
  int year = 0;
  int month = 0;
  int day = 0;
  YearMonth yearMonth() const { return {year, month}; }
  // Six digits MMDDYY, as the registers print them into "00/00/00".
  std::string Digits() const;
  friend auto operator<=>(const JournalDate&, const JournalDate&) = default;
};

struct JournalTransaction {
  int sourceLine = 0;
  JournalDate date;
  int code = 5;  // transaction code 1..100
  Reference reference = ReferenceFromText("");
  FixedText<20> description;  // CP437; ends in a NUL byte for a voucher number on codes 2, 4, 5, 6
  std::vector<JournalPosting> postings;  // 1..11
};

struct Journal {
  JournalHeader header;
  std::vector<JournalAccount> accounts;
  std::vector<JournalTransaction> transactions;  // journal order

  // Index of the account with that number, or -1.
  int FindAccount(std::string_view number) const;
};

struct JournalParse {
  Journal journal;
  std::vector<JournalError> errors;  // in line order
  bool ok() const { return errors.empty(); }
};

// The CP437 byte of a character, or -1 when the code page has none. Without
// one, names and descriptions must be printable ASCII.
using Cp437Lookup = int (*)(char32_t);

// Takes the transactions of a journal read in one pass, in journal order,
// in place of Journal::transactions: each as soon as its last posting is
// read and checked (an error elsewhere in the journal may still follow).
class JournalReceiver {
 public:
  virtual ~JournalReceiver() = default;
  // `journal`: the header and the accounts declared so far.
  virtual void Transaction(const Journal& journal, const JournalTransaction& t) = 0;
};

JournalParse ParseJournal(std::string_view text, Cp437Lookup toCp437 = nullptr);
// Reads the file a stretch at a time; a missing or unreadable file is one
// error on line 0. With a receiver, the transactions go to it.
JournalParse ParseJournalFile(const std::filesystem::path& path, Cp437Lookup toCp437 = nullptr,
                              JournalReceiver* receiver = nullptr);

// A client code: one or two ASCII letters or digits (as given: upper case
// it first where case does not matter).
bool IsClientCode(std::string_view code);

// The transaction code of a "code:" tag value: a number 1..100, or CK (also
// CD) 1, SA 2, PR 3, DP 4, JE 5, MC 6, VR 7, either case.
std::optional<int> TransactionCodeFromText(std::string_view text);

// "MMYY" (years 80-99 are 19xx, 00-79 20xx) or "YYYY-MM".
std::optional<YearMonth> ParsePeriod(std::string_view text);

// --- posting ----------------------------------------------------------------------

struct PostedMonth {
  YearMonth month;
  Chart chart;                       // every account: the month's change, balance at its end
  std::vector<PostedEntry> entries;  // the month's transactions, by date, then journal order
};

struct Posting {
  std::vector<PostedMonth> months;  // fiscal year's first month through the period
  YearMonth fiscalYearStart;
  std::size_t openingTransactions = 0;  // dated before the fiscal year
  std::size_t laterTransactions = 0;    // dated after the period, not posted
  std::vector<std::string> warnings;
};

// Posts a journal that parsed without errors: postings dated before the
// fiscal year that holds `period` are the opening balances, each month from
// the fiscal year's first month through `period` gets its chart and its
// entries. Throws LedgerFormatError for a transaction that does not balance,
// has no postings or more than 11, or names an account the journal lacks.
Posting PostJournal(const Journal& journal, YearMonth period);

// The file names of a month: chart and transaction file.
std::string TransactionFileName(std::string_view client, std::string_view periodCode);

struct LedgerFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};
// Every file of the posting, in memory: for each month the chart and the
// transaction file (zero length for a month without transactions).
std::vector<LedgerFile> BuildLedgerFiles(const Posting& posting, std::string_view client);
// Builds everything first, then replaces the files in dir as one set (the
// client's ledger file set, LedgerFileSet): a failure or a killed run
// leaves every old file or every new one. Returns the names written; empty
// when the user continued past a failure. Without an error handler in
// force a failure is thrown as FileError, saying what was written.
std::vector<std::string> WriteLedgerFiles(const Posting& posting, std::string_view client,
                                          const std::filesystem::path& dir);

}  // namespace kp
