#include "programs/ledreg/ledreg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <system_error>

#include "core/basic_forms.h"
#include "core/mbf.h"
#include "core/file_layer.h"
#include "programs/common/account_lookup.h"

namespace kp {

namespace {

constexpr int kChartFile = 1;
constexpr int kTransactionFile = 2;
constexpr int kReportWidth = 76;

const std::string kAuditHeading = "  Date   Cd.  Trans. Description                 Amount       Ending Bal.\r" +
                                  std::string(78, '-');
const std::string kRegisterHeading =
    "  Date    A/C #        Description                   Debit          Credit\r" + std::string(78, '-');

// The reconciliation limit is a single-precision 0.05, a shade above it.
const double kReconcileLimit = static_cast<double>(0.05F);

const char* const kCodeNames[] = {"Check", "Sales", "Payroll Check", "Deposit", "Journal Entry", "Monthly Closing"};

// Raised inside the index scan by a line whose account is not in the chart.
struct MissingAccount {
  AccountNumber account;
};

bool TextCode(int code) { return code == 2 || code == 4 || code == 5 || code == 6; }

// A check or voucher reference: the label, the number (a single) with the
// number mask, ":" and the description.
void AppendNumbered(std::string& t, std::string_view label, const TransactionEntry& entry) {
  t += label;
  AppendNumberMask(t, entry.ReferenceNumber());
  t += ':';
  AppendReportText(t, entry.description.view());
}

// The entry and line an index position names, decoded from the file's
// bytes. False when the position lies outside what a block can hold.
bool EntryAndLineAt(std::span<const std::uint8_t> file, AuditIndex::Position at, TransactionEntry& entry,
                    TransactionLine& line) {
  const LinePosition pos = LinePosition::Unpack(at.block, at.offsets);
  const std::size_t base = static_cast<std::size_t>(pos.block - 1) * kBlockSize;
  if (pos.block < 1 || base + kBlockSize > file.size()) return false;
  if (pos.entryOffset < kBlockHeaderSize || pos.entryOffset + kEntryHeaderSize > kBlockSize ||
      pos.lineOffset < pos.entryOffset + kEntryHeaderSize || pos.lineOffset + kLineSize > kBlockSize) {
    return false;
  }
  const std::uint8_t* e = file.data() + base + pos.entryOffset;
  entry.block = pos.block;
  entry.offset = pos.entryOffset;
  entry.lineCount = e[0];
  entry.code = e[1];
  std::memcpy(entry.reference.data(), e + 2, 4);
  entry.description = FixedText<20>::FromBytes(e + 6);
  entry.date = FixedText<6>::FromBytes(e + 26);
  const std::uint8_t* l = file.data() + base + pos.lineOffset;
  line.account = AccountNumber::FromBytes(l);
  line.amount = FromMbfDouble(l + kAccountWidth);
  line.offset = pos.lineOffset;
  return true;
}

void Prefetch(std::span<const std::uint8_t> file, AuditIndex::Position at) {
  const std::size_t block = static_cast<std::size_t>(at.block - 1) * kBlockSize;
  if (at.block < 1 || block + kBlockSize > file.size()) return;
  __builtin_prefetch(file.data() + block + (at.offsets & 0xFF));
  __builtin_prefetch(file.data() + block + (at.offsets >> 8));
}

}  // namespace

// --- the scan ---------------------------------------------------------------------

// Walks the transaction file and hands each line to the report that runs,
// drawing the progress display on the way when it is due.
class Ledreg::Scan : public TransactionVisitor {
 public:
  explicit Scan(Ledreg& p) : p_(p) {
    AppendPlainNumber(countText_, static_cast<double>(p.files_.blocks));
  }

  void Block(long block, long, int) override {
    if (!p_.progress_) return;
    text_.clear();
    AppendPlainNumber(text_, static_cast<double>(block));
    text_ += "of";
    text_ += countText_;
    p_.PrintAt(21, 9, text_);
  }

  void Entry(const TransactionEntry& entry) override {
    if (p_.progress_) p_.PrintAt(entry.numberInBlock % 2 == 1 ? 33 : 32, 9, " * ");
  }

