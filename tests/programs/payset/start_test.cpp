/*
 * Checks the start option of Payset: the files it creates for a new client, and the cases in which
 * it must leave things as they are. The helpers at the top lay out the expected tax and code files
 * field by field, so a field or record that shifts by one byte fails the compare. The tests queue
 * replies in the order the prompts will take them, run the program, then look at the files on the
 * data drive and at what was shown. Reply 7 picks the start and 8 leaves the menu, so a prompt
 * added or dropped shifts every reply behind it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/mbf.h"
#include "payroll/start_files.h"
#include "tests/programs/payset/payset_fixture.h"

namespace kp::payroll::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
// ToMbfSingle has to yield four bytes: a 50-byte code record holds two singles and a 120-byte tax
// record thirty, and both lengths are used as fixed steps through the files.
void AppendSingle(Bytes& out, float v) {
  const auto b = ToMbfSingle(v);
  out.insert(out.end(), b.begin(), b.end());
}
// Sets the exact width both ways: blanks fill a short text and a longer one is cut. At width 12
// "State 1" gets five blanks, while "Fed.-Married" fills the field exactly.
std::string Pad(std::string_view s, std::size_t n) {
  std::string t(s);
  t.resize(n, ' ');
  return t;
}
// Records of a short-record file as the record files leave them: the end
// marker record behind the last, a copy of it beginning FD FD.
Bytes WithEndMarker(Bytes records, std::size_t length) {
  // Copied out before the insert, because growing `records` may move its bytes. There must be at
  // least one whole record: of two 50-byte records the marker copies bytes 50 to 99, and the
  // result is 150 bytes long.
  Bytes marker(records.end() - static_cast<long>(length), records.end());
  marker[0] = marker[1] = 0xFD;
  records.insert(records.end(), marker.begin(), marker.end());
  return records;
}

// The code record the defaults give: type, description, accounts blank, the
// limit and percentage, the unused last byte zero as the fresh buffer held it.
Bytes CodeRecordBytes(char type, std::string_view description, float limit, float percentage) {
  // The widths add up to 1 + 20 + 10 + 4 + 4 + 10 + 1 = 50, the length given to WithEndMarker for
  // code files. If one width changes, that length has to change too.
  Bytes r;
  r.push_back(static_cast<std::uint8_t>(type));
  Append(r, Pad(description, 20));
  Append(r, Pad("", 10));
  AppendSingle(r, limit);
  AppendSingle(r, percentage);
  Append(r, Pad("", 10));
  r.push_back(0);
  return r;
}

Bytes DefaultTaxFile() {
  Bytes f;
  // Ten names of 12 bytes fill the first 120-byte record, in the order the tables take in each row
  // below: eight states, single, married.
  for (const char* d : {"State 1", "State 2", "State 3", "State 4", "State 5", "State 6", "State 7",
                        "State 8", "Fed. -Single", "Fed.-Married"}) {
    Append(f, Pad(d, 12));
  }
  // A bracket is a threshold, the tax due at it and the rate above it, so the second figure
  // follows from the row before: (4500 - 1480) * .12 = 362.4, then 362.4 + (10000 - 4500) * .15 =
  // 1187.4. Empty rows are written as three zeros.
  const float single[15][3] = {{1480, 0, .12f},
                               {4500, 362.4f, .15f},
                               {10000, 1187.4f, .19f},
                               {15720, 2274.2f, .25f},
                               {23740, 4279.2f, .30f},
                               {30000, 6157.2f, .34f},
                               {35710, 8098.6f, .37f},
                               {},
                               {},
                               {},
                               {},
                               {},
                               {},
                               {},
                               {1080, 0, 0}};
  const float married[15][3] = {{2600, 0, .12f},
                                {10350, 930, .17f},
                                {20670, 2684.4f, .22f},
                                {25470, 3740.4f, .25f},
                                {31180, 5167.9f, .28f},
                                {36900, 6769.5f, .33f},
                                {48340, 10544.7f, .37f},
                                {},
                                {},
                                {},
                                {},
                                {},
                                {},
                                {},
                                {1080, 0, 0}};
  for (int row = 0; row < 15; ++row) {
    // One row is one record of 30 singles. The eight state tables take 8 * 3 * 4 = 96 bytes of
    // zeros, single starts at byte 96 and married at byte 108.
    for (int field = 0; field < 24; ++field) AppendSingle(f, 0);
    for (float v : single[row]) AppendSingle(f, v);
    for (float v : married[row]) AppendSingle(f, v);
  }
  // The 17th record is blank, so the marker copied from it is FD FD and 118 blanks. The whole file
  // has 18 records, 2160 bytes.
  Append(f, Pad("", 120));
  return WithEndMarker(f, 120);
}

Bytes DefaultCodeFile() {
  Bytes f;
  auto add = [&f](const Bytes& r) { f.insert(f.end(), r.begin(), r.end()); };
  add(CodeRecordBytes('Y', "TEXAS", 7000, 0.63f));
  for (int r = 2; r <= 8; ++r) add(CodeRecordBytes('Y', "STATE  " + std::to_string(r), 0, 0));
  add(CodeRecordBytes('Y', "FICA - Employer", 42000, 7.15f));
  add(CodeRecordBytes('Y', "FICA - Employee", 42000, 7.15f));
  add(CodeRecordBytes('Y', "FUTA", 7000, 0.8f));
  const struct {
    char type;
    const char* description;
  } codes[26] = {{'N', ""},
                 {'E', "Bonus"},
                 {'E', "Commission"},
                 {'N', ""},
                 {'N', ""},
                 {'N', ""},
                 {'N', ""},
                 {'N', ""},
                 {'D', "Insurance"},
                 {'N', ""},
                 {'N', ""},
                 {'N', ""},
                 {'N', ""},
                 {'N', ""},
                 {'N', ""},
                 {'N', ""},
                 {'N', ""},
                 {'N', ""},
                 {'N', ""},
                 {'T', "Tips"},
                 {'T', "Fringe Benefits"},
                 {'N', ""},
                 {'T', "Additional F.I.T."},
                 {'T', "Additional S.I.T."},
                 {'T', "Local Income Tax"},
                 {'N', ""}};
  // All 26 get the same limit and percentage, the blank 'N' codes included. With the 11 records
  // before them that makes 37, and the marker brings the file to 38 * 50 = 1900 bytes. The marker
  // repeats the last code's amounts, as just its first two bytes differ.
  for (const auto& c : codes) add(CodeRecordBytes(c.type, c.description, 7000, 0.8f));
  return WithEndMarker(f, 50);
}

TEST_F(PaysetTest, StartFromScratchWritesTheDefaultsByteForByte) {
  StartReplies("NW");
  service.Reply("8");
  Run();
  const MasterRecord initial = MasterRecord::Initial();
  EXPECT_EQ(File("CNW88.PR1"), Bytes(initial.bytes.begin(), initial.bytes.end()));
  // One record of 256 bytes: 254 blanks and two zero bytes.
  Bytes data(254, ' ');
  data.push_back(0);
  data.push_back(0);
  EXPECT_EQ(File("CNW88.PR2"), data);
  EXPECT_EQ(File("CNW88.PR3"), DefaultTaxFile());
  // The code file's name has no 88 in it, unlike the other four.
  EXPECT_EQ(File("CNW.PR4"), DefaultCodeFile());
  EXPECT_EQ(File("CNW88.PR5"), Bytes(512, 0));
  // No template files are left behind on the program drive.
  EXPECT_FALSE(std::filesystem::exists(programs / "STARTFIL.PR3"));
  EXPECT_FALSE(std::filesystem::exists(programs / "STARTFIL.PR4"));

  const std::string shown = service.Shown();
  for (const char* line :
       {"Creating Master File ...", "Creating Employee Data Files ...", "Creating Tax File ...",
        "Creating Code File ...", "Creating Earnings History File ...",
        "The current password is \"(none)\".", "Press ENTER to continue : "}) {
    EXPECT_NE(shown.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(service.ValueText(kValClientCode), "NW");

  // The set-up tool writes the same files without the service.
  const StartFiles tool = DefaultStartFiles();
  // The same files were held against the expected bytes above, so a default changed in the program
  // or in the tool alone fails on one side.
  EXPECT_EQ(File("CNW88.PR1"), tool.master);
  EXPECT_EQ(File("CNW88.PR2"), tool.employeeData);
  EXPECT_EQ(File("CNW88.PR3"), tool.tax);
  EXPECT_EQ(File("CNW.PR4"), tool.codes);
  EXPECT_EQ(File("CNW88.PR5"), tool.history);
}

TEST_F(PaysetTest, TemplatesOnTheProgramDriveAreCopiedRecordForRecord) {
  Bytes tax;
  // Every record is filled with its own letter, 'a' to 'q', so one that is lost, doubled or out of
  // order shows in the compare.
  for (int r = 0; r < 17; ++r) tax.insert(tax.end(), 120, static_cast<std::uint8_t>('a' + r));
  kp::test::WriteBytes(programs / "STARTFIL.PR3", tax);
  // A short template code file gives just its records.
  Bytes codes;
  for (int r = 0; r < 3; ++r) {
    const Bytes c = CodeRecordBytes('E', "Template " + std::to_string(r), 100, 1);
    codes.insert(codes.end(), c.begin(), c.end());
  }
  // The template has no marker of its own. Its three records make 150 bytes and the client's file
  // 200, not the 38 records of the defaults.
  kp::test::WriteBytes(programs / "STARTFIL.PR4", codes);
  StartReplies("TP");
  service.Reply("8");
  Run();
  EXPECT_EQ(File("CTP88.PR3"), WithEndMarker(tax, 120));
  EXPECT_EQ(File("CTP.PR4"), WithEndMarker(codes, 50));
  EXPECT_EQ(kp::test::ReadBytes(programs / "STARTFIL.PR4"), codes);
}

TEST_F(PaysetTest, AnExistingPayrollChangesNothingAndTheClientIsAskedAgain) {
  MasterRecord old = MasterRecord::Initial();
  old.setCompanyName("Old Company");
  const Bytes oldBytes(old.bytes.begin(), old.bytes.end());
  kp::test::WriteBytes(data / "COL88.PR1", oldBytes);
  kp::test::WriteBytes(data / "CEM88.PR1", {});  // empty: counts as new
  service.Reply("7").Reply("OL").Reply("");      // the message, then the client again
  service.Reply("@");                            // F1: asked again
  service.Reply("EM").Reply("").Reply("").Reply("").Reply("8");
  Run();
  EXPECT_EQ(File("COL88.PR1"), oldBytes);
  // The refusal has to come before any of the other files is created.
  EXPECT_FALSE(std::filesystem::exists(data / "COL88.PR2"));
  EXPECT_NE(service.Shown().find("{12}>>> Payroll files already exist for Old Company              "
                                 "  You must use a NEW designation."),
            std::string::npos);
  EXPECT_EQ(File("CEM88.PR1").size(), 240u);
  // One read each for OL, F1 and EM: both the message and F1 lead back to the client prompt.
  EXPECT_EQ(service.CallsOf(kReadClientCode).size(), 3u);
}

// The client prompt of a start stands "??" in for the session's client; no
// answer (ENTER, Esc, Ctrl+C, after an F1 too) puts the client back.
TEST_F(PaysetTest, NoNewClientLeavesTheSessionsClientAsItWas) {
  for (const char* way : {"enter", "esc", "ctrl-c"}) {
    // Each way gets a service of its own, so neither replies nor shared values carry over from the
    // way before.
    kp::test::ScriptedService s(data.path(), programs.path());
    s.Reply("7").Reply("@");  // F1: asked again
    if (std::string(way) == "enter") s.Reply("").Reply("8");
    if (std::string(way) == "esc") s.Escape().Reply("8");
    // No 8 follows here: Ctrl+C ends the run, while the other two ways go back to the menu and
    // must still leave it.
    if (std::string(way) == "ctrl-c") s.CtrlC();
    Payset payset(s);
    payset.Run();
    EXPECT_EQ(s.ValueText(kValClientCode), "AB") << way;
  }
}

// With the client fixed there is no other designation to give: a client
// whose payroll exists gets the message once and the menu.
TEST_F(PaysetTest, AFixedClientWithAPayrollGetsTheMessageOnce) {
  service.SetCell(kCellFixedClientFlag, 1);
  service.SetCell(kCellFixedClient1, 'F');
  service.SetCell(kCellFixedClient2, 'X');
  // The reply after 7 is not a client code, as the fixed client F, X is taken without asking. This
  // first start creates the files that the second one runs into.
  service.Reply("7").Reply("").Reply("").Reply("").Reply("");  // started, master data as it is
  service.Reply("7").Reply("");                                // again: the message
  service.Reply("8");
  Run();
  EXPECT_EQ(File("CFX88.PR1").size(), 240u);
  const std::string shown = service.Shown();
  const std::string message = ">>> Payroll files already exist for";
  // Has to stop the test: without a first hit, npos + 1 wraps to 0, the search below starts over,
  // finds nothing and would pass.
  ASSERT_NE(shown.find(message), std::string::npos);
  EXPECT_EQ(shown.find(message, shown.find(message) + 1), std::string::npos);
  // A reply left over would mean that a prompt the script counts on never came.
  EXPECT_EQ(service.RepliesLeft(), 0u);
}

TEST_F(PaysetTest, AMasterFileShorterThanARecordIsNeverWrittenOver) {
  // 100 bytes lie between the two other cases: an empty file counts as new, and one of 240 bytes
  // holds a master record.
  const Bytes damaged(100, 'x');
  kp::test::WriteBytes(data / "CDX88.PR1", damaged);
  service.Reply("7").Reply("DX").Reply("").Escape().Reply("8");
  Run();
  EXPECT_EQ(File("CDX88.PR1"), damaged);
  EXPECT_NE(service.Shown().find("CDX88.PR1 is damaged"), std::string::npos);
}

TEST_F(PaysetTest, ADamagedTaxFileIsReportedAndNeverWritten) {
  StartReplies("NW");
  service.Reply("8");
  Run();
  std::vector<std::uint8_t> tax = File("CNW88.PR3");
  // Skips the names and row 1 (2 * 120 bytes), then eight tables of 12 bytes, to the first single
  // of table 9: bytes 336 to 339.
  for (int i = 0; i < 4; ++i) tax[2 * 120 + 96 + i] = 0xFF;  // table 9, row 2: no usable amount
  kp::test::WriteBytes(data / "CNW88.PR3", tax);
  // Queued for a second run on the same service. The first run was needed to create a whole set of
  // files to damage.
  service.Reply("3").Reply("NW").Reply("").Reply("8");
  Run();
  EXPECT_NE(service.Shown().find("CNW88.PR3 is damaged: the bracket of table 9, row 2"),
            std::string::npos);
  EXPECT_EQ(File("CNW88.PR3"), tax);
}

TEST_F(PaysetTest, StartIsRefusedWhenTheServiceAnsweredOneToTheProgramName) {
  // The program-name write answered 1: the option returns at once.
  class AnswerOne : public kp::test::ScriptedService {
   public:
    using ScriptedService::ScriptedService;
    void Call(ServiceBlock& block, std::string& text) override {
      // Looked at before the call is passed on, because N carries the value's number in and the
      // answer out.
      const bool programName = block.Code() == kPutSharedValue && block.N() == kValProgramName;
      ScriptedService::Call(block, text);
      // Set after the base class has done its work, so this answer replaces the one it gave.
      if (programName) block.SetN(1);
    }
  } one(data.path(), programs.path());
  one.Reply("7").Reply("8");
  Payset payset(one);
  payset.Run();
  EXPECT_TRUE(one.CallsOf(kReadClientCode).empty());
  // The name a master file would get from an empty client code.
  EXPECT_FALSE(std::filesystem::exists(data / "C88.PR1"));
}

}  // namespace
}  // namespace kp::payroll::test
