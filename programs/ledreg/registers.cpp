// The registers: the check register, the general journal and the special
// transaction registers, each entry's header followed by its lines with the
// accounts' names, debits and credits in their columns.
#include <cmath>

#include "core/basic_forms.h"
#include "programs/ledreg/entry_text.h"
#include "programs/ledreg/ledreg.h"

namespace kp {

namespace {

const std::string kRegisterHeading =
    "  Date    A/C #        Description                   Debit          Credit\r" +
    std::string(78, '-');

// Indexed by transaction code minus one, so code 5 gives "Journal Entry". The submenu offers the
// names in the same order, which lets its choice serve as the code.
const char* const kCodeNames[] = {"Check",   "Sales",         "Payroll Check",
                                  "Deposit", "Journal Entry", "Monthly Closing"};

}  // namespace

// Needs the ledger files open. type_ is set first because the scan picks its lines by it and
// EndRegister its closing; RunScan zeroes registerTotal_, so the cash total covers this run alone.
void Ledreg::Register(ReportType type, std::string_view title) {
  type_ = type;
  StartReport(title, kRegisterHeading, "", "", "", kLedregReportWidth);
  Line().Reset(printer());
  RunScan();
  EndRegister();
  EndReport();
}

void Ledreg::SpecialRegister() {
  EnsureChart();
  if (!OpenLedgerFiles()) return;
  std::vector<std::string> items(std::begin(kCodeNames), std::end(kCodeNames));
  items.emplace_back("Misc. Other Code #");
  double choice = SubMenu("Which Transaction Type do you want to print", items);
  std::string title;
  for (;;) {
    if (choice == 0) return;
    // The floor test turns away a fraction: 2.5 lies in the range but names no code.
    if (choice == std::floor(choice) && choice >= 1 && choice <= 6) {
      selectedCode_ = static_cast<int>(choice);
      title = std::string(kCodeNames[selectedCode_ - 1]) + " Transaction Register";
      break;
    }
    if (choice == 7) {
      selectedCode_ = AskCode();
      title = "Code #" + Str(selectedCode_) + " Transaction Register";
      break;
    }
    SignalInvalid();
    choice = SubMenuAgain();
  }
  Register(ReportType::kSpecialRegister, title);
}

int Ledreg::AskCode() {
  for (;;) {
    At(15, 19);
    kv().HeadingTextMode();
    Print("*** What is the CODE # ? ");
    ReadLine();
    // Tested before the cast, so a fraction or a number out of range asks again instead of being
    // truncated to some other code.
    if (replyNumber() >= kMinTransactionCode && replyNumber() <= kMaxTransactionCode &&
        replyNumber() == std::floor(replyNumber())) {
      return static_cast<int>(replyNumber());
    }
    SignalInvalid();
  }
}

// Called by the scan at an entry's first line, so an entry without lines prints no header.
void Ledreg::EntryHeader(const TransactionEntry& entry) {
  std::string& t = scratch_;
  t.clear();
  Line().Text(" \r");
  AppendDate(t, entry.date.view());
  Col(0).Text(t);
  Col(17);
  t.clear();
  const int code = entry.code;
  if (TextCode(code) && entry.description.HasNul()) {
    // A voucher: its reference is a number, as the audit trail prints it.
    AppendNumbered(t, "VR.#", entry);
  } else if (TextCode(code)) {
    AppendReportText(t, entry.ReferenceText());
    AppendReportText(t, entry.description.view());
  } else if (code == 1 || code == 3 || code > 6) {
    // Here the description comes before the number, the reverse of the voucher form.
    AppendReportText(t, entry.description.view());
    t += " - #";
    AppendPlainSingle(t, entry.ReferenceNumber());
  }
  Line().Text(t).EndLine();
  Page(2);
}

void Ledreg::JournalLine(const AccountNumber& account, double amount) {
  const ChartAccount* found = FindAccount(account);
  Col(5).Text(account.view());
  // An account missing from the chart has no name to show.
  Col(17);
  if (found != nullptr) {
    scratch_.clear();
    AppendReportText(scratch_, found->name.view());
    Line().Text(scratch_);
  }
  scratch_.clear();
  AppendAmount(scratch_, amount);
  // The sign picks the column: 25.00 starts at 47 under the debits, -25.00 at 63 under the
  // credits, and zero counts as a debit.
  Col(amount >= 0 ? 47 : 63).Text(scratch_);
  Line().EndLine();
  Page(1);
}

void Ledreg::EndRegister() {
  if (type_ == ReportType::kCheckRegister) {
    // The two carriage returns and EndLine make three lines, which is what Page(3) counts;
    // JournalLine counts its own.
    Line().Text(" \r \r ").EndLine();
    Page(3);
    JournalLine(Accounts().header.cashAccount, registerTotal_);
    return;
  }
  Line().Text(" \r ");
  Col(30).Text("End of Listing");
  Line().EndLine();
  Printed(2);
}

}  // namespace kp
