// The YTD records byte for byte, amounts as their MBF bytes, and the catch-all.
#include "ledger/ytd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/mbf.h"
#include "tests/ledger/ytd_fixture.h"

namespace kp::test {
namespace {

TEST(YtdRecords, ByteLayout) {
  YtdAccountRecord a = Account("4010", "SALES", -1250.5);
  a.beginBalance = 99.0;
  a.firstLine = 7;
  a.lastLine = 40000;  // above 32767: stored as the unsigned 16-bit word
  const YtdRecordBytes ab = EncodeYtdAccount(a);
  // The number fills 10 bytes and the name 30, both padded with blanks, so the amounts start at
  // byte 40.
  EXPECT_EQ(std::string(ab.begin(), ab.begin() + 40), "4010      SALES                         ");
  const auto begin = ToMbfDouble(99.0), current = ToMbfDouble(-1250.5);
  EXPECT_TRUE(std::equal(begin.begin(), begin.end(), ab.begin() + 40));
  EXPECT_TRUE(std::equal(current.begin(), current.end(), ab.begin() + 48));
  EXPECT_EQ(GetInt16(ab.data() + 56), 7);
  // 40000 is 0x9C40, so the low byte 0x40 comes first and 0x9C second. A signed 16-bit read of the
  // same bits would give -25536, hence the comparison byte by byte.
  EXPECT_EQ(ab[58], 40000 & 0xFF);
  EXPECT_EQ(ab[59], 40000 >> 8);
  EXPECT_EQ((std::vector<std::uint8_t>(ab.begin() + 60, ab.end())), Bytes(4, 0));
  const YtdAccountRecord ar = DecodeYtdAccount(ab.data());
  EXPECT_EQ(ar.account, a.account);
  EXPECT_EQ(ar.name, a.name);
  // 99.0 and -1250.5 need few mantissa bits, so MBF and double both hold them exactly and plain
  // equality is right.
  EXPECT_EQ(ar.beginBalance, 99.0);
  EXPECT_EQ(ar.currentBalance, -1250.5);
  EXPECT_EQ(ar.firstLine, 7u);
  EXPECT_EQ(ar.lastLine, 40000u);

  YtdLineRecord l = LineOf(-42.25, "PAYROLL MARCH", 3);
  l.next = 12;
  l.reference = ReferenceFromNumber(1001.0f);
  const YtdRecordBytes lb = EncodeYtdLine(l);
  EXPECT_EQ(GetInt16(lb.data()), 12);
  EXPECT_EQ(std::string(lb.begin() + 2, lb.begin() + 8), "013124");
  EXPECT_EQ(FromMbfDouble(lb.data() + 8), -42.25);
  EXPECT_EQ(FromMbfSingle(lb.data() + 16), 1001.0f);
  EXPECT_EQ(std::string(lb.begin() + 20, lb.begin() + 40), "PAYROLL MARCH       ");
  EXPECT_EQ(lb[40], 3);
  // The pointer's high half lies in bytes 41 and 42 and is zero as well for a next of 12.
  EXPECT_EQ((std::vector<std::uint8_t>(lb.begin() + 41, lb.end())), Bytes(23, 0));
  const YtdLineRecord lr = DecodeYtdLine(lb.data());
  EXPECT_EQ(lr.next, 12u);
  EXPECT_EQ(lr.amount, -42.25);
  // The decoder gets nothing but the 64 bytes, so the reference's kind must be recoverable from
  // them.
  EXPECT_TRUE(lr.ReferenceIsNumber());
  EXPECT_EQ(lr.ReferenceNumber(), 1001.0f);
  EXPECT_EQ(lr.description, l.description);

  // The copy differs from a line that has just encoded without error only in its pointer, so the
  // pointer alone causes the throw.
  YtdLineRecord tooFar = l;
  tooFar.next = kMaxYtdLines + 1;
  EXPECT_THROW(EncodeYtdLine(tooFar), LedgerFormatError);
}


TEST(YtdRecords, CarriedAmountsKeepBytesNoDoubleHolds) {
  // Full MBF mantissas: the three lowest bits are set, which a double drops.
  const std::array<std::uint8_t, 8> balance{0x52, 0xb8, 0x1e, 0x85,
                                            0xeb, 0x51, 0x1a, 0x8b};  // 1234.56
  const std::array<std::uint8_t, 8> tenth{0xcd, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0x4c, 0x7d};  // 0.1
  // Proves that the samples do change on a trip through a double. Without this the checks below
  // would pass even if the records kept their amounts as doubles.
  ASSERT_NE(ToMbfDouble(FromMbfDouble(balance.data())), balance);
  ASSERT_NE(ToMbfDouble(FromMbfDouble(tenth.data())), tenth);
  YtdAccountRecord a = Account("1000", "CASH");
  a.currentBalance = MbfDouble::FromBytes(balance.data());
  a.beginBalance = MbfDouble::FromBytes(tenth.data());
  const YtdRecordBytes ab = EncodeYtdAccount(a);
  EXPECT_TRUE(std::equal(balance.begin(), balance.end(), ab.begin() + 48));
  EXPECT_TRUE(std::equal(tenth.begin(), tenth.end(), ab.begin() + 40));
  // Decoding has to carry the raw bytes too, or a record read and written back would change.
  EXPECT_EQ(EncodeYtdAccount(DecodeYtdAccount(ab.data())), ab);
  YtdLineRecord l = LineOf(0);
  l.amount = MbfDouble::FromBytes(tenth.data());
  const YtdRecordBytes lb = EncodeYtdLine(l);
  EXPECT_TRUE(std::equal(tenth.begin(), tenth.end(), lb.begin() + 8));
  EXPECT_EQ(EncodeYtdLine(DecodeYtdLine(lb.data())), lb);
  // Read as a number, the amount loses its lowest bits, so it is compared with a tolerance of a
  // few units in the last place.
  EXPECT_DOUBLE_EQ(DecodeYtdLine(lb.data()).amount, 0.1);
}


TEST(YtdCatchAll, StaysLastAndCollectsUnknownAccounts) {
  // Any account of digits, spaces and capital letters other than ten "Z"
  // sorts before the catch-all.
  const char* accounts[] = {"9999999999", "ZZZZZZZZZY", "ZZZZZZZZZ ", "Z",
                            "          ", "A1 B2",      "ZZZZZZZZZ0"};
  const AccountNumber catchAll = CatchAllRecord().account;
  // A short number is padded with blanks, which sort below "Z": "Z" alone therefore comes before
  // ten of them. "ZZZZZZZZZY" is the close case, decided by the last character.
  for (const char* a : accounts) EXPECT_LT(AccountNumber::From(a), catchAll) << a;
  EXPECT_EQ(CatchAllRecord().name, FixedText<30>::From("ACCOUNTS NOT FOUND"));
  EXPECT_EQ(CatchAllRecord().beginBalance, 0.0);
  EXPECT_EQ(CatchAllRecord().currentBalance, 0.0);

  struct Case {
    const char* description;
    const char* account;
    const char* kept;
  };
  // The result is the first 14 characters of the description, a dash and the first 5 of the
  // account, 20 in all. "RENT" is padded to 14 and "77" to 5, so the dash stays in the same
  // column.
  const Case cases[] = {
      {"OFFICE SUPPLIES MAR", "5100000000", "OFFICE SUPPLIE-51000"},
      {"RENT", "77", "RENT          -77   "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        NotFoundDescription(FixedText<20>::From(c.description), AccountNumber::From(c.account))
            .view(),
        c.kept);
  }
}

}  // namespace
}  // namespace kp::test
