// PAYSET: a client's payroll files and payroll master data. Starts a
// client's payroll from scratch and keeps its master record, its ten tax
// tables, its earnings, deduction and tax codes and its G/L account codes,
// and prints them.
#pragma once

#include <string>
#include <vector>

#include "payroll/code_file.h"
#include "payroll/tax_file.h"
#include "programs/paycommon/payroll_program.h"

namespace kp::payroll {

class Payset : public PayrollProgram {
 public:
  explicit Payset(Service& service) : PayrollProgram(service, "PAYSET") {}

  enum Option {
    kOptionChangeClient = 1,
    kOptionMasterData = 2,
    kOptionTaxTables = 3,
    kOptionCodes = 4,
    kOptionAccountCodes = 5,
    kOptionListings = 6,
    kOptionStartFromScratch = 7,
    kOptionReturn = 8,
  };

 protected:
  std::vector<std::string> OptionLabels() const override;
  void RunOption(int option) override;
  bool ClearsStatementFlag() const override { return true; }

 private:
  // start_from_scratch.cpp
  void StartFromScratch();
  // The new client's code; `before` is the session's client, put back when
  // none is given.
  bool AskNewClient(const std::string& before);
  // Whether the new client's payroll files may be made: no master file with
  // records, no year file; a message when not.
  bool NewClientFree();
  // Whether a year file of the new client already holds records.
  bool YearFilesFree();
  void CreateFiles();
  void CreateTaxFile();
  void CreateCodeFile();
  // Copies a template's records into the file open under `file`; false when
  // the template is missing or holds no records.
  bool CopyTemplate(PayrollFile templ, int file);

  // master_data.cpp
  void MasterData();
  FormPage MasterPage(MasterRecord& m);
  void WriteMaster(const MasterRecord& m);

  // tax_tables.cpp
  void TaxTables();
  void LoadTaxTable();
  void EditTaxTable(int table);
  void ShowTaxTable(int table);
  bool EditTaxRow(int table, int row);
  void WriteTaxRows(int table, const std::vector<int>& rows);

  // codes.cpp
  void Codes();
  void LoadCodes();
  FormPage CodePage(int record, CodeRecord& c);
  void WriteCode(int record, const CodeRecord& c);
  // account_codes.cpp
  void AccountCodes();
  void LoadAccountCodes();
  FormPage AccountCodePage(int record, AccountCode& a);
  void WriteAccountCode(int record, const AccountCode& a);
  bool CodeLetterInUse(char letter) const;

  // listings.cpp
  void Listings();
  void PrintMasterData();
  void PrintTaxTables();
  void PrintCodes();
  void PrintAccountCodes();

  TaxTable tax_;
  std::vector<CodeRecord> codes_;
  std::vector<AccountCode> accountCodes_;
};

// What the screens and listings show of a code record's number: "1" to "11"
// for the lines, the letter for the codes.
std::string CodeName(int record);
// Screen and listing forms of the amounts.
std::string Dollars(float value);   // "###,###.##"
std::string Percent(float value);   // "###.###", a percent as stored in the code file
std::string Fraction(float value);  // a fraction of the tax file as a percent, "###.###"

}  // namespace kp::payroll
