// LEDREG: the ledger registers of one client and period, printed from the
// period transaction file and the chart of accounts: the general ledger audit
// trail (all accounts, or one), the check register, the general journal and
// the special transaction registers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/frame.h"
#include "ledger/chart.h"
#include "ledger/transactions.h"
#include "programs/common/ledger_client.h"
#include "programs/common/report_line.h"
#include "programs/ledreg/audit_index.h"

namespace kp {

class Ledreg : public LineReportProgram {
 public:
  explicit Ledreg(Service& service);

  enum class ReportType {
    kAllAccounts = 1,
    kCheckRegister = 2,
    kSpecialRegister = 3,
    kGeneralJournal = 4,
    kIndividualAccount = 5
  };

 protected:
  std::vector<std::string> OptionLabels() const override;
  void RunOption(int option) override;
  void LoadClient() override;

 private:
  class Scan;
  // Raised inside the index scan by a line whose account is not in the chart.
  struct MissingAccount {
    AccountNumber account;
  };

  // Which file, and which version of it, an index was built from: the path
  // too, since a date changed at the menu (F2) selects another period's
  // files, which a posting writes with the same size and time.
  struct FileStamp {
    std::string path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
  };
  // What a report option works from: the chart and the transaction file as
  // they are on disk now.
  struct LedgerFiles {
    // The chart when the file's bytes are no longer the ones the client
    // load read; else the load's chart serves.
    std::optional<Chart> reread;
    AccountIndex accounts;  // of Accounts()
    std::vector<std::uint8_t> gl2;
    long blocks = 0;
    FileStamp chartStamp, gl2Stamp;
  };
  static FileStamp StampOf(const std::string& path);

  // Opens the chart and the transaction file and reads both. False (after
  // the message) when there are no transactions.
  bool OpenLedgerFiles();
  // The note on a transaction file that ends inside a block.
  void WarnTornFile(const std::string& name, long block, std::size_t bytes);
  void NoTransactions();
  void CloseLedgerFiles();

  // Audit trail.
  void AuditTrail();
  // The index in memory was built from the files as they are now.
  bool IndexCurrent() const;
  bool BuildIndex();
  void ShowDeletedAccount(const AccountNumber& account);
  void PrintAllAccounts();
  void IndividualAccount();
  void StartAuditReport();
  void AccountHeading(const ChartAccount& account);
  void PrintTransactionLine(const TransactionEntry& entry, const TransactionLine& line);
  void ChecksLine();
  void AccountTotals(const ChartAccount& account, bool individual);
  void GrandTotal();
  void Mark(double periodChange, double total);

  // Registers.
  void Register(ReportType type, std::string_view title);
  void SpecialRegister();
  int AskCode();
  void EntryHeader(const TransactionEntry& entry);
  void JournalLine(const AccountNumber& account, double amount);
  void EndRegister();

  void RunScan();
  // The chart the option works from.
  const Chart& Accounts() const { return files_.reread ? *files_.reread : LoadedChart(); }
  long LastRecord() const { return Accounts().LastAccountRecord(); }
  const ChartAccount* FindAccount(const AccountNumber& account) const {
    const long r = files_.accounts.Find(account);
    return r == 0 ? nullptr : &Accounts().accounts[static_cast<std::size_t>(r - 2)];
  }
  bool IsCash(const AccountNumber& account) const {
    return account == Accounts().header.cashAccount;
  }

  // Program state kept between menu choices.
  bool indexLoaded_ = false;
  AuditIndex index_;
  FileStamp indexChart_, indexGl2_;

  // State of the option running.
  LedgerFiles files_;
  ReportType type_ = ReportType::kAllAccounts;
  AccountNumber selectedAccount_;
  int selectedCode_ = 0;
  bool progress_ = false;  // the scan shows its progress
  double entriesTotal_ = 0;
  double checksTotal_ = 0;
  double grandTotal_ = 0;
  double registerTotal_ = 0;
  std::string scratch_;
};

}  // namespace kp
