// "Print Master Data, Tax Tables and Codes": the client's payroll set-up as
// printed reports, through the report output choice.
#include <cmath>

#include "programs/payset/payset.h"

namespace kp::payroll {

// Each Print method loads its data and then calls StartReport itself; the one EndReport here
// finishes whichever was chosen.
void Payset::Listings() {
  EnsurePayroll();
  const double choice =
      SubMenu("Which Listing", {"Master File Data", "Tax Tables", "Earnings/Deduction/Tax Codes",
                                "G/L Account Codes"});
  // The choice is a double, so 2.5 has to be turned away before the cast would make it 2. No
  // report has been started yet, so EndReport is rightly skipped.
  if (choice < 1 || choice > 4 || choice != std::floor(choice)) return;
  switch (static_cast<int>(choice)) {
    case 1: PrintMasterData(); break;
    case 2: PrintTaxTables(); break;
    case 3: PrintCodes(); break;
    default: PrintAccountCodes(); break;
  }
  EndReport();
}

void Payset::PrintMasterData() {
  OpenFile(PayrollFile::kMaster);
  files().Read(1, 1);
  const MasterRecord m(MasterBytes::From(files().Buffer(1).data()));
  files().Close(1);
  StartReport("Payroll Master File Data");
  auto item = [this](std::string_view label, const std::string& value) {
    PrintLine(NewLine().At(0, label).At(40, value));
  };
  item("Company name", TrimRight(m.companyName()));
  // Prints only whether a password is set; a check value of zero means there is none.
  item("Password", m.passwordCheck() == 0 ? "(none)" : "(set)");
  item("Interactive with the general ledger", m.glInteractive() ? "Yes" : "No");
  item("Cash G/L account", TrimRight(m.cashAccount()));
  item("Payroll expense G/L account", TrimRight(m.expenseAccount()));
  item("Allow two-step update", m.twoStepUpdate() ? "Yes" : "No");
  static const char* const kForms[] = {"?", "8x11 paper", "Standard form", "Custom form"};
  // A form number outside 1 to 3 uses entry 0, which keeps the index inside the array: 2 prints "2
  // Standard form", 7 prints "7 ?".
  item("Paycheck form",
       std::to_string(m.paycheckForm()) + " " +
           kForms[m.paycheckForm() >= 1 && m.paycheckForm() <= 3 ? m.paycheckForm() : 0]);
  item("Default state tax table", std::to_string(m.defaultStateTable()));
  item("Accrue employer FICA, FUTA and SUTA", m.accrueEmployerTaxes() ? "Yes" : "No");
}

void Payset::PrintTaxTables() {
  LoadTaxTable();
  // The report works from tax_ in memory, so the file is not held open while printing.
  files().Close(3);
  StartReport("Payroll Tax Tables", "Row  Lower limit    Additional    Percent");
  for (int t = 1; t <= kTaxTables; ++t) {
    PrintLine(NewLine().At(0, "Table " + std::to_string(t) + "  " + TrimRight(tax_.description(t)) +
                                  "    G/L account " + TrimRight(tax_.account(t))));
    for (int row = 1; row <= kTaxBrackets; ++row) {
      const TaxBracket b = tax_.bracket(t, row);
      // Only a row with all three values zero is left out; a first bracket with lower limit 0 and
      // a percentage still prints. Rows keep their own numbers, so a gap in the table shows as a
      // gap in the listing.
      if (b.lowerLimit == 0 && b.additional == 0 && b.percentage == 0) continue;
      PrintLine(NewLine()
                    .At(0, std::to_string(row))
                    .At(6, Dollars(b.lowerLimit))
                    .At(20, Dollars(b.additional))
                    .At(34, Fraction(b.percentage)));
    }
    PrintBlank();
  }
}

// LoadCodes creates the code file when it holds no records, so asking for this listing can write
// to disk.
void Payset::PrintCodes() {
  LoadCodes();
  files().Close(4);
  StartReport("Earnings, Deduction and Tax Codes",
              "Code Type Description          G/L Account     Limit Percent  Expense Acct");
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    const CodeRecord& c = codes_[i];
    // Records count from 1 and the vector from 0; CodeName and the tax-line tests below need the
    // record number.
    const int record = static_cast<int>(i) + 1;
    Line line = NewLine();
    line.At(0, CodeName(record))
        .At(5, std::string(1, c.type()))
        .At(10, c.description())
        .At(31, c.account());
    // Limit, percentage and expense account belong to the tax lines, so lettered codes leave those
    // columns blank. The FICA employee line has no expense account, just as CodePage offers no
    // field for one.
    if (record <= kTaxLines) {
      line.At(42, Dollars(c.limit())).At(53, Percent(c.percentage()));
      if (record != kFicaEmployeeLine) line.At(62, c.expenseAccount());
    }
    PrintLine(line);
  }
}

// As with the codes, loading an empty file first fills it with the defaults, so a listing made
// before any set-up shows those.
void Payset::PrintAccountCodes() {
  LoadAccountCodes();
  files().Close(6);
  StartReport("G/L Account Codes", "No.  Description          G/L Account  Code  In use");
  for (std::size_t i = 0; i < accountCodes_.size(); ++i) {
    const AccountCode& a = accountCodes_[i];
    const char c = a.codeLetter();
    // Codes not in use are listed too, marked "No" in the last column.
    PrintLine(NewLine()
                  .At(0, std::to_string(i + 1))
                  .At(5, a.description())
                  .At(26, Field(a.account(), 10))
                  .At(39, IsCodeLetter(c) ? std::string(1, c) : std::string(" "))
                  .At(45, a.inUse() ? "Yes" : "No"));
  }
}

}  // namespace kp::payroll
