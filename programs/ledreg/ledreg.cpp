// LEDREG's frame: the menu, the client load, the period's files held for one
// option, the chart's account search and the scan of the transaction file
// that every report runs on.
#include "programs/ledreg/ledreg.h"

#include <system_error>

#include "core/file_layer.h"

namespace kp {

namespace {

constexpr int kChartFile = 1;
constexpr int kTransactionFile = 2;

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
      const long found = p_.files_.accounts.Find(line.account);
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
  files_.accounts = AccountIndex(files_.chart.accounts);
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

void Ledreg::RunScan() {
  checksTotal_ = 0;
  registerTotal_ = 0;
  Scan scan(*this);
  ScanTransactions(files_.gl2, scan);
}

}  // namespace kp
