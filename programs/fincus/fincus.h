// FINCUS: custom financial statements. A client's custom report file holds
// every line of every page of statements the practice designed; the shared
// fielding file holds the column formats. FINCUS computes the amounts and
// percentages of the lines (computation.cpp, compute_option.cpp), writes
// them back into the report file, and prints the pages (printing.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/custom_report.h"
#include "programs/common/ledger_client.h"

namespace kp {

class Fincus : public LedgerClientProgram {
 public:
  explicit Fincus(Service& service) : LedgerClientProgram(service, "FINCUS") {}

  // Client state: no client; client loaded, report not; report loaded and
  // both files found; amounts computed.
  static constexpr int kNoClient = 0;
  static constexpr int kClientLoaded = 1;
  static constexpr int kReportLoaded = 2;
  static constexpr int kComputed = 3;

  // The file numbers of the report and the fielding file.
  static constexpr int kReportFile = 2;
  static constexpr int kFieldingFile = 3;

  // FINCUS reads the numbers it asks for by their leading number only: a
  // trailing minus sign and the letters "D", "E" and "%" mean nothing special.
  static double ReplyValue(std::string_view reply);

 protected:
  std::vector<std::string> OptionLabels() const override;
  void RunOption(int option) override;
  void InitialValues() override;
  bool ClearsStatementFlag() const override { return true; }
  // The client, its chart and account tables, then its report.
  void LoadClient() override;

 private:
  // --- loading (fincus.cpp) -------------------------------------------------
  void LoadReport();
  // Options 2 and 3: the client and its report; false (after the message)
  // when there is no report to work on.
  bool EnsureReport();
  void NoReportsMessage();
  // Status texts go to the service's status line (and on the screen).
  void StatusText(std::string_view text, int row = 1);
  // The bytes of an open file number, read whole; the file may be large.
  std::vector<std::uint8_t> FileBytes(int file);
  // Stops the option with a message and a prompt.
  [[noreturn]] void StopWithLines(const std::string& message);

  // --- computation (compute_option.cpp) --------------------------------------
  void ComputeAllAmounts();
  void AskAmounts(long record);
  // An entry in cents ("12345" is 123.45), by its leading number.
  double ReadAmount();
  void VerifyInput();
  void VerifyHeading();
  int VerifyMargin() const;
  void WriteBack();

  // --- printing (printing.cpp) ---------------------------------------------
  void PrintStatements();
  int AskPage();
  void StartOutput();
  void PrintPage(int page);
  void PageHeading(long first, long last);
  // A title text prints by its "*" or "^" (or not at all); PrintTitle
  // prints a line as it stands.
  void TitleLine(std::string_view text);
  void PrintTitle(std::string_view line);
  void PageBody(long first, long last);
  void MoveToRow(int line);
  void LoadFormat(int number);
  void AmountLine(const CustomRecord& record);
  void Underline(const CustomRecord& record);
  // One printed line ends: the service counts it; F3 stops printing.
  void Printed(int lines);
  // Report column `column` (after the margin) for the next text.
  void AtColumn(int column);

  std::string reportName_;
  CustomReport report_;
  AccountTables accounts_;
  FieldingFile fielding_;
  int linesPerPage_ = 99;  // shared value 21: rows and types beyond it are not placed

  // Printing.
  int device_ = 0;
  int linesOnPage_ = 0;
  int headingLines_ = 0;
  int loadedFormat_ = 0;
  ColumnFormat format_;
  std::array<std::string, 5> masks_{};  // M(1) to M(4)
  std::array<int, 4> order_{1, 2, 3, 4};
  int reportWidth_ = 0;
};

}  // namespace kp