  void Line(const TransactionEntry& entry, const TransactionLine& line) override {
    switch (p_.type_) {
      case ReportType::kAllAccounts:
        Index(entry, line);
        break;
      case ReportType::kIndividualAccount:
        if (line.account == p_.selectedAccount_) p_.PrintTransactionLine(entry, line);
        break;
      case ReportType::kCheckRegister:
        if (!entry.IsCheck()) return;
        if (p_.IsCash(line.account)) p_.registerTotal_ += line.amount;
        Journal(entry, line);
        break;
      case ReportType::kGeneralJournal:
        if (!entry.IsCheck()) Journal(entry, line);
        break;
      case ReportType::kSpecialRegister:
        if (entry.code == p_.selectedCode_) Journal(entry, line);
        break;
    }
  }

 private:
  void Index(const TransactionEntry& entry, const TransactionLine& line) {
    if (!(haveLast_ && line.account == lastAccount_)) {
      const long found = p_.FindRecord(line.account);
      if (found == 0) throw MissingAccount{line.account};
      lastAccount_ = line.account;
      lastRecord_ = found;
      haveLast_ = true;
    }
    const LinePosition pos{entry.block, entry.offset, line.offset};
    p_.index_.Add(lastRecord_, {static_cast<std::uint32_t>(pos.block), pos.packed()});
  }

  void Journal(const TransactionEntry& entry, const TransactionLine& line) {
    if (line.offset == entry.offset + kEntryHeaderSize) p_.EntryHeader(entry);
    p_.JournalLine(line.account, line.amount);
  }

  Ledreg& p_;
  std::string countText_;
  std::string text_;
  bool haveLast_ = false;
  AccountNumber lastAccount_;
  long lastRecord_ = 0;
};

// The balance warning through the frame's window routines.
class Ledreg::WarningScreen : public BalanceWarningScreen {
 public:
  explicit WarningScreen(Ledreg& p) : p_(p) {}
  void ClearScreen() override { p_.kv.ClearScreen(); }
  void OpenWindow(std::string_view title) override { p_.OpenWindow(title); }
  void Lines(std::string_view text) override { p_.MessageLines(text); }
  void MessageAt(std::string_view text) override { p_.MessageAt(text); }
  void Print(std::string_view text) override { p_.Print(text); }
  void NewLine() override { p_.kv.NewLine(); }
  void CloseWindow() override { p_.CloseWindow(); }

