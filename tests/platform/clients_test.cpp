/*
 * Checks which files of a data directory count as client charts of a period, and how the company
 * name is read from a chart's first record. Header builds such a record and the tests write it
 * under fitting and unfitting file names. The expected list is sorted by code, with lower-case
 * file names giving upper-case codes.
 */
#include "platform/clients.h"

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace kp::platform {
namespace {

using test::TempDir;
using test::WriteText;

std::string Header(const std::string& nameField) {
  std::string record(128, ' ');
  record[0] = 1;
  // The replaced span is as long as the name, so the record stays 128 bytes.
  record.replace(11, nameField.size(), nameField);
  return record;
}

TEST(ClientsTest, ChartsOfThePeriodAreListedByCodeWithTheirCompanyNames) {
  TempDir data;
  WriteText(data / "CAB0388.GL1", Header("Acme Ltd*rest of field"));
  WriteText(data / "cx0388.gl1", Header("Xylo Co"));  // no "*": the whole field
  WriteText(data / "C10388.GL1", Header("Number One*"));
  // A chart too short to read stays in the list under a placeholder name.
  WriteText(data / "CQ0388.GL1", "short");  // damaged
  WriteText(data / "CAB0488.GL1", Header("Next Period*"));
  WriteText(data / "CAB0388.GL2", Header("Transactions*"));
  WriteText(data / "CXYZ0388.GL1", Header("Three Letters*"));
  WriteText(data / "CA!0388.GL1", Header("Bad Code*"));
  WriteText(data / "C0388.GL1", Header("No Code*"));
  std::filesystem::create_directory(data / "CDIR0388.GL1");

  const std::vector<ClientChart> clients = ListClients(data.path(), "0388");
  std::vector<std::pair<std::string, std::string>> got;
  got.reserve(clients.size());
  for (const ClientChart& c : clients) got.emplace_back(c.code, c.company);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"1", "Number One"}, {"AB", "Acme Ltd"}, {"Q", "(unreadable chart)"}, {"X", "Xylo Co"}};
  EXPECT_EQ(got, expected);
}

TEST(ClientsTest, AMissingDirectoryListsNothing) {
  TempDir data;
  EXPECT_TRUE(ListClients(data / "missing", "0388").empty());
}

TEST(ClientsTest, CompanyNameIsTheTextBeforeTheFirstStar) {
  TempDir data;
  WriteText(data / "C.GL1", Header("  Spaced Name   *x"));
  EXPECT_EQ(ChartCompanyName(data / "C.GL1"), "  Spaced Name");
  // From offset 11, 40 bytes leave 29, one short of the 30-byte name field.
  WriteText(data / "D.GL1", std::string(40, 'x'));
  EXPECT_FALSE(ChartCompanyName(data / "D.GL1").has_value()) << "the name field is not whole";
}

}  // namespace
}  // namespace kp::platform
