// LEDEXP: writes the trial balance of the current client and period into a
// text file that Lotus 1-2-3 imports ("/FIN") and word processors read.
#pragma once

#include <string>
#include <vector>

#include "programs/common/ledger_client.h"
#include "programs/ledexp/export_file.h"

namespace kp {

class Ledexp : public LedgerClientProgram {
 public:
  explicit Ledexp(Service& service) : LedgerClientProgram(service, "LEDEXP") {}

 protected:
  std::vector<std::string> OptionLabels() const override;
  void RunOption(int option) override;

 private:
  void Export();
  void ShowNote();
  // The questions; returns the options and sets the file name.
  ExportOptions AskOptions(std::string& fileName);
  // Takes the answer to the question on `row`; returns the row asked next
  // (the same row when the answer is refused).
  int TakeAnswer(int row, const std::string& answer, ExportOptions& o, std::string& current);
  // One question at column 1 of its row; the answer upper case.
  std::string Ask(int row, std::string_view question);
  std::string DefaultName() const { return "C" + PeriodCode() + clientCode(); }
};

}  // namespace kp
