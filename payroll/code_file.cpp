/*
 * Builds the starting contents of the code file and the account code file, and handles the account
 * codes' blank G/L account. DefaultCodeWrites passes one buffer through 45 writes, so a field that
 * is not set again keeps its earlier value. DefaultCodeFile replays those writes in order, and the
 * last write to a record wins.
 */
#include "payroll/code_file.h"

#include "core/basic_forms.h"

namespace kp::payroll {

// 'B' is 66, giving record 13. Test for 0 before using the result as an index, since record - 1
// would wrap around.
int CodeRecordOf(char letter) {
  return IsCodeLetter(letter) ? static_cast<unsigned char>(letter) - 53 : 0;
}

std::vector<CodeWrite> DefaultCodeWrites() {
  std::vector<CodeWrite> writes;
  CodeRecord buffer;  // the record buffer starts as zero bytes
  // The buffer is captured by reference and copied into each write. No setter covers byte 49, so
  // it stays zero.
  auto line = [&](int record, std::string_view description, float limit, float percentage) {
    buffer.setType('Y');
    buffer.setDescription(description);
    buffer.setLimit(limit);
    buffer.setPercentage(percentage);
    buffer.setAccount("");
    buffer.setExpenseAccount("");
    writes.push_back({record, buffer});
  };
  line(1, "TEXAS", 7000, 0.63f);
  for (int r = 2; r <= 8; ++r) line(r, "STATE " + Str(r), 0, 0);
  line(9, "FICA - Employer", 42000, 7.15f);
  line(10, "FICA - Employee", 42000, 7.15f);
  line(11, "FUTA", 7000, 0.8f);
  // The limit and percentage set here carry into the presets: Bonus is written with 7000 and 0.8
  // although its entry names neither.
  for (int r = 12; r <= kCodeRecords; ++r) {
    buffer.setType('N');
    buffer.setDescription("");
    buffer.setLimit(7000);
    buffer.setPercentage(0.8f);
    buffer.setAccount("");
    buffer.setExpenseAccount("");
    writes.push_back({r, buffer});
  }
  // The preset codes name their type, description and account only; the
  // rest of the buffer is what record 37 left there.
  static const struct {
    char letter, type;
    const char* description;
  } kPresets[] = {{'B', 'E', "Bonus"},
                  {'C', 'E', "Commission"},
                  {'I', 'D', "Insurance"},
                  {'T', 'T', "Tips"},
                  {'U', 'T', "Fringe Benefits"},
                  {'W', 'T', "Additional F.I.T."},
                  {'X', 'T', "Additional S.I.T."},
                  {'Y', 'T', "Local Income Tax"}};
  for (const auto& p : kPresets) {
    buffer.setType(p.type);
    buffer.setDescription(p.description);
    buffer.setAccount("");
    writes.push_back({CodeRecordOf(p.letter), buffer});
  }
  return writes;
}

// Record 13 is first written as type N, then replaced by Bonus, so the order of the writes
// matters.
std::vector<CodeRecord> DefaultCodeFile() {
  std::vector<CodeRecord> records(kCodeRecords);
  for (const CodeWrite& w : DefaultCodeWrites())
    records[static_cast<std::size_t>(w.record - 1)] = w.bytes;
  return records;
}

// The length is given explicitly because a plain literal would end at its first zero byte.
std::string AccountCode::account() const {
  if (Text(21, 10) == std::string(10, '\0')) return {};
  return Text(21, 10);
}

// Empty and all-blank text both store ten zero bytes, which account() reads back as empty.
void AccountCode::setAccount(std::string_view s) {
  if (s.find_first_not_of(' ') == std::string_view::npos) {
    for (std::size_t i = 21; i < 31; ++i) bytes[i] = 0;
  } else {
    SetText(21, 10, s);
  }
}

std::vector<AccountCode> DefaultAccountCodes() {
  std::vector<AccountCode> codes(kAccountCodes);
  static const char* const kFixed[kFixedAccountCodes] = {"GROSS PAY", "FICA", "F.I.T.", "S.I.T.",
                                                         "L.I.T."};
  for (int i = 0; i < kAccountCodes; ++i) {
    AccountCode& c = codes[static_cast<std::size_t>(i)];
    c.setInUse(i < kFixedAccountCodes);
    c.setDescription(i < kFixedAccountCodes ? kFixed[i] : "Unused");
    c.setAccount("");
    c.setCodeLetter('\0');
  }
  return codes;
}

}  // namespace kp::payroll
