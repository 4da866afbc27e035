/*
 * Pins the payroll files to their exact byte layout: file names, field offsets, number formats,
 * default records, tax bracket checks and the journal. Most layout tests set a field through its
 * setter and then look at the raw bytes, so a field that moved fails even if setter and getter
 * still agree. Records filled with a known pattern show which bytes a setter changed and which it
 * left alone.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/mbf.h"
#include "payroll/code_file.h"
#include "payroll/employee_data.h"
#include "payroll/employee_files.h"
#include "payroll/master_file.h"
#include "payroll/payroll_files.h"
#include "payroll/tax_file.h"

namespace kp::payroll {
namespace {

// Gives bytes from 0x80 to 0xF0 (128 + 112 = 240 at most), so ASCII text, digits or a small number
// written over them always shows as a change. Neighbouring bytes differ, and the pattern repeats
// only after 113 bytes.
template <std::size_t N>
RecordBytes<N> Patterned() {
  RecordBytes<N> r;
  for (std::size_t i = 0; i < N; ++i) r.bytes[i] = static_cast<std::uint8_t>(0x80 + (i * 7) % 113);
  return r;
}

// The offsets a change touched.
template <std::size_t N>
std::vector<std::size_t> Changed(const RecordBytes<N>& a, const RecordBytes<N>& b) {
  // The offsets come out ascending, so front() and back() bound the change. A byte rewritten with
  // the value it had is not listed.
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < N; ++i) {
    if (a.bytes[i] != b.bytes[i]) out.push_back(i);
  }
  return out;
}

std::vector<std::size_t> Range(std::size_t from, std::size_t width) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < width; ++i) out.push_back(from + i);
  return out;
}

// The year digits are the last two of the period: C + DM + 26 + .PR1 for 0626. The template code
// file takes neither the client nor the year into its name.
TEST(PayrollFileNames, YearFilesCarryTheYearDigitsTheOthersDoNot) {
  EXPECT_EQ(PayrollFileName(PayrollFile::kMaster, "DM", "0626"), "CDM26.PR1");
  EXPECT_EQ(PayrollFileName(PayrollFile::kEmployeeData, "DM", "0626"), "CDM26.PR2");
  EXPECT_EQ(PayrollFileName(PayrollFile::kTax, "A", "1288"), "CA88.PR3");
  EXPECT_EQ(PayrollFileName(PayrollFile::kCode, "DM", "0626"), "CDM.PR4");
  EXPECT_EQ(PayrollFileName(PayrollFile::kHistory, "DM", "0626"), "CDM26.PR5");
  EXPECT_EQ(PayrollFileName(PayrollFile::kAccountCode, "DM", "0626"), "CDM.PR0");
  EXPECT_EQ(PayrollFileName(PayrollFile::kTemplateCode, "DM", "0626"), "STARTFIL.PR4");
  EXPECT_EQ(LayoutOf(PayrollFile::kHistory).driveEntry, 6);
  EXPECT_EQ(LayoutOf(PayrollFile::kAccountCode).fileNumber, 6);
}

// Each setter writes its field's bytes and no others, so every byte the
// programs do not use is carried as it was.
TEST(EmployeeRecordFields, EachSetterTouchesOnlyItsOwnBytes) {
  struct Case {
    const char* field;
    void (*set)(EmployeeRecord&);
    std::size_t offset, width;
  };
  // Rate 1 stands alone at 91, while rates 2 to 10 lie in a row of eight-byte fields from 150:
  // rate 10 is at 150 + 8 * 8 = 214.
  const Case cases[] = {
      {"number", [](EmployeeRecord& e) { e.setNumber(0x1234); }, 0, 2},
      {"ssn", [](EmployeeRecord& e) { e.setSsn("123-45-6789"); }, 2, 11},
      {"name", [](EmployeeRecord& e) { e.setName("N"); }, 13, 25},
      {"federal deps", [](EmployeeRecord& e) { e.setFederalDependents(0x0102); }, 38, 2},
      {"street", [](EmployeeRecord& e) { e.setStreet("S"); }, 40, 25},
      {"city", [](EmployeeRecord& e) { e.setCityStateZip("C"); }, 65, 25},
      {"marital", [](EmployeeRecord& e) { e.setMarital('M'); }, 90, 1},
      {"rate 1", [](EmployeeRecord& e) { e.setRate(1, 12.5); }, 91, 8},
      {"status", [](EmployeeRecord& e) { e.setStatus('I'); }, 99, 1},
      {"pay type", [](EmployeeRecord& e) { e.setPayType('S'); }, 100, 1},
      {"periods", [](EmployeeRecord& e) { e.setPayPeriods(52); }, 101, 1},
      {"state deps", [](EmployeeRecord& e) { e.setStateDependents(3); }, 102, 1},
      {"local deps", [](EmployeeRecord& e) { e.setLocalDependents(4); }, 103, 1},
      {"hours", [](EmployeeRecord& e) { e.setRegularHours(40); }, 108, 1},
      {"hired", [](EmployeeRecord& e) { e.setDateHired("01/02/88"); }, 109, 8},
      {"last check", [](EmployeeRecord& e) { e.setDateLastCheck("01/02/88"); }, 117, 8},
      {"rate change", [](EmployeeRecord& e) { e.setDateRateChange("01/02/88"); }, 125, 8},
      {"previous rate", [](EmployeeRecord& e) { e.setPreviousRate(9.5f); }, 133, 4},
      {"status changed", [](EmployeeRecord& e) { e.markStatusChanged(); }, 149, 1},
      {"rate 2", [](EmployeeRecord& e) { e.setRate(2, 12.5); }, 150, 8},
      {"rate 10", [](EmployeeRecord& e) { e.setRate(10, 12.5); }, 214, 8},
      {"sit exemption", [](EmployeeRecord& e) { e.setSitExemption(1000); }, 224, 4},
      {"sit table", [](EmployeeRecord& e) { e.setSitTable(2); }, 228, 1},
      {"sit filing", [](EmployeeRecord& e) { e.setSitFiling('J'); }, 229, 1},
      {"local table", [](EmployeeRecord& e) { e.setLocalTable(5); }, 230, 1},
  };
  for (const Case& c : cases) {
    const EmployeeRecord before(Patterned<kMasterLength>());
    EmployeeRecord after = before;
    c.set(after);
    const std::vector<std::size_t> changed = Changed(before, after);
    // Must stop the test here, as front() and back() on an empty vector are undefined. The bounds
    // below allow fewer changed bytes than the width, because a written byte may equal the
    // pattern.
    ASSERT_FALSE(changed.empty()) << c.field;
    EXPECT_GE(changed.front(), c.offset) << c.field;
    EXPECT_LT(changed.back(), c.offset + c.width) << c.field;
  }
  EmployeeRecord e(Patterned<kMasterLength>());
  e.setRate(7, 123.456);
  e.setPreviousRate(9.5f);
  EXPECT_EQ(e.rate(7), 123.456);
  EXPECT_EQ(e.previousRate(), 9.5f);
}

TEST(MasterRecordFields, InitialRecordAsStartFromScratchWritesIt) {
  const MasterRecord m = MasterRecord::Initial();
  std::array<std::uint8_t, kMasterLength> expected;
  // Spaces come first and the exceptions after them, so the comparison also proves that each byte
  // not listed here is a space.
  expected.fill(' ');
  expected[0] = expected[1] = 0;
  std::memcpy(expected.data() + 13, "Change Master Data       ", 25);
  std::memcpy(expected.data() + 40, "*****", 5);
  std::memcpy(expected.data() + 65, "*****", 5);
  expected[90] = 0;
  expected[99] = 'N';
  expected[100] = 'N';
  expected[101] = 1;
  expected[102] = 1;
  expected[103] = 'N';
  expected[104] = 'N';
  expected[105] = 0;
  EXPECT_EQ(m.bytes, expected);
  EXPECT_TRUE(m.Plausible());
  EXPECT_FALSE(m.accrueEmployerTaxes());
  // An employee record is not taken for a master record.
  EmployeeRecord e = EmployeeRecord::New(12);
  // Pay type and pay periods lie at offsets 100 and 101, where the initial master record holds 'N'
  // and 1.
  e.setPayType('H');
  e.setPayPeriods(26);
  EXPECT_FALSE(MasterRecord(e).Plausible());
}

// AB gives 65 + 66 = 131 and no characters give 0. With a signed char, 0xE9 would add -23 instead
// of 233.
TEST(MasterRecordFields, PasswordCheckIsTheSumOfTheCharacterCodes) {
  EXPECT_EQ(PasswordCheckValue(""), 0);
  EXPECT_EQ(PasswordCheckValue("AB"), 65 + 66);
  EXPECT_EQ(PasswordCheckValue("\xE9"), 0xE9);  // bytes count unsigned
}

TEST(EmployeeDataFields, GroupsAndCodesAtTheirOffsets) {
  EmployeeData d{Patterned<kEmployeeDataLength>()};
  const EmployeeData before = d;
  // The first three amounts are neighbours at 48, 52 and 56, but the fourth is kept apart at 185.
  // The third is the year to date.
  d.setGroup(AccumulatorGroup::kFica, {1, 2, 3, 4});
  std::vector<std::size_t> want;
  for (std::size_t at : {48, 52, 56, 185}) {
    for (std::size_t i : Range(at, 4)) want.push_back(i);
  }
  std::vector<std::size_t> got = Changed(before, d);
  for (std::size_t i : got) EXPECT_NE(std::find(want.begin(), want.end(), i), want.end()) << i;
  EXPECT_EQ(FromMbfSingle(d.bytes.data() + 185), 4.0f);
  EXPECT_EQ(d.group(AccumulatorGroup::kFica).yearToDate, 3.0);

  // Here the third and fourth amounts are eight-byte doubles, at 213 and 221. The last one ends at
  // 228, just before the untouched bytes from 229 on.
  d.setGroup(AccumulatorGroup::kFicaWages, {10, 20, 30, 40});
  EXPECT_EQ(FromMbfDouble(d.bytes.data() + 213), 30.0);
  EXPECT_EQ(FromMbfDouble(d.bytes.data() + 221), 40.0);
  d.setGroup(AccumulatorGroup::kLocal, {5, 6, 7, 8});
  EXPECT_EQ(FromMbfSingle(d.bytes.data() + 157), 5.0f);
  EXPECT_EQ(FromMbfSingle(d.bytes.data() + 193), 8.0f);

  // A code takes six bytes: the letter, a space and a four-byte amount. Code 9 fills 126 to 131,
  // right up to the untouched bytes from 132 on.
  d.setCode(9, {'B', 25.5f});
  EXPECT_EQ(d.bytes[126], 'B');
  EXPECT_EQ(d.bytes[127], ' ');
  EXPECT_EQ(FromMbfSingle(d.bytes.data() + 128), 25.5f);
  EXPECT_EQ(d.code(9).letter, 'B');
  // Bytes 132-156 and 229-255 are not touched by any field.
  const EmployeeData fresh{Patterned<kEmployeeDataLength>()};
  for (std::size_t i = 132; i <= 156; ++i) EXPECT_EQ(d.bytes[i], fresh.bytes[i]) << i;
  for (std::size_t i = 229; i <= 255; ++i) EXPECT_EQ(d.bytes[i], fresh.bytes[i]) << i;
}

TEST(EarningsHistoryFields, CodeGroupsAndLeaveHours) {
  EarningsHistory h = EarningsHistory::New();
  EXPECT_EQ(h.bytes[416], 1);
  // A letter's group is two singles and a double, 4 + 4 + 8 = 16 bytes. Z starts at 25 * 16 = 400
  // and ends at 415, just before the byte that New() sets to 1.
  h.setAmounts('Z', {1.5f, 2.5f, 1234.56});
  EXPECT_EQ(FromMbfSingle(h.bytes.data() + 400), 1.5f);
  EXPECT_EQ(FromMbfSingle(h.bytes.data() + 404), 2.5f);
  EXPECT_EQ(FromMbfDouble(h.bytes.data() + 408), 1234.56);
  h.setLeave(EarningsHistory::kSickMtd, 8);
  EXPECT_EQ(FromMbfSingle(h.bytes.data() + 461), 8.0f);
  h.setLeave(EarningsHistory::kVacationYtd, 3);
  EXPECT_EQ(FromMbfSingle(h.bytes.data() + 429), 3.0f);
}

TEST(TaxTableFields, TextFieldsAreTheFourBytesOfTheirSinglesWhateverTheyHold) {
  TaxTable t;
  // Bytes that as an MBF single read as zero (exponent byte 0) or as any
  // other number still come back as the same text.
  std::uint8_t record[kTaxLength];
  // Each fourth byte is the exponent of an MBF single. With 0 there the number reads as zero, so
  // passing the record through floats would lose the other three bytes.
  for (int i = 0; i < kTaxLength; ++i)
    record[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 0 : 'a' + i % 26);
  t.SetRecord(0, record);
  EXPECT_EQ(std::memcmp(t.Record(0).data(), record, kTaxLength), 0);
  // Tables count from 1 and a text takes 12 bytes: description 10 is at 9 * 12 = 108, account 3 at
  // 2 * 12 = 24. An account is stored padded to 12 but read back as 10 characters.
  t.setDescription(10, "Fed.-Married");
  EXPECT_EQ(t.description(10), "Fed.-Married");
  EXPECT_EQ(std::memcmp(t.Record(0).data() + 108, "Fed.-Married", 12), 0);
  t.setAccount(3, "1234");
  EXPECT_EQ(t.account(3), "1234      ");
  EXPECT_EQ(std::memcmp(t.Record(16).data() + 24, "1234        ", 12), 0);
}

TEST(TaxTableFields, BracketsMustAscendAndEndWithTheFirstEmptyOne) {
  TaxTable t = TaxTable::Defaults();
  EXPECT_FALSE(t.OutOfOrder(9));
  EXPECT_FALSE(t.OutOfOrder(1));       // all empty but the allowance row
  t.setBracket(9, 3, {4000, 0, .1f});  // below row 2's 4500
  EXPECT_EQ(t.OutOfOrder(9), 3);
  // Each change starts again from the defaults, so an earlier bad row cannot be the one reported.
  t = TaxTable::Defaults();
  t.setBracket(9, 10, {50000, 0, .4f});  // behind the empty row 8
  EXPECT_EQ(t.OutOfOrder(9), 10);
  t = TaxTable::Defaults();
  t.setBracket(9, 8, {40000, 9000, .4f});
  EXPECT_FALSE(t.OutOfOrder(9));
}

TEST(TaxTableFields, BracketsNoTableCanHoldAreDamage) {
  EXPECT_FALSE(TaxTable::Defaults().Damage());
  struct Case {
    std::size_t field;
    std::array<std::uint8_t, 4> bytes;
    const char* where;
  };
  // A table has three singles in a row, so field 24 is 8 * 3 + 0, the lower limit of table 9, and
  // field 2 is the percentage of table 1. The bytes go into rows directly, without setBracket.
  const Case cases[] = {
      {24, ToMbfSingle(-5), "table 9, row 3"},           // a negative lower limit
      {25, {0xFF, 0xFF, 0x7F, 0xFF}, "table 9, row 3"},  // the largest single
      {2, ToMbfSingle(150), "table 1, row 3"},           // 150 %
  };
  for (const Case& c : cases) {
    TaxTable t = TaxTable::Defaults();
    t.rows[3][c.field] = c.bytes;
    // Stops before *t.Damage() could read an empty result.
    ASSERT_TRUE(t.Damage()) << c.where;
    EXPECT_EQ(*t.Damage(), c.where);
  }
}

// Only the four usual period counts have default hours; 13 and 0 give 0.
TEST(RegularHours, DefaultPerPayPeriods) {
  struct Case {
    int periods, hours;
  };
  for (const Case c :
       {Case{52, 40}, Case{26, 80}, Case{24, 88}, Case{12, 176}, Case{13, 0}, Case{0, 0}}) {
    EXPECT_EQ(DefaultRegularHours(c.periods), c.hours) << c.periods;
  }
}

TEST(AccountCodes, DefaultsAndTheEmptyAccountOfZeroBytes) {
  const std::vector<AccountCode> codes = DefaultAccountCodes();
  ASSERT_EQ(codes.size(), 20u);
  const char* fixed[] = {"GROSS PAY", "FICA", "F.I.T.", "S.I.T.", "L.I.T."};
  for (int i = 0; i < 20; ++i) {
    const AccountCode& c = codes[static_cast<std::size_t>(i)];
    EXPECT_EQ(c.bytes[0], i < 5 ? 1 : 0) << i;
    const std::string description = i < 5 ? fixed[i] : "Unused";
    EXPECT_EQ(c.description(), description + std::string(20 - description.size(), ' ')) << i;
    // The account is the ten bytes from 21, and byte 31 must be zero as well. Zero bytes read back
    // as an empty string, not as ten spaces.
    for (std::size_t b = 21; b <= 31; ++b) EXPECT_EQ(c.bytes[b], 0) << i << " " << b;
    EXPECT_EQ(c.account(), "");
  }
  AccountCode a = codes[0];
  a.setAccount("5000");
  EXPECT_EQ(a.account(), "5000      ");
  // Clearing an account has to bring back the zero bytes, not leave spaces.
  a.setAccount("");
  EXPECT_EQ(a.Text(21, 10), std::string(10, '\0'));
}

TEST(Journal, RefusesBytesCutShortOrAltered) {
  const int lengths[3] = {kMasterLength, kEmployeeDataLength, kHistoryLength};
  Journal j;
  j.sizes[0] = 480;
  j.sizes[1] = 512;
  j.sizes[2] = 1024;
  j.entries.push_back({1, 2, std::vector<std::uint8_t>(kEmployeeDataLength, 7)});
  const std::vector<std::uint8_t> bytes = JournalBytes(j);
  Journal back;
  ASSERT_TRUE(ParseJournal(bytes, lengths, back));
  EXPECT_EQ(back.sizes[2], 1024);
  ASSERT_EQ(back.entries.size(), 1u);
  EXPECT_EQ(back.entries[0].record, 2);
  EXPECT_EQ(back.entries[0].bytes, j.entries[0].bytes);
  // Covers no bytes at all, a short start, half the journal and all but the last byte.
  for (std::size_t cut : {std::size_t{0}, std::size_t{8}, bytes.size() / 2, bytes.size() - 1}) {
    EXPECT_FALSE(
        ParseJournal({bytes.begin(), bytes.begin() + static_cast<long>(cut)}, lengths, back))
        << cut;
  }
  std::vector<std::uint8_t> altered = bytes;
  // One flipped bit leaves the length right, so a length check alone would not notice it.
  altered[60] ^= 1;
  EXPECT_FALSE(ParseJournal(altered, lengths, back));
}

}  // namespace
}  // namespace kp::payroll
