/*
 * Assembles the starting contents of a client's files from the default records; only the tax and
 * code images pass through WithEndMarker.
 */
#include "payroll/start_files.h"

#include "payroll/code_file.h"
#include "payroll/employee_data.h"
#include "payroll/master_file.h"
#include "payroll/tax_file.h"

namespace kp::payroll {

std::vector<std::uint8_t> WithEndMarker(std::vector<std::uint8_t> records, std::size_t length) {
  if (length >= 128 || records.size() < length) return records;
  // The last record is copied out first, since a vector's insert must not be given a range of its
  // own elements.
  std::vector<std::uint8_t> marker(records.end() - static_cast<long>(length), records.end());
  marker[0] = marker[1] = 0xFD;
  records.insert(records.end(), marker.begin(), marker.end());
  return records;
}

StartFiles DefaultStartFiles() {
  StartFiles f;
  const MasterRecord m = MasterRecord::Initial();
  f.master.assign(m.bytes.begin(), m.bytes.end());
  const EmployeeData d = EmployeeData::Placeholder();
  f.employeeData.assign(d.bytes.begin(), d.bytes.end());
  const TaxTable t = TaxTable::Defaults();
  for (int row = 0; row < kTaxRows; ++row) {
    const std::vector<std::uint8_t> r = t.Record(row);
    f.tax.insert(f.tax.end(), r.begin(), r.end());
  }
  // 17 rows of 120 bytes make 2040, and the marker brings the image to 2160.
  f.tax = WithEndMarker(f.tax, kTaxLength);
  for (const CodeRecord& c : DefaultCodeFile())
    f.codes.insert(f.codes.end(), c.bytes.begin(), c.bytes.end());
  f.codes = WithEndMarker(f.codes, kCodeLength);
  f.history.assign(kHistoryLength, 0);
  return f;
}

}  // namespace kp::payroll