 private:
  Ledreg& p_;
};

Ledreg::FileStamp Ledreg::StampOf(const std::string& path) {
  FileStamp stamp;
  if (path.empty()) return stamp;
  std::error_code ec;
  stamp.size = std::filesystem::file_size(path, ec);
  if (ec) stamp.size = 0;
  stamp.written = std::filesystem::last_write_time(path, ec);
  if (ec) stamp.written = {};
  return stamp;
}

// --- frame ------------------------------------------------------------------------

Ledreg::Ledreg(Service& service) : Program(service, "LEDREG"), line_(service, printer) {}

std::vector<std::string> Ledreg::OptionLabels() const {
  return {"Change Client/System Date",   "Print General Ledger (Audit Trail)",  "Print Check Register",
          "Print General Journal",       "Print Special Transaction Registers", "Return to Program Menu"};
}

void Ledreg::RunOption(int option) {
  progress_ = kv.ReportOnScreen(0) == 0;
  // The files' contents are held for one option only.
  struct Release {
    Ledreg& p;
    ~Release() { p.CloseLedgerFiles(); }
  } release{*this};
  switch (option) {
    case 1:
      ChangeClientDate();
      break;
    case 2:
      AuditTrail();
      break;
    case 3:
      EnsureChart();
      if (OpenLedgerFiles()) Register(ReportType::kCheckRegister, "Check Register");
      break;
    case 4:
      EnsureChart();
      if (OpenLedgerFiles()) Register(ReportType::kGeneralJournal, "General Journal");
      break;
    case 5:
      SpecialRegister();
      break;
    case 6:
      ReturnToProgramMenu();
    default:
      break;
  }
}

void Ledreg::LoadClient() {
  chartLoaded_ = false;
  indexLoaded_ = false;
  index_.Clear();
  bool ask = true;
  for (;;) {
    if (ask) AskClientCode();
    Open(ChartFileName(clientCode, PeriodCode()), kChartFile, kChartRecordLength);
    if (files.Count(kChartFile) == 0) {
      // Opening a missing chart left an empty file: remove it and let the
      // user pick another client or date (the dialog asks for the client).
      files.Delete(kChartFile);
      ClientDateDialog();
      ask = false;
      continue;
    }
    if (!clientCode.empty() && clientCode.size() <= 2) {
      kv.PokeSharedByte(kCellClient1, static_cast<unsigned char>(clientCode[0]));
      if (clientCode.size() == 2) kv.PokeSharedByte(kCellClient2, static_cast<unsigned char>(clientCode[1]));
    }
    const ChartRead read = LoadChart(files.Path(kChartFile));
    companyName = read.chart.header.CompanyName();
    kv.PutSharedValue(kValCompanyName, companyName);
    chartLoaded_ = true;
    clientState = 1;
    WarningScreen screen(*this);
    ShowBalanceWarning(CheckBalance(read.chart), companyName, screen);
    return;
  }
}

void Ledreg::EnsureChart() {
  if (!chartLoaded_) LoadClient();
}

bool Ledreg::OpenLedgerFiles() {
  const std::string chartName = ChartFileName(clientCode, PeriodCode());
  Open(chartName, kChartFile, kChartRecordLength);
  Open("C" + clientCode + PeriodCode() + ".GL2", kTransactionFile, kBlockSize);
  files_ = LedgerFiles{};
  // Stamps before the reads: a file written meanwhile shows as changed later.
  files_.chartStamp = StampOf(files.Path(kChartFile));
  files_.gl2Stamp = StampOf(files.Path(kTransactionFile));
  if (files.IsOpen(kChartFile)) files_.chart = LoadChart(files.Path(kChartFile)).chart;
  KeyChart();
  if (files.IsOpen(kTransactionFile) && files.Count(kTransactionFile) > 0) {
    if (auto bytes = ReadWholeFile(files.Path(kTransactionFile))) files_.gl2 = std::move(*bytes);
  }
  files_.blocks = static_cast<long>(files_.gl2.size() / kBlockSize);
  if (files_.blocks == 0) {
    NoTransactions();
    return false;
  }
  return true;
}

void Ledreg::NoTransactions() { MessageReply("There are no transactions on file to print for this period :"); }

void Ledreg::CloseLedgerFiles() { files_ = LedgerFiles{}; }

// --- account search ---------------------------------------------------------------

Ledreg::AccountKey::AccountKey(const AccountNumber& a) {
  for (int i = 0; i < 8; ++i) high = (high << 8) | static_cast<unsigned char>(a.bytes[static_cast<std::size_t>(i)]);
  low = static_cast<std::uint16_t>((static_cast<unsigned char>(a.bytes[8]) << 8) | static_cast<unsigned char>(a.bytes[9]));
}

void Ledreg::KeyChart() {
  LedgerFiles& f = files_;
  f.keys.reserve(f.chart.accounts.size());
  for (const ChartAccount& a : f.chart.accounts) {
    f.keys.emplace_back(a.number);
    if (f.keys.size() > 1 && !(f.keys[f.keys.size() - 2] < f.keys.back())) {
      f.ascending = false;
    }
  }
  if (f.ascending) {
    std::size_t size = 16;
    while (size < 2 * f.keys.size()) size *= 2;
    f.table.assign(size, 0);
    f.tableMask = size - 1;
    for (std::size_t i = 0; i < f.keys.size(); ++i) {
      std::size_t slot = f.keys[i].Hash() & f.tableMask;
      while (f.table[slot] != 0) slot = (slot + 1) & f.tableMask;
      f.table[slot] = static_cast<std::uint32_t>(i + 2);
    }
  }
}

long Ledreg::FindRecord(const AccountNumber& account, long* lowerBound) const {
  const AccountKey wanted(account);
  const std::vector<AccountKey>& keys = files_.keys;
  if (files_.ascending && lowerBound == nullptr && !files_.table.empty()) {
    for (std::size_t slot = wanted.Hash() & files_.tableMask;; slot = (slot + 1) & files_.tableMask) {
      const std::uint32_t r = files_.table[slot];
      if (r == 0) return 0;
      if (keys[r - 2] == wanted) return r;
    }
  }
  // Records 2 to the last, probed as the chart's search does.
  long low = 1;
  long high = LastRecord() + 1;
  long found = 0;
  while (high - low > 1) {
    const long mid = (low + high) / 2;
    const AccountKey& key = keys[static_cast<std::size_t>(mid - 2)];
    if (key < wanted) {
      low = mid;
    } else if (wanted < key) {
      high = mid;
    } else {
      found = mid;
      break;
    }
  }
  if (lowerBound != nullptr) *lowerBound = low;
  return found;
}

void Ledreg::RunScan() {
  checksTotal_ = 0;
  registerTotal_ = 0;
  Scan scan(*this);
  ScanTransactions(files_.gl2, scan);
}

// --- audit trail ------------------------------------------------------------------

void Ledreg::AuditTrail() {
  EnsureChart();
  if (!OpenLedgerFiles()) return;
  const double choice = SubMenu("Which of the following do you wish to print",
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

bool Ledreg::IndexCurrent() const {
  return index_.lastRecord() == LastRecord() && indexChart_ == files_.chartStamp && indexGl2_ == files_.gl2Stamp;
}

bool Ledreg::BuildIndex() {
  At(1, 1);
  kv.HeadingTextMode();
  LineBreak();
  Print(std::string(static_cast<std::size_t>(std::max(0, reportMargin + 13)), ' ') +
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
    index_.Clear();
    indexLoaded_ = false;
    throw;
  }
  index_.Finish();
  indexChart_ = files_.chartStamp;
  indexGl2_ = files_.gl2Stamp;
  return true;
}

void Ledreg::ShowDeletedAccount(const AccountNumber& account) {
  kv.ClearScreen();
  LineBreak();
  LineBreak();
  Print(">>> NOTE : Account " + account.str() + " has been deleted from the Chart of Accounts <<<");
  LineBreak();
  Print("           Please Re-Enter this account for the current period : ");
  ReadLine();
}

void Ledreg::StartAuditReport() {
  StartReport("General Ledger", kAuditHeading, "", "", "", kReportWidth);
  line_.Reset(printer);
  progress_ = reportOption52 == 0;
  grandTotal_ = 0;
  checksTotal_ = 0;
}

void Ledreg::PrintAllAccounts() {
  StartAuditReport();
  TransactionEntry entry;
  TransactionLine line;
  const long last = LastRecord();
  for (long r = 2; r <= last; ++r) {
    const ChartAccount& account = files_.chart.accounts[static_cast<std::size_t>(r - 2)];
    AccountHeading(account);
    const std::span<const AuditIndex::Position> positions = index_.LinesOf(r);
    for (std::size_t k = 0; k < positions.size(); ++k) {
      // The lines of an account lie all over the file: fetch ahead.
      if (k + 8 < positions.size()) Prefetch(files_.gl2, positions[k + 8]);
      if (EntryAndLineAt(files_.gl2, positions[k], entry, line)) PrintTransactionLine(entry, line);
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
  AppendAmount(scratch_, account.balance - account.periodChange);
  line_.Text(scratch_);
  Mark(account.periodChange, account.periodChange);
  line_.EndLine();
  Page(1);
  if (type_ == ReportType::kAllAccounts) Printed(1);
  entriesTotal_ = 0;
}

void Ledreg::Mark(double periodChange, double total) {
  line_.Text(std::fabs(periodChange - total) > kReconcileLimit ? " XX" : " **");
}

void Ledreg::PrintTransactionLine(const TransactionEntry& entry, const TransactionLine& line) {
  const int code = entry.code;
  if (IsCheckCode(code) && IsCash(line.account)) {
    // Checks on the cash account print as one total at its end.
    entriesTotal_ += line.amount;
    checksTotal_ += line.amount;
    return;
  }
  std::string& t = scratch_;
  t.clear();
  const auto appendHead = [&] {
    AppendDate(t, entry.date.view());
    AppendPlainNumber(t, code);
  };
  const auto appendNumbered = [&](std::string_view label) { AppendNumbered(t, label, entry); };
  if (IsCheckCode(code)) {
    appendHead();
    appendNumbered("CK.#");
  } else if (TextCode(code)) {
    appendHead();
    if (entry.description.HasNul()) {
      appendNumbered("VR.#");
    } else {
      AppendReportText(t, entry.ReferenceText());
      AppendReportText(t, entry.description.view());
    }
  } else if (code == 7) {
    appendHead();
    appendNumbered("VR.#");
  } else if (code == 10) {
    appendHead();
    AppendReportText(t, entry.description.view().substr(0, 18));
    t += " #";
    AppendPlainSingle(t, entry.ReferenceNumber());
  }
  Col(0).Text(t);
  Col(42);
  t.clear();
  AppendAmount(t, line.amount);
  line_.Text(t);
  if (type_ == ReportType::kAllAccounts) {
    Col(75).Text(" *");
  } else {
    line_.Char(' ');
  }
  line_.EndLine();
  entriesTotal_ += line.amount;
  Page(1);
}

void Ledreg::ChecksLine() {
  if (std::fabs(checksTotal_) < 0.0005) return;
  Col(0).Text(statementDate);
  Col(11).Text("Total of Checks Written");
  Col(42).Text(Amount(checksTotal_));
  if (type_ == ReportType::kAllAccounts) {
    Col(75).Text(" *");
  } else {
    line_.Char(' ');
  }
  line_.EndLine();
  Page(1);
}

void Ledreg::AccountTotals(const ChartAccount& account, bool individual) {
  if (IsCash(account.number)) ChecksLine();
  Col(0).Text("********** Tot.Entries/Ending Bal.");
  Col(42).Text(Amount(entriesTotal_));
  Col(59).Text(Amount(account.balance));
  Mark(account.periodChange, entriesTotal_);
  line_.EndLine();
  Page(1);
  line_.Char(' ').EndLine();
  Page(individual ? 2 : 1);
  grandTotal_ += account.balance;
}

void Ledreg::GrandTotal() {
  line_.Text(" \r \r");
  Col(44).Text("Grand Total :");
  Col(59).Text(Amount(grandTotal_));
  line_.EndLine();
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
    if (RefuseCommandKey()) continue;
    long lowerBound = 1;
    const long record = FindRecord(typed, &lowerBound);
    if (record != 0) {
      account = &files_.chart.accounts[static_cast<std::size_t>(record - 2)];
      break;
    }
    ShowAccountLookup(kv, files_.chart, typed.view(), lowerBound, [this] { NormalColours(); });
  }
  selectedAccount_ = account->number;
  type_ = ReportType::kIndividualAccount;
  StartAuditReport();
  AccountHeading(*account);
  RunScan();
  AccountTotals(*account, true);
  GrandTotal();
  EndReport();
}

// --- registers --------------------------------------------------------------------

void Ledreg::Register(ReportType type, std::string_view title) {
  type_ = type;
  StartReport(title, kRegisterHeading, "", "", "", kReportWidth);
  line_.Reset(printer);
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
    kv.HeadingTextMode();
    Print("*** What is the CODE # ? ");
    ReadLine();
    if (replyNumber >= kMinTransactionCode && replyNumber <= kMaxTransactionCode &&
        replyNumber == std::floor(replyNumber)) {
      return static_cast<int>(replyNumber);
    }
    SignalInvalid();
  }
}

void Ledreg::EntryHeader(const TransactionEntry& entry) {
  std::string& t = scratch_;
  t.clear();
  line_.Text(" \r");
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
    AppendReportText(t, entry.description.view());
    t += " - #";
    AppendPlainSingle(t, entry.ReferenceNumber());
  }
  line_.Text(t).EndLine();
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
    line_.Text(scratch_);
  }
  scratch_.clear();
  AppendAmount(scratch_, amount);
  Col(amount >= 0 ? 47 : 63).Text(scratch_);
  line_.EndLine();
  Page(1);
}

void Ledreg::EndRegister() {
  if (type_ == ReportType::kCheckRegister) {
    line_.Text(" \r \r ").EndLine();
    Page(3);
    JournalLine(files_.chart.header.cashAccount, registerTotal_);
    return;
  }
  line_.Text(" \r ");
  Col(30).Text("End of Listing");
  line_.EndLine();
  Printed(2);
}

}  // namespace kp
