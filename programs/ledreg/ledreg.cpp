// LEDREG's frame: the menu, the client load, the period's files held for one
// option and the scan of the transaction file that every report runs on.
#include "programs/ledreg/ledreg.h"

#include <system_error>

#include "core/file_layer.h"

namespace kp {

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
      case ReportType::kAllAccounts: Index(entry, line); break;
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

Ledreg::FileStamp Ledreg::StampOf(const std::string& path) {
  FileStamp stamp;
  if (path.empty()) return stamp;
  stamp.path = path;
  std::error_code ec;
  stamp.size = std::filesystem::file_size(path, ec);
  if (ec) stamp.size = 0;
  stamp.written = std::filesystem::last_write_time(path, ec);
  if (ec) stamp.written = {};
  return stamp;
}

// --- frame ------------------------------------------------------------------------

Ledreg::Ledreg(Service& service) : LineReportProgram(service, "LEDREG") {}

std::vector<std::string> Ledreg::OptionLabels() const {
  return {
      "Change Client/System Date", "Print General Ledger (Audit Trail)",  "Print Check Register",
      "Print General Journal",     "Print Special Transaction Registers", "Return to Program Menu"};
}

void Ledreg::RunOption(int option) {
  progress_ = kv().ReportOnScreen(0) == 0;
  // The files' contents are held for one option only.
  struct Release {
    Ledreg& p;
    ~Release() { p.CloseLedgerFiles(); }
  } release{*this};
  switch (option) {
    case 1: ChangeClientDate(); break;
    case 2: AuditTrail(); break;
    case 3:
      EnsureChart();
      if (OpenLedgerFiles()) Register(ReportType::kCheckRegister, "Check Register");
      break;
    case 4:
      EnsureChart();
      if (OpenLedgerFiles()) Register(ReportType::kGeneralJournal, "General Journal");
      break;
    case 5: SpecialRegister(); break;
    case 6: ReturnToProgramMenu();
    default: break;
  }
}

void Ledreg::LoadClient() {
  indexLoaded_ = false;
  index_.Clear();
  LedgerClientProgram::LoadClient();
}

bool Ledreg::OpenLedgerFiles() {
  const std::filesystem::path chartPath = FilePath(1, CurrentChartName());
  const std::filesystem::path gl2Path = FilePath(2, "C" + clientCode() + PeriodCode() + ".GL2");
  files_ = LedgerFiles{};
  {
    // The posting replaces the chart and the transaction file together:
    // both are read from the same posting.
    FileSetLock posting;
    posting.Take(LedgerFileSet(chartPath.parent_path(), clientCode()), LockMode::kShared);
    // Stamps before the reads: a file written meanwhile shows as changed later.
    files_.chartStamp = StampOf(chartPath);
    files_.gl2Stamp = StampOf(gl2Path);
    const std::optional<std::vector<std::uint8_t>> chartBytes = ReadWholeFile(chartPath);
    if (!chartBytes) {
      files_.reread = Chart{};
    } else if (*chartBytes != LoadedChartBytes()) {
      files_.reread = ReadChart(*chartBytes).chart;
    }
    if (auto bytes = ReadWholeFile(gl2Path)) files_.gl2 = std::move(*bytes);
  }
  files_.accounts = AccountIndex(Accounts().accounts);
  files_.blocks = static_cast<long>(files_.gl2.size() / kBlockSize);
  if (const std::size_t rest = files_.gl2.size() % kBlockSize; rest != 0)
    WarnTornFile(gl2Path.filename().string(), files_.blocks + 1, rest);
  if (files_.blocks == 0) {
    NoTransactions();
    return false;
  }
  return true;
}

void Ledreg::WarnTornFile(const std::string& name, long block, std::size_t bytes) {
  // Cut short by a copy or a posting that did not finish: what the whole
  // blocks hold prints, and the user knows what is missing.
  MessageReply("The transaction file " + name + " is damaged:|it ends " + std::to_string(bytes) +
               " bytes into block " + std::to_string(block) + ", which is not read.|" +
               "The report leaves out what those bytes hold.");
}

void Ledreg::NoTransactions() {
  MessageReply("There are no transactions on file to print for this period :");
}

void Ledreg::CloseLedgerFiles() { files_ = LedgerFiles{}; }

void Ledreg::RunScan() {
  checksTotal_ = 0;
  registerTotal_ = 0;
  Scan scan(*this);
  // The index of all accounts keeps positions; the amounts are read as the
  // lines are printed.
  const LineFields fields =
      type_ == ReportType::kAllAccounts ? LineFields::kAccountOnly : LineFields::kAll;
  ScanTransactions(files_.gl2, scan, fields);
}

}  // namespace kp
