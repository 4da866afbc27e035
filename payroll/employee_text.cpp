/*
 * Turns text into employees, one line at a time, collecting errors instead of stopping at the
 * first. A line with the wrong field count, or a bad or repeated number, is dropped at once;
 * otherwise its fields are set one after another on a record from Employee::New, and each refusal
 * is noted. Only a line without errors adds an employee, so both lists of the result can be filled
 * together.
 */
#include "payroll/employee_text.h"

#include <set>

#include "core/text.h"
#include "payroll/entry_rules.h"

namespace kp::payroll {
namespace {

// Blanks around a field; a line may also end in the CR of a DOS line end.
std::string Trim(std::string_view t) {
  return std::string(text::TrimRight(text::TrimLeft(t, text::kBlanks), " \t\r"));
}

// Empty pieces are kept, so n separators give n + 1 pieces and an empty field still holds its
// place: "a||b" gives three.
std::vector<std::string> Split(std::string_view line, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = line.find(sep, start);
    out.push_back(Trim(
        line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

constexpr int kFields = 19;

}  // namespace

EmployeeText ParseEmployeeText(std::string_view text, const std::function<bool(char)>& codeUsable) {
  EmployeeText result;
  std::set<int> numbers;
  int lineNumber = 0;
  std::size_t start = 0;
  // start passes text.size() only after the last line. Text ending in a line feed therefore yields
  // one more, empty line, which is skipped.
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = Trim(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    start = end == std::string_view::npos ? text.size() + 1 : end + 1;
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = Split(line, '|');
    auto error = [&](const std::string& message) {
      result.errors.push_back({lineNumber, message});
    };
    if (f.size() != kFields) {
      error("expected " + std::to_string(kFields) + " fields separated by \"|\", found " +
            std::to_string(f.size()));
      continue;
    }
    const std::optional<int> number = ParseEmployeeNumber(f[0]);
    if (!number) {
      error("employee number \"" + f[0].substr(0, 20) + "\" is not a whole number from 1 to 32000");
      continue;
    }
    // The number is entered before the other fields are checked, so a repeat is reported even when
    // the first line with it was refused.
    if (!numbers.insert(*number).second) {
      error("employee number " + std::to_string(*number) + " appears twice");
      continue;
    }
    Employee e = Employee::New(*number);
    EmployeeRecord& m = e.master;
    bool ok = true;
    // Notes the error but lets the line go on, so one pass reports all its bad fields; `ok` keeps
    // the employee out of the result.
    auto bad = [&](const char* what, const std::string& value) {
      error(std::string(what) + " \"" + value.substr(0, 30) + "\" is not accepted");
      ok = false;
    };
    if (f[1].size() > 25) bad("name (25 characters at most)", f[1]);
    m.setName(f[1]);
    m.setSsn(f[2]);
    m.setStreet(f[3]);
    m.setCityStateZip(f[4]);
    if (auto c = ParseLetter(f[5], "MS")) m.setMarital(*c);
    else bad("marital status", f[5]);
    if (auto c = ParseLetter(f[6], "AIL")) m.setStatus(*c);
    else bad("status", f[6]);
    if (auto c = ParseLetter(f[7], "HS")) m.setPayType(*c);
    else bad("hourly or salaried", f[7]);
    const std::optional<int> periods = ParseWholeIn(f[8], 12, 52);
    // The range alone would let 13 through; a default of 0 hours marks a period count that is not
    // accepted. This has to come before the regular hours, where an entry of 0 takes its default
    // from the pay periods just set.
    if (periods && DefaultRegularHours(*periods) != 0) m.setPayPeriods(*periods);
    else bad("pay periods", f[8]);
    if (auto h = ParseWholeIn(f[9], 0, 255)) {
      m.setRegularHours(*h == 0 ? DefaultRegularHours(m.payPeriods()) : *h);
    } else {
      bad("regular hours", f[9]);
    }
    if (auto v = ParseWholeIn(f[10], 0, 99)) m.setFederalDependents(*v);
    else bad("federal dependents", f[10]);
    if (auto v = ParseWholeIn(f[11], 0, 99)) m.setStateDependents(*v);
    else bad("state dependents", f[11]);
    if (auto v = ParseWholeIn(f[12], 0, 99)) m.setLocalDependents(*v);
    else bad("local dependents", f[12]);
    if (auto d = ParseDate(f[13])) m.setDateHired(*d);
    else bad("date hired", f[13]);
    if (auto r = ParseNumberIn(f[14], 0, 99999.999)) m.setRate(1, *r);
    else bad("rate 1", f[14]);
    if (auto v = ParseWholeIn(f[15], 0, 8)) m.setSitTable(*v);
    else bad("SIT/SUTA table", f[15]);
    if (auto c = ParseLetter(f[16], "SJ")) m.setSitFiling(*c);
    else bad("SIT filing status", f[16]);
    if (auto v = ParseWholeIn(f[17], 0, 8)) m.setLocalTable(*v);
    else bad("local table", f[17]);
    int slot = 0;
    for (const std::string& pair : Split(f[18], ' ')) {
      if (pair.empty()) continue;
      const std::size_t eq = pair.find('=');
      // The "=" must be the second character, so "B=150.00" splits into B and 150.00 while "BB=1"
      // is refused. `slot` advances only for an accepted code, so codes fill the slots without
      // gaps, and one more than kCodes is an error.
      const std::optional<char> letter =
          eq == 1 ? ParseLetter(pair.substr(0, 1), "ABCDEFGHIJKLMNOPQRSTUVWXYZ") : std::nullopt;
      const std::optional<double> amount =
          eq == 1 ? ParseNumberIn(pair.substr(2), -99999.99, 99999.99) : std::nullopt;
      if (!letter || !amount || !codeUsable(*letter) || slot >= EmployeeData::kCodes) {
        bad("permanent code", pair);
        continue;
      }
      e.data.setCode(slot++, {*letter, static_cast<float>(*amount)});
    }
    if (ok) result.employees.push_back(e);
  }
  return result;
}

}  // namespace kp::payroll
