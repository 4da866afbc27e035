// The tax file ("PR3"): 17 records of 120 bytes, each 30 four-byte fields.
// Table t (1 to 8 state/local, 9 federal single, 10 federal married) owns
// fields 3(t-1) to 3(t-1)+2 of every row: row 0 its 12-character
// description, rows 1 to 15 its brackets (lower limit, additional amount,
// percentage as a fraction), row 16 its 12-character G/L account.
//
// The table is kept as the files hold it, four bytes per field: a text field
// is the four bytes of a single, shown from those same bytes, and a bracket
// is read as a single only where it is shown or changed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payroll/payroll_files.h"

namespace kp::payroll {

inline constexpr int kTaxRows = 17;
inline constexpr int kTaxFields = 30;
inline constexpr int kTaxTables = 10;
inline constexpr int kTaxBrackets = 15;

struct TaxBracket {
  float lowerLimit = 0;
  float additional = 0;
  float percentage = 0;  // a fraction: 0.12 is 12 %
};

class TaxTable {
 public:
  using Field = std::array<std::uint8_t, 4>;

  // Rows as the records hold them: row r is record r + 1.
  std::array<std::array<Field, kTaxFields>, kTaxRows> rows{};

  std::string description(int table) const { return TextOf(0, table); }
  void setDescription(int table, std::string_view text) { SetTextOf(0, table, text); }
  std::string account(int table) const { return TextOf(16, table).substr(0, 10); }
  void setAccount(int table, std::string_view account);
  TaxBracket bracket(int table, int row) const;
  // Throws std::range_error for a value MBF cannot hold.
  void setBracket(int table, int row, const TaxBracket& b);

  // Row r's 120 bytes.
  std::vector<std::uint8_t> Record(int row) const;
  void SetRecord(int row, const std::uint8_t* bytes);

  // The first bracket of a table, counting from 1, that is not above the one
  // before it in lower limit (an empty bracket, all zero, ends the list;
  // brackets behind it must be empty too, except the last row, which holds the
  // allowance per exemption); nullopt when they ascend.
  std::optional<int> OutOfOrder(int table) const;

  // The first bracket field that no tax table can hold (negative, above
  // 100,000,000, a percentage above 100, or no number at all), as "table 9,
  // row 3"; nullopt when every bracket can be used.
  std::optional<std::string> Damage() const;

  // What start from scratch writes without a template.
  static TaxTable Defaults();

 private:
  std::string TextOf(int row, int table) const;
  void SetTextOf(int row, int table, std::string_view text);
};

}  // namespace kp::payroll
