// "Change Earnings/Deduction/Tax Codes": the code file, line by line (1 to
// 11: the SUTA lines of the eight state/local tables, FICA employer and
// employee, FUTA) and code by letter (A to Z).
#include "core/text.h"
#include "payroll/entry_rules.h"
#include "programs/payset/payset.h"

namespace kp::payroll {
namespace {
constexpr int kCodeListRows = 19;
}

void Payset::LoadCodes() {
  OpenFile(PayrollFile::kCode);
  if (files().Count(4) == 0) {
    // The code file serves every year, so a start from scratch (refused for
    // a payroll that exists) cannot make it again: it is made here, from the
    // template or the defaults, as a start would have made it.
    files().Close(4);
    CreateCodeFile();
    Tell(FileName(PayrollFile::kCode) +
         " held no codes: the codes a new payroll starts with are written.");
    OpenFile(PayrollFile::kCode);
  }
  const long count = files().Count(4);
  codes_.assign(static_cast<std::size_t>(count), CodeRecord{});
  for (long r = 1; r <= count; ++r) {
    files().Read(4, r);
    codes_[static_cast<std::size_t>(r - 1)] =
        CodeRecord{CodeRecord::From(files().Buffer(4).data())};
  }
}

FormPage Payset::CodePage(int record, CodeRecord& c) {
  FormPage page;
  page.labelWidth = 30;
  auto account = [this](auto set) {
    return [this, set](const std::string& t) {
      if (!AccountAllowed(t)) return false;
      set(t);
      return true;
    };
  };
  auto text = [](auto set) {
    return [set](const std::string& t) {
      set(t);
      return true;
    };
  };
  if (record <= kTaxLines) {
    page.title = "Tax Line " + std::to_string(record);
    page.fields = {
        {"Description", 20, [&c] { return TrimRight(c.description()); },
         text([&c](const std::string& t) { c.setDescription(t); })},
        {"Accrual (liability) G/L account", 10, [&c] { return TrimRight(c.account()); },
         account([&c](const std::string& t) { c.setAccount(t); })},
        {"Limit (wage base, dollars)", 10, [&c] { return Dollars(c.limit()); },
         [&c](const std::string& t) {
           // As high as the screen's and the listing's "###,###.##" shows.
           const std::optional<double> v = ParseNumberIn(t, 0, 999999.99);
           if (v) c.setLimit(static_cast<float>(*v));
           return v.has_value();
         }},
        {"Percentage (7.15 = 7.15 %)", 8, [&c] { return Percent(c.percentage()); },
         [&c](const std::string& t) {
           const std::optional<double> v = ParseNumberIn(t, 0, 100);
           if (v) c.setPercentage(static_cast<float>(*v));
           return v.has_value();
         }},
    };
    if (record != kFicaEmployeeLine) {
      page.fields.push_back({"Expense G/L account", 10,
                             [&c] { return TrimRight(c.expenseAccount()); },
                             account([&c](const std::string& t) { c.setExpenseAccount(t); })});
    }
  } else {
    page.title = "Code " + CodeName(record);
    page.fields = {
        {"Type (E earn, D deduct, T tax, N none)", 1, [&c] { return std::string(1, c.type()); },
         [&c](const std::string& t) {
           const std::optional<char> v = ParseLetter(t, "EDTN");
           if (v) c.setType(*v);
           return v.has_value();
         }},
        {"Description", 20, [&c] { return TrimRight(c.description()); },
         text([&c](const std::string& t) { c.setDescription(t); })},
        {"G/L account", 10, [&c] { return TrimRight(c.account()); },
         account([&c](const std::string& t) { c.setAccount(t); })},
    };
    page.labelWidth = 40;
  }
  return page;
}

void Payset::Codes() {
  EnsurePayroll();
  LoadCodes();
  for (;;) {
    ScreenTitle("Earnings, Deduction and Tax Codes");
    // 37 records in two columns of up to 19 rows (rows 2 to 20), above the
    // prompt.
    for (int r = 1; r <= static_cast<int>(codes_.size()) && r <= kCodeRecords; ++r) {
      const CodeRecord& c = codes_[static_cast<std::size_t>(r - 1)];
      const int column = r <= kCodeListRows ? 0 : 40;
      const int row = 2 + (r - 1) % kCodeListRows;
      std::string name = CodeName(r);
      name.resize(3, ' ');
      PrintAt(column, row, name + c.Char(0) + " " + TrimRight(c.description()));
    }
    PrintAt(0, 21, "Line (1 to 11) or code letter (A to Z) to change, ENTER when done :");
    const std::string typed = text::Upper(TrimRight(ReadField(69, 21, 2)));
    if (typed.empty()) break;
    int record = 0;
    if (typed.size() == 1 && IsCodeLetter(typed[0])) {
      record = CodeRecordOf(typed[0]);
    } else if (const std::optional<int> line = ParseWholeIn(typed, 1, kTaxLines)) {
      record = *line;
    }
    if (record == 0 || record > static_cast<int>(codes_.size())) {
      SignalInvalid();
      continue;
    }
    // Held against the other stations while it is changed; read fresh.
    files().LockRecord(4, record);
    files().Read(4, record);
    codes_[static_cast<std::size_t>(record - 1)] =
        CodeRecord{CodeRecord::From(files().Buffer(4).data())};
    CodeRecord c = codes_[static_cast<std::size_t>(record - 1)];
    for (;;) {
      const FormPage page = CodePage(record, c);
      ShowPage(page);
      CorrectPage(page);
      if (c == codes_[static_cast<std::size_t>(record - 1)]) break;
      if (!Validate()) continue;
      WriteCode(record, c);
      break;
    }
    files().UnlockRecord(4);
  }
  files().Close(4);
}

void Payset::WriteCode(int record, const CodeRecord& c) {
  files().Buffer(4).assign(c.bytes.begin(), c.bytes.end());
  files().Write(4, record);
  codes_[static_cast<std::size_t>(record - 1)] = c;
}

}  // namespace kp::payroll
