// LEDYTD: the year-to-date general ledger of one client. Option 2 gathers
// every transaction line of the fiscal year so far into the year-to-date
// index and line files; option 3 prints from them, the entire ledger or one
// account, in the layout of the audit trail.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ledger/ytd.h"
#include "programs/common/ledger_client.h"
#include "programs/common/report_line.h"

namespace kp {

class Ledytd : public LineReportProgram {
 public:
  explicit Ledytd(Service& service);

 protected:
  std::vector<std::string> OptionLabels() const override;
  void RunOption(int option) override;

 private:
  class Progress;

  void CreateFiles();
  // The names of the months' transaction files that end inside a block.
  std::vector<std::string> BuildAndReplace();
  void ShowCompleted();
  void PrintLedger();
  // Tells the user, after a report, that chains were cut or the files end
  // inside a record.
  void WarnIfDamaged(const YtdFiles& ytd);
  void PrintEntire(const YtdFiles& ytd);
  // Returns false when the account is not in the index (after the lookup
  // list), so the user is asked again.
  bool PrintIndividual(const YtdFiles& ytd, const Chart& current);
  void PrintAccount(const YtdFiles& ytd, long record, bool entire);
  void PrintLine(const YtdLineRecord& line);

  // The pair's lock (readers shared, the rebuild exclusive), which first
  // finishes or rolls back a rebuild that was cut short; back to the menu
  // when the user does not retry.
  void TakeLock(FileSetLock& lock, LockMode mode, bool wait);
  // The index and line files, replaced together.
  FileSet YtdSet();
  // Recovered from an interrupted rebuild, then read whole.
  YtdFiles LoadYtdFiles();
  std::string IndexName() const { return "C" + clientCode() + ".AA1"; }
  std::string LineName() const { return "C" + clientCode() + ".AA2"; }
  std::vector<std::filesystem::path> YtdPaths();

  double entriesTotal_ = 0;
  double grandTotal_ = 0;
  std::string scratch_;
  // The chains the running report found cut.
  std::vector<YtdProblem> cutChains_;
};

}  // namespace kp
