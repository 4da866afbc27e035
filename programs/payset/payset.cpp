/*
 * Connects the program's menu to its options and gives the screens and listings their common forms
 * of code names and amounts.
 */
#include "programs/payset/payset.h"

#include "core/basic_forms.h"

namespace kp::payroll {

// The order must follow the Option values: the third label belongs to kOptionTaxTables, and the
// last one falls to RunOption's default.
std::vector<std::string> Payset::OptionLabels() const {
  return {"Change Client/System Date",
          "Change Client P/R Master File Data",
          "Change Tax Tables",
          "Change Earnings/Deduction/Tax Codes",
          "Change G/L Account Codes",
          "Print Master Data, Tax Tables and Codes",
          "Start Client Payroll File from Scratch",
          "Return to Program Menu"};
}

void Payset::RunOption(int option) {
  switch (option) {
    case kOptionChangeClient: ChangeClientDate(); break;
    case kOptionMasterData: MasterData(); break;
    case kOptionTaxTables: TaxTables(); break;
    case kOptionCodes: Codes(); break;
    case kOptionAccountCodes: AccountCodes(); break;
    case kOptionListings: Listings(); break;
    case kOptionStartFromScratch: StartFromScratch(); break;
    default: ReturnToProgramMenu();
  }
}

// Past the numbered lines the record number becomes a letter: 12 + 53 is 65, "A", and 13 gives
// "B".
std::string CodeName(int record) {
  if (record >= 1 && record <= kTaxLines) return std::to_string(record);
  return std::string(1, static_cast<char>(record + 53));
}

std::string Dollars(float value) { return FormatUsingSingle("###,###.##", value); }
std::string Percent(float value) { return FormatUsingSingle("###.###", value); }
// The factor turns a stored 0.062 into 6.2, printed as "  6.200".
std::string Fraction(float value) { return FormatUsingSingle("###.###", value * 100.0f); }

}  // namespace kp::payroll
