/*
 * Checks the text form of a report definition against the binary files it stands for. Text is
 * parsed into a definition, encoded to bytes, read back and written out again, and both the bytes
 * and the text must match what went in. Further tests feed faulty text and compare the line number
 * and wording of the errors and warnings. Parse and Canonical wrap the two directions.
 */
#include "ledger/custom_text.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/test_files.h"

namespace kp {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Built from the source directory that the build passes in, so the test does not depend on the
// directory it is started from.
const std::filesystem::path kDemo =
    std::filesystem::path(KP_SOURCE_DIR) / "data" / "demo" / "custom-report.txt";

// An error marks the test as failed but does not stop it, and the definition is returned
// regardless. Callers therefore assert that a section is present before they dereference it.
CustomDefinition Parse(const std::string& text, std::vector<TextError>* warnings = nullptr) {
  std::vector<TextError> errors, w;
  CustomDefinition def = ParseCustomText(text, errors, w);
  for (const TextError& e : errors) ADD_FAILURE() << e.line << ": " << e.message;
  if (warnings != nullptr) *warnings = w;
  return def;
}

// A section that is absent is handed over as a null pointer, so a definition with just one of the
// two can be written too.
std::string Canonical(const CustomDefinition& def) {
  return WriteCustomText(def.client, def.fielding ? &*def.fielding : nullptr,
                         def.report ? &*def.report : nullptr);
}

TEST(CustomText, TheDemoDefinitionComesBackAsItsText) {
  const std::string text = test::ReadText(kDemo);
  std::vector<TextError> warnings;
  const CustomDefinition def = Parse(text, &warnings);
  // The message after << is evaluated only when the check fails, so warnings[0] is not touched
  // while the list is empty.
  EXPECT_TRUE(warnings.empty()) << warnings[0].line << ": " << warnings[0].message;
  ASSERT_TRUE(def.report && def.fielding);
  EXPECT_EQ(def.client, "DM");
  EXPECT_EQ(def.report->lastPage, 2);
  // Through the bytes of the files and back.
  const CustomReport report = ReadCustomReport(EncodeCustomReport(*def.report));
  const FieldingFile fielding = ReadFieldingFile(EncodeFieldingFile(*def.fielding));
  // The comparison is exact, so the demo file has to stay in the writer's own layout; an added
  // comment or changed spacing there fails this test.
  EXPECT_EQ(WriteCustomText("DM", &fielding, &report), text);
}

TEST(CustomText, EveryItemAndEscapeRoundTrips) {
  // Written just as the writer lays it out, because the last check compares the output with it
  // character by character. Line types without a name appear as type-N, and an amount can be given
  // as its raw bytes in hex after "mbf:".
  const std::string text =
      "# Custom report definition (glcustom; docs/custom-format.md)\n"
      "client AB\n"
      "\n"
      "fielding\n"
      "format 1 description 2 current 30 \"$$#####,###.##\" current% 47 \"###.#\" ytd 0 \"\" ytd% 0 \"x y\" "
      "unused \"\\x00\\xFF!\"\n"
      "end-marker none\n"
      "\n"
      "report\n"
      "\n"
      "page 1\n"
      "0 heading \"Title*\" titles \"First ^\" \"Second*\" width 80 style \"Y\"\n"
      "3 accounts \"Quote \\\" and \\\\ and \\x81*\" param \"1000-1999,2000\" format 1 style \"-\" base 100 "
      "amounts 1234.5 -0.01 percents 100 12.5 unused \"ABCD\"\n"
      "4 stored \"\" amounts mbf:0100000000000081 0 percents 1.0000001 0\n"
      "\n"
      "page 0\n"
      "255 type-200 \"odd\" format 255\n"
      "tail \"\\x01\\x02\"\n";
  const CustomDefinition def = Parse(text);
  ASSERT_TRUE(def.report && def.fielding);
  EXPECT_TRUE(def.fielding->trailer.empty());
  EXPECT_EQ(def.report->tail, (Bytes{1, 2}));
  const CustomRecord& r = def.report->Record(2);
  EXPECT_EQ(r.description().substr(0, 12), "Quote \" and ");
  // Once the escapes are resolved, the quote and the backslash take one character each, which puts
  // the \x81 byte at index 18. The cast matters where char is signed, as the byte would otherwise
  // compare as negative.
  EXPECT_EQ(static_cast<unsigned char>(r.description()[18]), 0x81);
  EXPECT_EQ(r.currentAmount(), 1234.5);
  EXPECT_EQ(r.ytdPercent(), 12.5f);
  // Both titles of a heading share the parameter field, the second starting at character 40.
  EXPECT_EQ(def.report->Record(1).parameter().substr(40, 7), "Second*");
  EXPECT_EQ(def.report->Record(4).type(), 200);
  EXPECT_EQ(Canonical(def), text);
}

TEST(CustomText, AnyFilesComeBackByteForByte) {
  std::mt19937 random(2026);
  for (int round = 0; round < 20; ++round) {
    // From 1 to 12 records plus up to 4 spare bytes. At least one record is needed, since a report
    // section without lines is an error.
    Bytes report(static_cast<std::size_t>(1 + random() % 12) * kCustomRecordLength + random() % 5);
    for (auto& b : report) b = static_cast<std::uint8_t>(random());
    Bytes fielding(static_cast<std::size_t>(random() % 6) * kFieldingRecordLength + random() % 3);
    for (std::size_t i = 0; i < fielding.size(); ++i) {
      fielding[i] = static_cast<std::uint8_t>(random());
      // Clearing a leading 0xFD keeps a random record from passing as the end marker, which would
      // end the formats early.
      if (i % kFieldingRecordLength == 0 && fielding[i] == 0xFD)
        fielding[i] = 0;  // no marker inside
    }
    if (round % 3 == 0 && fielding.size() >= kFieldingRecordLength) {
      fielding.insert(fielding.end(), {0xFD, 0xFD});  // a marker and a torn record behind it
    }
    const CustomReport r = ReadCustomReport(report);
    const FieldingFile f = ReadFieldingFile(fielding);
    const std::string text = WriteCustomText("ZZ", &f, &r);
    const CustomDefinition def = Parse(text);
    ASSERT_TRUE(def.report && def.fielding) << text;
    EXPECT_EQ(EncodeCustomReport(*def.report), report) << "round " << round;
    EXPECT_EQ(EncodeFieldingFile(*def.fielding), fielding) << "round " << round;
    // Writing the parsed definition again must give the same text, so repeated conversion cannot
    // drift.
    EXPECT_EQ(Canonical(def), text);
  }
}

// Holds the one-based line expected for the first error and a fragment of its message.
struct ErrorCase {
  std::string text;
  int line;
  std::string message;
};

TEST(CustomText, ErrorsNameTheirLine) {
  const std::string head = "report\npage 1\n";
  const std::vector<ErrorCase> cases = {
      {"report\n1 stored \"x\"\n", 2, "before the first \"page N\""},
      {head + "1 stored \"" + std::string(41, 'x') + "\"\n", 3,
       "41 characters long; the field holds 40"},
      {head + "256 stored \"\"\n", 3, "from 0 to 255"},
      {head + "1 sum \"\"\n", 3, "unknown line type \"sum\""},
      {head + "1 stored \"open\n", 3, "not closed"},
      {head + "1 stored \"\" base 2 base 3\n", 3, "base is given twice"},
      {head + "1 stored \"\" amounts 1 x\n", 3, "\"x\" is not a number"},
      {head + "1 stored \"\" amounts 1e39 0\n", 3, "too large"},
      {head + "1 stored \"\\q\"\n", 3, "unknown escape"},
      {"fielding\nformat 2 description 0 current 1 \"#\" current% 0 \"\" ytd 0 \"\" ytd% 0 \"\"\n",
       2, "format 2 comes where format 1 is due"},
      {"fielding\nformat 1 description 0 current 1 \"#\"\n", 2,
       "gives description, current, current%, ytd and ytd%"},
      {"page 1\n", 1, R"("fielding" or "report" is due)"},
      {"# nothing\nreport\n", 2, "the report section holds no lines"},
  };
  for (const ErrorCase& c : cases) {
    std::vector<TextError> errors, warnings;
    ParseCustomText(c.text, errors, warnings);
    ASSERT_FALSE(errors.empty()) << c.text;
    // Only the first error is compared, so further errors that follow from it do not matter.
    EXPECT_EQ(errors[0].line, c.line) << c.text;
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
  }
}

TEST(CustomText, WarningsNameTheLineOfTheRecord) {
  std::vector<TextError> warnings;
  Parse(
      "fielding\nformat 1 description 0 current 30 \"xx\" current% 0 \"\" ytd 0 \"\" ytd% 0 \"\"\n"
      "report\npage 1\n0 heading \"\"\n1 pointer \"\" param \"1,9\" format 1\n2 stored \"\" format 4\n",
      &warnings);
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0].line, 6);
  EXPECT_NE(warnings[0].message.find("points to page 1, line 9"), std::string::npos);
  EXPECT_EQ(warnings[1].line, 7);
  EXPECT_NE(warnings[1].message.find("names column format 4"), std::string::npos);
  EXPECT_EQ(warnings[2].line, 2);
  EXPECT_NE(warnings[2].message.find("no digit positions"), std::string::npos);
}

}  // namespace
}  // namespace kp
