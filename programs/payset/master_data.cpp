// "Change Client P/R Master File Data": the master record of the client's
// payroll (record 1 of the master file).
#include "core/text.h"
#include "payroll/entry_rules.h"
#include "programs/payset/payset.h"

namespace kp::payroll {
namespace {

// Turns a stored flag into the letter that its Y/N field shows and takes back.
std::string YesNo(bool on) { return on ? "Y" : "N"; }

// The screen shows the form's number with its description, while the entry takes the bare digit. A
// stored number outside 1 to 3 shows as "?".
const char* PaycheckFormName(int form) {
  switch (form) {
    case 1: return "1 (8x11 paper)";
    case 2: return "2 (standard form)";
    case 3: return "3 (custom form)";
    default: return "?";
  }
}

}  // namespace

// The getters and setters hold `m` by reference, so the record must outlive the page. A setter
// that returns false refuses the entry and leaves the record as it was.
FormPage Payset::MasterPage(MasterRecord& m) {
  FormPage page;
  page.title = "Client P/R Master File Data";
  page.labelWidth = 37;
  // Wraps a flag setter as an entry handler: "Y" passes true, "N" passes false, and a text
  // ParseLetter refuses changes nothing and returns false.
  auto yesNo = [](auto set) {
    return [set](const std::string& t) {
      const std::optional<char> c = ParseLetter(t, "YN");
      if (c) set(*c == 'Y');
      return c.has_value();
    };
  };
  page.fields = {
      {"Company name", 25, [&m] { return TrimRight(m.companyName()); },
       [&m](const std::string& t) {
         m.setCompanyName(t);
         return true;
       }},
      {"Password (NONE for no password)", 12,
       [&m] { return m.passwordCheck() == 0 ? std::string("(none)") : std::string("(set)"); },
       [&m](const std::string& t) {
         if (text::Upper(t) == "NONE") {
           m.setPasswordCheck(0);
           return true;
         }
         // The record gets the number computed from the text, not the text itself. A number above
         // 32767 is refused before the setter runs, so the earlier password stays.
         const int check = PasswordCheckValue(t);
         if (check > 32767) return false;
         m.setPasswordCheck(check);
         return true;
       },
       true},
      {"Interactive with the G/L (Y/N)", 1, [&m] { return YesNo(m.glInteractive()); },
       yesNo([&m](bool on) { m.setGlInteractive(on); })},
      {"Cash G/L account", 10, [&m] { return TrimRight(m.cashAccount()); },
       [this, &m](const std::string& t) {
         // The account is judged by the interactive setting at the moment of entry. A later change
         // of that setting does not come back here, so MasterData checks both accounts again.
         if (!AccountAllowed(t, m.glInteractive())) return false;
         m.setCashAccount(t);
         return true;
       }},
      {"Payroll expense G/L account", 10, [&m] { return TrimRight(m.expenseAccount()); },
       [this, &m](const std::string& t) {
         if (!AccountAllowed(t, m.glInteractive())) return false;
         m.setExpenseAccount(t);
         return true;
       }},
      {"Allow two-step update (Y/N)", 1, [&m] { return YesNo(m.twoStepUpdate()); },
       yesNo([&m](bool on) { m.setTwoStepUpdate(on); })},
      {"Paycheck form (1, 2 or 3)", 1,
       [&m] { return std::string(PaycheckFormName(m.paycheckForm())); },
       [&m](const std::string& t) {
         const std::optional<int> v = ParseWholeIn(t, 1, 3);
         if (v) m.setPaycheckForm(*v);
         return v.has_value();
       }},
      {"Default state tax table (0-8)", 1, [&m] { return std::to_string(m.defaultStateTable()); },
       [&m](const std::string& t) {
         const std::optional<int> v = ParseWholeIn(t, 0, 8);
         if (v) m.setDefaultStateTable(*v);
         return v.has_value();
       }},
      {"Accrue employer FICA/FUTA/SUTA (Y/N)", 1, [&m] { return YesNo(m.accrueEmployerTaxes()); },
       yesNo([&m](bool on) { m.setAccrueEmployerTaxes(on); })},
  };
  return page;
}

void Payset::MasterData() {
  EnsurePayroll();
  OpenFile(PayrollFile::kMaster);
  // The lock comes before the read and is held through the editing, so the copy being changed
  // comes from a record read under the lock.
  files().LockRecord(1, 1);
  files().Read(1, 1);
  SetMaster(MasterRecord(MasterBytes::From(files().Buffer(1).data())));
  // The entries stay through a refusal and a redo until they are validated
  // or the user leaves with Esc.
  MasterRecord m = master();
  for (;;) {
    const FormPage page = MasterPage(m);
    ShowPage(page);
    CorrectPage(page);
    // Example: an account accepted while the setting was N may not be on the chart once it is
    // turned to Y. Such a pair goes back to the page and is not written.
    if (m.glInteractive() &&
        (!AccountAllowed(m.cashAccount(), true) || !AccountAllowed(m.expenseAccount(), true))) {
      SignalInvalid();
      Tell(
          "With the payroll interactive, the cash and payroll expense accounts must be on the chart of accounts.");
      continue;
    }
    if (!Validate()) continue;
    WriteMaster(m);
    break;
  }
  files().UnlockRecord(1);
  files().Close(1);
}

// Needs file 1 open. It writes record 1 first, then renews the session's copy and company name, so
// that later screens agree with the file.
void Payset::WriteMaster(const MasterRecord& m) {
  files().Buffer(1).assign(m.bytes.begin(), m.bytes.end());
  files().Write(1, 1);
  SetMaster(m);
  SetCompanyName(TrimRight(m.companyName()));
}

}  // namespace kp::payroll
