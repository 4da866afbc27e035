/*
 * Reads and writes the tax table in its stored form, converting a bracket's three fields between
 * MBF singles and floats only when a bracket is asked for or set. FirstField gives the place of a
 * table in a row, and the text, account and bracket methods go through it. Record and SetRecord
 * copy a whole row without converting, so text rows and bracket rows pass alike. OutOfOrder and
 * Damage check a filled table and change nothing.
 */
#include "payroll/tax_file.h"

#include <cmath>
#include <cstring>

#include "core/mbf.h"

namespace kp::payroll {
namespace {

// Tables count from 1: table 9 starts at field 24 and owns 24 to 26, while a 0 would wrap to a
// huge index.
std::size_t FirstField(int table) { return static_cast<std::size_t>(3 * (table - 1)); }

TaxTable::Field SingleField(float v) { return ToMbfSingle(v); }

}  // namespace

std::string TaxTable::TextOf(int row, int table) const {
  std::string s;
  for (std::size_t f = FirstField(table); f < FirstField(table) + 3; ++f) {
    const Field& b = rows[static_cast<std::size_t>(row)][f];
    s.append(reinterpret_cast<const char*>(b.data()), 4);
  }
  return s;
}

void TaxTable::SetTextOf(int row, int table, std::string_view text) {
  std::string padded(text.substr(0, std::min<std::size_t>(12, text.size())));
  padded.resize(12, ' ');
  for (std::size_t i = 0; i < 3; ++i) {
    std::memcpy(rows[static_cast<std::size_t>(row)][FirstField(table) + i].data(),
                padded.data() + 4 * i, 4);
  }
}

void TaxTable::setAccount(int table, std::string_view account) {
  std::string a(account.substr(0, std::min<std::size_t>(10, account.size())));
  a.resize(10, ' ');
  // The two blanks fill up the 12-character field, so nothing of an earlier text stays behind the
  // account's 10 characters.
  SetTextOf(16, table, a + "  ");
}

TaxBracket TaxTable::bracket(int table, int row) const {
  const auto& r = rows[static_cast<std::size_t>(row)];
  const std::size_t f = FirstField(table);
  return {FromMbfSingle(r[f].data()), FromMbfSingle(r[f + 1].data()),
          FromMbfSingle(r[f + 2].data())};
}

void TaxTable::setBracket(int table, int row, const TaxBracket& b) {
  auto& r = rows[static_cast<std::size_t>(row)];
  const std::size_t f = FirstField(table);
  r[f] = SingleField(b.lowerLimit);
  r[f + 1] = SingleField(b.additional);
  r[f + 2] = SingleField(b.percentage);
}

std::vector<std::uint8_t> TaxTable::Record(int row) const {
  std::vector<std::uint8_t> out(kTaxLength);
  for (std::size_t f = 0; f < kTaxFields; ++f) {
    std::memcpy(out.data() + 4 * f, rows[static_cast<std::size_t>(row)][f].data(), 4);
  }
  return out;
}

void TaxTable::SetRecord(int row, const std::uint8_t* bytes) {
  for (std::size_t f = 0; f < kTaxFields; ++f) {
    std::memcpy(rows[static_cast<std::size_t>(row)][f].data(), bytes + 4 * f, 4);
  }
}

std::optional<int> TaxTable::OutOfOrder(int table) const {
  bool ended = false;
  float last = 0;
  // Stops before row 15, the allowance row, which may be filled although the list has ended.
  for (int row = 1; row < kTaxBrackets; ++row) {
    const TaxBracket b = bracket(table, row);
    const bool empty = b.lowerLimit == 0 && b.additional == 0 && b.percentage == 0;
    if (ended) {
      if (!empty) return row;
      continue;
    }
    if (empty) {
      ended = true;
      continue;
    }
    // Equal limits also fail: 2600, 10350, 10350 returns 3. Row 1 has no predecessor and may start
    // at 0.
    if (row > 1 && !(b.lowerLimit > last)) return row;
    last = b.lowerLimit;
  }
  return std::nullopt;
}

std::optional<std::string> TaxTable::Damage() const {
  for (int table = 1; table <= kTaxTables; ++table) {
    for (int row = 1; row <= kTaxBrackets; ++row) {
      const TaxBracket b = bracket(table, row);
      auto bad = [](float v, float max) { return !std::isfinite(v) || v < 0 || v > max; };
      if (bad(b.lowerLimit, 1e8f) || bad(b.additional, 1e8f) || bad(b.percentage, 100)) {
        return "table " + std::to_string(table) + ", row " + std::to_string(row);
      }
    }
  }
  return std::nullopt;
}

TaxTable TaxTable::Defaults() {
  TaxTable t;
  static const char* const kDescriptions[kTaxTables] = {
      "State 1", "State 2", "State 3", "State 4",      "State 5",
      "State 6", "State 7", "State 8", "Fed. -Single", "Fed.-Married"};
  for (int table = 1; table <= kTaxTables; ++table)
    t.setDescription(table, kDescriptions[table - 1]);
  // Each additional amount is the tax on the brackets below: 4500 is 3020 above 1480, and 12 % of
  // that is 362.40; 15 % of the next 5500 brings it to 1187.40.
  static const TaxBracket kSingle[] = {{1480, 0, .12f},        {4500, 362.4f, .15f},
                                       {10000, 1187.4f, .19f}, {15720, 2274.2f, .25f},
                                       {23740, 4279.2f, .30f}, {30000, 6157.2f, .34f},
                                       {35710, 8098.6f, .37f}};
  static const TaxBracket kMarried[] = {{2600, 0, .12f},        {10350, 930, .17f},
                                        {20670, 2684.4f, .22f}, {25470, 3740.4f, .25f},
                                        {31180, 5167.9f, .28f}, {36900, 6769.5f, .33f},
                                        {48340, 10544.7f, .37f}};
  for (int row = 1; row <= kTaxBrackets; ++row) {
    for (int table = 1; table <= kTaxTables; ++table) t.setBracket(table, row, {});
  }
  for (int row = 1; row <= 7; ++row) {
    t.setBracket(9, row, kSingle[row - 1]);
    t.setBracket(10, row, kMarried[row - 1]);
  }
  // The 1080 sits behind the empty rows 8 to 14, where OutOfOrder does not look.
  t.setBracket(9, 15, {1080, 0, 0});
  t.setBracket(10, 15, {1080, 0, 0});
  // Row 16 is text, and the zero bytes it starts with are not blanks.
  for (auto& f : t.rows[16]) f = {' ', ' ', ' ', ' '};
  return t;
}

}  // namespace kp::payroll
