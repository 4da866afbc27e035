// The screens of one employee: personal and pay data, pay rates and taxes,
// permanent codes, leave hours; and, for inquiries, the accumulated pay.
#include <utility>

#include "core/basic_forms.h"
#include "core/text.h"
#include "payroll/entry_rules.h"
#include "programs/payemp/payemp.h"

namespace kp::payroll {
namespace {

using Take = std::function<bool(const std::string&)>;

// Accepts whatever it is given. AskField keeps the old value on an empty entry, so a text field
// cannot be blanked through the form.
Take TextInto(std::function<void(const std::string&)> set) {
  return [set = std::move(set)](const std::string& t) {
    set(t);
    return true;
  };
}

Take LetterInto(std::string_view allowed, std::function<void(char)> set) {
  // Copied into a string of its own because the returned function outlives this call, and the
  // view's text might not.
  const std::string letters(allowed);
  return [letters, set = std::move(set)](const std::string& t) {
    const std::optional<char> c = ParseLetter(t, letters);
    if (c) set(*c);
    return c.has_value();
  };
}

// The setter runs after the range check has passed, so a refused entry leaves the record as it was
// and AskField asks again. The other makers of checked entries below follow the same rule.
Take WholeInto(int min, int max, std::function<void(int)> set) {
  return [min, max, set = std::move(set)](const std::string& t) {
    const std::optional<int> v = ParseWholeIn(t, min, max);
    if (v) set(*v);
    return v.has_value();
  };
}

// Checks and passes on a double; setters for single-precision fields narrow it themselves, after
// the check.
Take NumberInto(double min, double max, std::function<void(double)> set) {
  return [min, max, set = std::move(set)](const std::string& t) {
    const std::optional<double> v = ParseNumberIn(t, min, max);
    if (v) set(*v);
    return v.has_value();
  };
}

// The setter receives the date as ParseDate returns it, not the text as typed.
Take DateInto(std::function<void(const std::string&)> set) {
  return [set = std::move(set)](const std::string& t) {
    const std::optional<std::string> d = ParseDate(t);
    if (d) set(*d);
    return d.has_value();
  };
}

std::string Char(char c) { return std::string(1, c); }
// Five digits and three decimals, the shape of the "##,###.###" mask that shows the previous rate.
constexpr double kMaxRate = 99999.999;
constexpr double kMaxHours = 9999.99;

}  // namespace

// The fields hold references into e.master, so the employee must outlive the page and stay at the
// same address. Each accepted entry changes that record in memory at once; nothing on these pages
// writes a file. The title is fixed when the page is built, while the values are fetched again
// each time they are shown.
FormPage Payemp::PersonalPage(Employee& e) {
  EmployeeRecord& m = e.master;
  FormPage page;
  page.title = "Employee " + std::to_string(m.number()) + ": Personal and Pay Data";
  page.labelWidth = 30;
  page.fields = {
      {"Name", 25, [&m] { return TrimRight(m.name()); },
       TextInto([&m](const std::string& t) { m.setName(t); })},
      {"Social security number", 11, [&m] { return TrimRight(m.ssn()); },
       TextInto([&m](const std::string& t) { m.setSsn(t); })},
      {"Street address", 25, [&m] { return TrimRight(m.street()); },
       TextInto([&m](const std::string& t) { m.setStreet(t); })},
      {"City, state, zip", 25, [&m] { return TrimRight(m.cityStateZip()); },
       TextInto([&m](const std::string& t) { m.setCityStateZip(t); })},
      {"Marital status (M/S)", 1, [&m] { return Char(m.marital()); },
       LetterInto("MS", [&m](char c) { m.setMarital(c); })},
      {"Status (A active, I, L leave)", 1, [&m] { return Char(m.status()); },
       LetterInto("AIL",
                  [&m](char c) {
                    // Compared before the new status is stored, since afterwards the two would be
                    // equal. Typing the present status again marks no change.
                    if (c != m.status()) m.markStatusChanged();
                    m.setStatus(c);
                  })},
      {"Hourly or salaried (H/S)", 1, [&m] { return Char(m.payType()); },
       LetterInto("HS", [&m](char c) { m.setPayType(c); })},
      {"Pay periods (12/24/26/52)", 2, [&m] { return std::to_string(m.payPeriods()); },
       [&m](const std::string& t) {
         // The range is a first sieve. A count inside it for which DefaultRegularHours knows no
         // hours, and so gives 0, is refused as well.
         const std::optional<int> v = ParseWholeIn(t, 12, 52);
         if (!v || DefaultRegularHours(*v) == 0) return false;
         // Hours of 0, or still the default of the old count, take the
         // default of the new one.
         const int hours = m.regularHours();
         // Must run before setPayPeriods, because the test needs the default of the old count.
         // Hours that someone set to another figure are kept.
         if (hours == 0 || hours == DefaultRegularHours(m.payPeriods()))
           m.setRegularHours(DefaultRegularHours(*v));
         m.setPayPeriods(*v);
         return true;
       }},
      {"Regular hours per pay period", 3, [&m] { return std::to_string(m.regularHours()); },
       WholeInto(0, 255, [&m](int v) { m.setRegularHours(v); })},
      {"Dependents, federal", 2, [&m] { return std::to_string(m.federalDependents()); },
       WholeInto(0, 99, [&m](int v) { m.setFederalDependents(v); })},
      {"Dependents, state", 2, [&m] { return std::to_string(m.stateDependents()); },
       WholeInto(0, 99, [&m](int v) { m.setStateDependents(v); })},
      {"Dependents, local", 2, [&m] { return std::to_string(m.localDependents()); },
       WholeInto(0, 99, [&m](int v) { m.setLocalDependents(v); })},
      {"Date hired (MM/DD/YY)", 8, [&m] { return m.dateHired(); },
       DateInto([&m](const std::string& d) { m.setDateHired(d); })},
      {"Date of last check", 8, [&m] { return m.dateLastCheck(); },
       DateInto([&m](const std::string& d) { m.setDateLastCheck(d); })},
      {"Date of rate change", 8, [&m] { return m.dateRateChange(); },
       DateInto([&m](const std::string& d) { m.setDateRateChange(d); })},
      {"Previous pay rate", 10, [&m] { return FormatUsingSingle("##,###.###", m.previousRate()); },
       NumberInto(0, kMaxRate, [&m](double v) { m.setPreviousRate(static_cast<float>(v)); })},
  };
  return page;
}

// As on the personal page, the fields refer to the employee's own record, which must outlive them.
FormPage Payemp::RatesPage(Employee& e) {
  EmployeeRecord& m = e.master;
  FormPage page;
  page.title = "Employee " + std::to_string(m.number()) + ": Pay Rates and Taxes";
  page.labelWidth = 30;
  // Rates count from 1, unlike the slots of the codes page. The index is captured by value, since
  // the loop variable is gone by the time a field is used.
  for (int i = 1; i <= EmployeeRecord::kRates; ++i) {
    page.fields.push_back({"Pay rate " + std::to_string(i) + (i == 1 ? " (current)" : ""), 10,
                           [&m, i] { return RateText(m.rate(i)); },
                           NumberInto(0, kMaxRate, [&m, i](double v) { m.setRate(i, v); })});
  }
  // The fields from here on are numbered after the rates, so SIT exemption value is field kRates +
  // 1 on the screen.
  page.fields.push_back(
      {"SIT exemption value", 10, [&m] { return FormatUsingSingle("##,###.##", m.sitExemption()); },
       NumberInto(0, 99999.99, [&m](double v) { m.setSitExemption(static_cast<float>(v)); })});
  page.fields.push_back({"SIT/SUTA tax table (0-8)", 1,
                         [&m] { return std::to_string(m.sitTable()); },
                         WholeInto(0, 8, [&m](int v) { m.setSitTable(v); })});
  page.fields.push_back({"SIT filing status (S/J)", 1, [&m] { return Char(m.sitFiling()); },
                         LetterInto("SJ", [&m](char c) { m.setSitFiling(c); })});
  page.fields.push_back({"Local tax table (0-8)", 1,
                         [&m] { return std::to_string(m.localTable()); },
                         WholeInto(0, 8, [&m](int v) { m.setLocalTable(v); })});
  return page;
}

// Each slot has two fields, a letter and an amount, and both edit the same PermanentCode. All
// letters come first: slot 0 is field 1 for its letter and field kCodes + 1 for its amount. The
// letter fields also capture this program for its code list, so the page must not outlive it.
FormPage Payemp::CodesPage(Employee& e) {
  EmployeeData& d = e.data;
  FormPage page;
  page.title =
      "Employee " + std::to_string(e.master.number()) + ": Permanent Earnings and Deduction Codes";
  page.labelWidth = 22;
  for (int slot = 0; slot < EmployeeData::kCodes; ++slot) {
    const std::string n = std::to_string(slot + 1);
    page.fields.push_back({"Code " + n + " letter (NONE)", 4,
                           [&d, slot] {
                             // A slot whose stored character is no code letter shows as empty.
                             const char c = d.code(slot).letter;
                             return IsCodeLetter(c) ? Char(c) : std::string();
                           },
                           [this, &d, slot](const std::string& t) {
                             // Works on a copy of the whole slot, so that a new letter keeps the
                             // amount already there.
                             PermanentCode c = d.code(slot);
                             const std::string u = text::Upper(t);
                             // Tested before the length check, which would refuse a word of four
                             // letters. It clears the amount along with the letter.
                             if (u == "NONE") {
                               d.setCode(slot, {' ', 0});
                               return true;
                             }
                             if (u.size() != 1) return false;
                             // Told apart from an unknown letter, because with no codes on file
                             // every letter would be refused without a reason. The user can still
                             // leave the field with ENTER or clear it with NONE.
                             if (codes_.empty()) {
                               Tell(FileName(PayrollFile::kCode) +
                                    " holds no codes: set them up in the payroll set-up.");
                               return false;
                             }
                             if (!CodeUsable(u[0])) return false;
                             c.letter = u[0];
                             d.setCode(slot, c);
                             return true;
                           }});
  }
  for (int slot = 0; slot < EmployeeData::kCodes; ++slot) {
    page.fields.push_back(
        {"Code " + std::to_string(slot + 1) + " amount", 10,
         [&d, slot] { return FormatUsingSingle("##,###.##", d.code(slot).amount); },
         [&d, slot](const std::string& t) {
           // Amounts may be negative here, unlike the pay rates.
           const std::optional<double> v = ParseNumberIn(t, -99999.99, 99999.99);
           if (!v) return false;
           // The counterpart of the letter field: the slot is read whole and written back, so the
           // letter survives a new amount.
           PermanentCode c = d.code(slot);
           c.amount = static_cast<float>(*v);
           d.setCode(slot, c);
           return true;
         }});
  }
  return page;
}

FormPage Payemp::LeavePage(Employee& e) {
  EarningsHistory& h = e.history;
  FormPage page;
  page.title = "Employee " + std::to_string(e.master.number()) + ": Leave Hours";
  page.labelWidth = 34;
  // The field is captured by value for the same reason as the rate index. Leave hours may be
  // negative, down to -kMaxHours.
  for (EarningsHistory::Leave field : EarningsHistory::kLeaveFields) {
    page.fields.push_back(
        {EarningsHistory::LeaveName(field), 8, [&h, field] { return HoursText(h.leave(field)); },
         NumberInto(-kMaxHours, kMaxHours,
                    [&h, field](double v) { h.setLeave(field, static_cast<float>(v)); })});
  }
  return page;
}

// All four pages refer to the same employee, so the list is valid as long as e is neither moved
// nor destroyed. An entry made on one page is seen by the others the next time they show their
// values.
std::vector<FormPage> Payemp::Pages(Employee& e) {
  return {PersonalPage(e), RatesPage(e), CodesPage(e), LeavePage(e)};
}

void Payemp::ShowAccumulators(const Employee& e) {
  ScreenTitle("Employee " + std::to_string(e.master.number()) + ": Pay to Date");
  // Each heading ends where the amounts under it end.
  PrintAt(0, 2, "                   Month to date Quarter to date    Year to date");
  int row = 3;
  // Each group takes one row from row 3 on, whether or not its amounts are zero. The name fills 18
  // columns and each amount 14, with two blanks between, so the amounts end at columns 32, 48 and
  // 64 like the headings.
  for (AccumulatorGroup g : kAccumulatorGroups) {
    const Accumulator a = e.data.group(g);
    PrintAt(0, row++,
            Field(AccumulatorName(g), 18) + FormatUsing("###,###,###.##", a.monthToDate) + "  " +
                FormatUsing("###,###,###.##", a.quarterToDate) + "  " +
                FormatUsing("###,###,###.##", a.yearToDate));
  }
  // Leaves one blank row between the groups and the codes.
  row++;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const EarningsHistory::CodeAmounts a = e.history.amounts(letter);
    // A code is listed as soon as one of its three amounts is not zero, so one without pay this
    // month still appears for its year to date.
    if (a.monthToDate == 0 && a.quarterToDate == 0 && a.yearToDate == 0) continue;
    // Row 21 is the last one used; letters that come after it is filled are not shown.
    if (row > 21) break;
    // "Code A" is 6 characters and 12 blanks follow, which makes the same 18 columns as a group
    // name and keeps the amounts in line.
    PrintAt(0, row++,
            "Code " + Char(letter) + std::string(12, ' ') +
                FormatUsingSingle("###,###,###.##", a.monthToDate) + "  " +
                FormatUsingSingle("###,###,###.##", a.quarterToDate) + "  " +
                FormatUsing("###,###,###.##", a.yearToDate));
  }
}

}  // namespace kp::payroll
