// "Change Tax Tables": the ten tax tables of the tax file, each shown whole
// and changed row by row: its description, its fifteen brackets (kept in
// ascending order of their lower limits) and its G/L account.
#include <cmath>

#include "payroll/entry_rules.h"
#include "programs/payset/payset.h"

namespace kp::payroll {
namespace {

constexpr int kFirstBracketRow = 4;
constexpr int kAccountRow = 20;
constexpr int kLimitColumn = 6;
constexpr int kAdditionalColumn = 20;
constexpr int kPercentColumn = 34;

}  // namespace

void Payset::LoadTaxTable() {
  OpenFile(PayrollFile::kTax);
  if (files().Count(3) < kTaxRows) {
    const long count = files().Count(3);
    files().Close(3);
    Tell(FileName(PayrollFile::kTax) + " holds " + std::to_string(count) + " of its " +
         std::to_string(kTaxRows) + " records: the tax file is damaged and is left as it is.");
    throw BackToMenu{};
  }
  for (int row = 0; row < kTaxRows; ++row) {
    files().Read(3, row + 1);
    tax_.SetRecord(row, files().Buffer(3).data());
  }
  if (const std::optional<std::string> damage = tax_.Damage()) {
    files().Close(3);
    Tell(FileName(PayrollFile::kTax) + " is damaged: the bracket of " + *damage +
         " holds no usable amount.  The tax file is left as it is.");
    throw BackToMenu{};
  }
}

void Payset::TaxTables() {
  EnsurePayroll();
  LoadTaxTable();
  for (;;) {
    ScreenTitle("Change Tax Tables");
    std::vector<std::string> items;
    for (int t = 1; t <= kTaxTables; ++t) items.push_back(TrimRight(tax_.description(t)));
    const double choice = SubMenu("Which Tax Table", items);
    if (choice < 1 || choice > kTaxTables || choice != std::floor(choice)) break;
    EditTaxTable(static_cast<int>(choice));
  }
  files().Close(3);
}

void Payset::ShowTaxTable(int table) {
  ScreenTitle("Tax Table " + std::to_string(table));
  PrintAt(0, 2, "0.  Description : " + tax_.description(table));
  PrintAt(0, 3, "Row  Lower limit    Additional    Percent");
  for (int row = 1; row <= kTaxBrackets; ++row) {
    const TaxBracket b = tax_.bracket(table, row);
    PrintAt(0, kFirstBracketRow + row - 1, std::to_string(row) + ".");
    PrintAt(kLimitColumn, kFirstBracketRow + row - 1, Dollars(b.lowerLimit));
    PrintAt(kAdditionalColumn, kFirstBracketRow + row - 1, Dollars(b.additional));
    PrintAt(kPercentColumn, kFirstBracketRow + row - 1, Fraction(b.percentage));
  }
  PrintAt(0, kAccountRow, "16. G/L account for the tax payable : " + tax_.account(table));
}

bool Payset::EditTaxRow(int table, int row) {
  const int screenRow = kFirstBracketRow + row - 1;
  // A function key's character (F1 "@") is a command, never a text.
  if (row == 0) {
    for (;;) {
      const std::string typed = ReadField(18, 2, 12);
      if (typed.empty()) return true;
      if (!IsCommandKey(typed)) {
        tax_.setDescription(table, typed);
        return true;
      }
      SignalInvalid();
    }
  }
  if (row == 16) {
    for (;;) {
      const std::string typed = TrimRight(ReadField(38, kAccountRow, 10));
      if (typed.empty()) return true;
      if (!IsCommandKey(typed) && AccountAllowed(typed)) {
        tax_.setAccount(table, typed);
        return true;
      }
      SignalInvalid();
    }
  }
  TaxBracket b = tax_.bracket(table, row);
  struct Part {
    int column;
    float* value;
    double scale;
    double max;
  } parts[] = {{kLimitColumn, &b.lowerLimit, 1, 999999.99},
               {kAdditionalColumn, &b.additional, 1, 999999.99},
               {kPercentColumn, &b.percentage, 100, 100}};
  for (const Part& p : parts) {
    for (;;) {
      const std::string typed = TrimRight(ReadField(p.column, screenRow, 10));
      if (typed.empty()) break;
      if (const std::optional<double> v = ParseNumberIn(typed, 0, p.max)) {
        *p.value = static_cast<float>(*v / p.scale);
        break;
      }
      SignalInvalid();
    }
  }
  const TaxTable before = tax_;
  tax_.setBracket(table, row, b);
  if (tax_.OutOfOrder(table)) {
    // Brackets ascend: a lower limit that breaks the order is refused.
    tax_ = before;
    SignalInvalid();
    return false;
  }
  return true;
}

void Payset::EditTaxTable(int table) {
  const TaxTable saved = tax_;
  // F1 at the validation goes back to the rows with the entries kept; Esc
  // leaves them unsaved.
  for (;;) {
    for (;;) {
      ShowTaxTable(table);
      PrintAt(0, 22,
              "Row to change (0 description, 1-15 brackets, 16 G/L account), ENTER when done :");
      const std::string typed = TrimRight(ReadField(0, 23, 3));
      if (typed.empty()) break;
      const std::optional<int> row = ParseWholeIn(typed, 0, 16);
      if (!row) {
        SignalInvalid();
        continue;
      }
      while (!EditTaxRow(table, *row)) ShowTaxTable(table);
    }
    if (tax_.rows == saved.rows) return;
    if (Validate()) break;
  }
  std::vector<int> changed;
  for (int row = 0; row < kTaxRows; ++row) {
    if (tax_.rows[static_cast<std::size_t>(row)] != saved.rows[static_cast<std::size_t>(row)])
      changed.push_back(row);
  }
  WriteTaxRows(table, changed);
}

void Payset::WriteTaxRows(int table, const std::vector<int>& rows) {
  // Every record holds a row of all ten tables: the record is read fresh
  // under its lock and only this table's three fields are put in, so a
  // table another station changed meanwhile keeps its change.
  const std::size_t first = static_cast<std::size_t>(3 * (table - 1));
  for (int row : rows) {
    files().LockRecord(3, row + 1);
    files().Read(3, row + 1);
    TaxTable fresh;
    fresh.SetRecord(row, files().Buffer(3).data());
    auto& target = fresh.rows[static_cast<std::size_t>(row)];
    const auto& mine = tax_.rows[static_cast<std::size_t>(row)];
    for (std::size_t f = first; f < first + 3; ++f) target[f] = mine[f];
    files().Buffer(3) = fresh.Record(row);
    files().Write(3, row + 1);
    files().UnlockRecord(3);
    tax_.rows[static_cast<std::size_t>(row)] = target;
  }
}

}  // namespace kp::payroll
