// What PAYSET and PAYEMP share: the payroll client load (client code, the
// master file checked, the password asked), where each payroll file lives,
// the field forms of the payroll screens, the account check against the
// chart, and printed lines with their columns.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame.h"
#include "ledger/chart.h"
#include "payroll/master_file.h"
#include "payroll/payroll_files.h"

namespace kp::payroll {

// One field of a screen form: the label, the entry width, the value as shown
// and what a typed entry does. take() returns false to refuse the entry (the
// invalid-entry signal, and the question is asked again).
struct FormField {
  std::string label;
  int width = 10;
  std::function<std::string()> show;
  std::function<bool(const std::string& typed)> take;
  // Typed without being shown (a password): each key shows as "*".
  bool secret = false;
};

struct FormPage {
  std::string title;
  std::vector<FormField> fields;
  int labelWidth = 22;
};

class PayrollProgram : public Program {
 protected:
  using Program::Program;

  // --- the client ------------------------------------------------------------
  // Asks for the client (unless fixed), checks its master file and asks its
  // password. A client without payroll files, or with a damaged master file,
  // gets a message and the menu.
  void LoadClient() override;
  void EnsurePayroll() {
    if (!payrollLoaded_) LoadClient();
  }
  // A client whose payroll this program set up itself is loaded, too.
  void SetPayrollLoaded(bool loaded) { payrollLoaded_ = loaded; }
  // The master record as loaded (or as the program last saved it).
  const MasterRecord& master() const { return master_; }
  void SetMaster(const MasterRecord& m) { master_ = m; }
  std::string FileName(PayrollFile file) const {
    return PayrollFileName(file, clientCode(), PeriodCode());
  }
  // The path of a payroll file of the current client, through the service.
  std::string PathOf(PayrollFile file);
  // Opens a payroll file through the record files, under its file number.
  void OpenFile(PayrollFile file);
  // A one-line message and ENTER.
  void Tell(std::string_view text);
  // An entry read key by key and shown as "*": ENTER ends it, backspace
  // takes back a key, Esc leaves the option.
  std::string ReadSecret(int column, int row, int width);


  // --- forms -----------------------------------------------------------------
  void ShowPage(const FormPage& page);
  // Asks field i until an entry is taken or ENTER keeps the value.
  void AskField(const FormPage& page, std::size_t i);
  void WalkPage(const FormPage& page);
  // "Number of the field to change" until ENTER.
  void CorrectPage(const FormPage& page);
  // "Press ENTER to validate, F1 to redo :"; true for ENTER.
  bool Validate();

  // --- accounts --------------------------------------------------------------
  // Whether an account may be used: blank always; otherwise, when the
  // payroll works with the ledger (`interactive`), it must be on the chart
  // of the period.
  bool AccountAllowed(std::string_view account, bool interactive);
  bool AccountAllowed(std::string_view account) {
    return AccountAllowed(account, master_.glInteractive());
  }
  // "the year 26": the payroll year of the period.
  std::string YearText() const {
    return "the year " + PeriodCode().substr(std::min<std::size_t>(2, PeriodCode().size()));
  }

  // --- printed lines ---------------------------------------------------------
  // Text placed at columns: At(n) puts the next text after n characters of
  // the line (plus the report margin).
  class Line {
   public:
    explicit Line(int margin) : margin_(margin) {}
    Line& At(int column, std::string_view text);
    const std::string& str() const { return s_; }

   private:
    int margin_;
    std::string s_;
  };
  Line NewLine() const { return Line(reportMargin()); }
  void PrintLine(const Line& line);
  void PrintBlank();

 private:
  int FieldRow(const FormPage& page, std::size_t i) const;
  int FieldColumn(const FormPage& page, std::size_t i) const;
  static int LabelWidth(const FormPage& page);
  int ValueColumn(const FormPage& page, std::size_t i) const;
  int ValueWidth(const FormPage& page, std::size_t i) const;
  void ShowValue(const FormPage& page, std::size_t i);
  void ClearValue(const FormPage& page, std::size_t i);
  void AskPassword();

  bool payrollLoaded_ = false;
  MasterRecord master_;
  std::optional<ChartRead> chart_;
  std::string chartName_;
};

}  // namespace kp::payroll
