// The general ledger audit trail: every account of the chart with its lines
// of the period (through the index that groups them by account), or one
// account, with its beginning and ending balances and the reconciliation
// mark.
#include <algorithm>
#include <cmath>
#include <span>

#include "programs/common/account_lookup.h"
#include "programs/ledreg/entry_text.h"
#include "programs/ledreg/ledreg.h"

namespace kp {

namespace {

const std::string kAuditHeading =
    "  Date   Cd.  Trans. Description                 Amount       Ending Bal.\r" +
    std::string(78, '-');

// The reconciliation limit is a single-precision 0.05, a shade above it.
const double kReconcileLimit = static_cast<double>(0.05F);

constexpr int kAmountWidth = 16;  // what AppendAmount appends

// A line's text before its amount: the date, the code and the reference as
// the code prints it (nothing for codes that print none).
void AppendLineHead(std::string& t, const TransactionEntry& entry) {
  const int code = entry.code;
  // Check codes and code 7 are numbered whatever their text; a text code is numbered only when its
  // description holds a NUL.
  const bool numbered =
      IsCheckCode(code) || code == 7 || (TextCode(code) && entry.description.HasNul());
  // A code outside these groups adds nothing, not even the date; PrintTransactionLine still prints
  // its amount.
  if (!numbered && !TextCode(code) && code != 10) return;
  AppendDate(t, entry.date.view());
  AppendPlainNumber(t, code);
  if (numbered) {
    AppendNumbered(t, IsCheckCode(code) ? "CK.#" : "VR.#", entry);
  } else if (TextCode(code)) {
    AppendReportText(t, entry.ReferenceText());
    AppendReportText(t, entry.description.view());
  } else {
    AppendReportText(t, entry.description.view().substr(0, 18));
    t += " #";
    AppendPlainSingle(t, entry.ReferenceNumber());
  }
}

void Prefetch(std::span<const std::uint8_t> file, AuditIndex::Position at) {
  const std::size_t block = static_cast<std::size_t>(at.block - 1) * kBlockSize;
  // Blocks count from 1, so block 3 starts at 2 * kBlockSize; block 0 or a block that runs past
  // the end is skipped.
  if (at.block < 1 || block + kBlockSize > file.size()) return;
  __builtin_prefetch(file.data() + block + (at.offsets & 0xFF));
  __builtin_prefetch(file.data() + block + (at.offsets >> 8));
}

}  // namespace

void Ledreg::AuditTrail() {
  EnsureChart();
  if (!OpenLedgerFiles()) return;
  const double choice =
      SubMenu("Which of the following do you wish to print",
              {"General Ledger for all Accounts (default)", "Individual Account Only"});
  if (choice == 2) {
    IndividualAccount();
    return;
  }
  type_ = ReportType::kAllAccounts;
  if (!indexLoaded_ || !IndexCurrent()) {
    if (!BuildIndex()) return;
  }
  PrintAllAccounts();
}

// The index groups lines by record number, so it holds only for the chart and transaction file it
// was built from: the last record and both stamps must match.
bool Ledreg::IndexCurrent() const {
  return index_.lastRecord() == LastRecord() && indexChart_ == files_.chartStamp &&
         indexGl2_ == files_.gl2Stamp;
}

bool Ledreg::BuildIndex() {
  At(1, 1);
  kv().HeadingTextMode();
  LineBreak();
  Print(std::string(static_cast<std::size_t>(std::max(0, reportMargin() + 13)), ' ') +
        "***** Loading File Records *****");
  indexLoaded_ = true;
  type_ = ReportType::kAllAccounts;
  index_.Begin(LastRecord());
  index_.Reserve(static_cast<std::size_t>(files_.blocks) * kMaxWriteLines);
  try {
    RunScan();
  } catch (const MissingAccount& missing) {
    index_.Clear();
    indexLoaded_ = false;
    ShowDeletedAccount(missing.account);
    return false;
  } catch (...) {
    // A half-collected index is dropped before the exception goes on, so a later report builds a
    // new one.
    index_.Clear();
    indexLoaded_ = false;
    throw;
  }
  // LinesOf works only after Finish has grouped the collected lines, and the stamps are taken once
  // the build has succeeded.
  index_.Finish();
  indexChart_ = files_.chartStamp;
  indexGl2_ = files_.gl2Stamp;
  return true;
}

void Ledreg::ShowDeletedAccount(const AccountNumber& account) {
  kv().ClearScreen();
  LineBreak();
  LineBreak();
  Print(">>> NOTE : Account " + account.str() + " has been deleted from the Chart of Accounts <<<");
  LineBreak();
  Print("           Please Re-Enter this account for the current period : ");
  ReadLine();
}

void Ledreg::StartAuditReport() {
  StartReport("General Ledger", kAuditHeading, "", "", "", kLedregReportWidth);
  Line().Reset(printer());
  progress_ = reportOnScreen() == 0;
  grandTotal_ = 0;
  checksTotal_ = 0;
}

// Walks the records in chart order and prints heading, lines and totals for each, also for an
// account without lines. AccountHeading clears entriesTotal_, PrintTransactionLine adds to it and
// AccountTotals compares it, so the order of the three matters.
void Ledreg::PrintAllAccounts() {
  StartAuditReport();
  TransactionEntry entry;
  TransactionLine line;
  const long last = LastRecord();
  for (long r = 2; r <= last; ++r) {
    const ChartAccount& account = Accounts().accounts[static_cast<std::size_t>(r - 2)];
    AccountHeading(account);
    const std::span<const AuditIndex::Position> positions = index_.LinesOf(r);
    for (std::size_t k = 0; k < positions.size(); ++k) {
      // The lines of an account lie all over the file: fetch ahead.
      if (k + 8 < positions.size()) Prefetch(files_.gl2, positions[k + 8]);
      const LinePosition at = LinePosition::Unpack(positions[k].block, positions[k].offsets);
      if (DecodeEntryAt(files_.gl2, at, entry, line)) PrintTransactionLine(entry, line);
    }
    AccountTotals(account, false);
  }
  GrandTotal();
  EndReport();
}

void Ledreg::AccountHeading(const ChartAccount& account) {
  scratch_.assign("A/C #");
  AppendReportText(scratch_, account.number.view());
  scratch_ += " - ";
  AppendReportText(scratch_, account.name.view());
  Col(0).Text(scratch_).EndLine();
  Col(0).Text("********** Beginning Balance");
  Col(59);
  scratch_.clear();
  // The beginning balance is worked back: a balance of 1500 after a period change of 200 began at
  // 1300.
  AppendAmount(scratch_, account.balance - account.periodChange);
  Line().Text(scratch_);
  // Both arguments are the same, so the beginning line gets " **"; the real comparison is in
  // AccountTotals.
  Mark(account.periodChange, account.periodChange);
  Line().EndLine();
  Page(1);
  if (type_ == ReportType::kAllAccounts) Printed(1);
  entriesTotal_ = 0;
}

void Ledreg::Mark(double periodChange, double total) {
  // A gap of 0.06 either way prints " XX", one of 0.01 prints " **".
  Line().Text(std::fabs(periodChange - total) > kReconcileLimit ? " XX" : " **");
}

void Ledreg::PrintTransactionLine(const TransactionEntry& entry, const TransactionLine& line) {
  // entriesTotal_ still takes the amount, because AccountTotals compares it with the whole period
  // change; ChecksLine prints checksTotal_ later.
  if (IsCheckCode(entry.code) && IsCash(line.account)) {
    // Checks on the cash account print as one total at its end.
    entriesTotal_ += line.amount;
    checksTotal_ += line.amount;
    return;
  }
  // The whole line in one string, handed over with one Text(): the columns
  // as Col() would move to them.
  std::string& t = scratch_;
  t.clear();
  int column = Line().column();
  LineBuilder::TabIn(t, column, reportMargin());
  const std::size_t head = t.size();
  AppendLineHead(t, entry);
  // The column is followed by hand, because nothing reaches Line() until the end: TextIn advances
  // it over the head only, as TabIn has already dealt with the margin.
  LineBuilder::TextIn(column, std::string_view(t).substr(head));
  LineBuilder::TabIn(t, column, reportMargin() + 42);
  AppendAmount(t, line.amount);
  // Must equal the number of characters AppendAmount adds, or the mark at margin + 75 lands in the
  // wrong column.
  column += kAmountWidth;
  if (type_ == ReportType::kAllAccounts) {
    LineBuilder::TabIn(t, column, reportMargin() + 75);
    t += " *";
  } else {
    t += ' ';
  }
  t += "\r\n";
  Line().Text(t);
  entriesTotal_ += line.amount;
  Page(1);
}

void Ledreg::ChecksLine() {
  // Nothing is printed without checks or when their sum cancels to zero.
  if (std::fabs(checksTotal_) < 0.0005) return;
  Col(0).Text(statementDate());
  Col(11).Text("Total of Checks Written");
  scratch_.clear();
  AppendAmount(scratch_, checksTotal_);
  Col(42).Text(scratch_);
  if (type_ == ReportType::kAllAccounts) {
    Col(75).Text(" *");
  } else {
    Line().Char(' ');
  }
  Line().EndLine();
  Page(1);
}

void Ledreg::AccountTotals(const ChartAccount& account, bool individual) {
  // The checks held back must appear before the totals line, whose entries total includes them.
  if (IsCash(account.number)) ChecksLine();
  Col(0).Text("********** Tot.Entries/Ending Bal.");
  scratch_.clear();
  AppendAmount(scratch_, entriesTotal_);
  Col(42).Text(scratch_);
  scratch_.clear();
  AppendAmount(scratch_, account.balance);
  Col(59).Text(scratch_);
  Mark(account.periodChange, entriesTotal_);
  Line().EndLine();
  Page(1);
  Line().Char(' ').EndLine();
  Page(individual ? 2 : 1);
  // The grand total adds ending balances, not entries, so in an individual report it equals the
  // one account's balance.
  grandTotal_ += account.balance;
}

void Ledreg::GrandTotal() {
  Line().Text(" \r \r");
  Col(44).Text("Grand Total :");
  Col(59).Text(Amount(grandTotal_));
  Line().EndLine();
  Printed(3);
}

void Ledreg::IndividualAccount() {
  ScreenTitle("Print an individual General Ledger account");
  const ChartAccount* account = nullptr;
  for (;;) {
    At(1, 5);
    Print("What is the ");
    Print("ACCOUNT");
    Print(" number ? ");
    const AccountNumber typed = AccountNumber::From(ReadLine());
    // A refused key or an unknown number leads back to the question; only a number found in the
    // chart goes on to the report.
    if (RefuseCommandKey()) continue;
    const AccountSearch search = files_.accounts.Search(typed);
    if (search) {
      account = &Accounts().accounts[static_cast<std::size_t>(search.found - 2)];
      break;
    }
    ShowAccountLookup(kv(), Accounts(), typed.view(), search.low, [this] { NormalColours(); });
  }
  selectedAccount_ = account->number;
  // AccountHeading and PrintTransactionLine read type_, so it is set before the report starts;
  // this path builds no index and runs the scan directly.
  type_ = ReportType::kIndividualAccount;
  StartAuditReport();
  AccountHeading(*account);
  RunScan();
  AccountTotals(*account, true);
  GrandTotal();
  EndReport();
}

}  // namespace kp
