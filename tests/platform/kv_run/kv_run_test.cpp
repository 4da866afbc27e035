// `kv run` from a fresh session home: the balance sheets of three clients
// posted with glpost, written without the screen, are the files the same
// option writes on the terminal; a job that cannot be done ends non-zero
// with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/service.h"
#include "platform/console.h"
#include "platform/job_file.h"
#include "platform/kv_service.h"
#include "platform/pdf_pages.h"
#include "platform/session_store.h"
#include "programs/finrpt/finrpt.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/test_files.h"

namespace kp::test {
namespace {

namespace fs = std::filesystem;

// Runs the real glpost and kv programs as child processes and compares what `kv run` writes with a
// reference made inside the test process, where FINRPT takes queued keys on a virtual screen. The
// fixture first posts a generated journal for each client into one data directory, then runs `kv
// setup`, so each of its tests starts from a fresh home. Both ways to a report read the same
// posted files, which is why whole texts can be compared. The failure tests look at the exit code
// and at the reason in the output instead.
const fs::path kBin = KP_PROGRAM_DIR;

using Outcome = CommandOutcome;

// Runs a command; `path`, when given, is its PATH.
Outcome Exec(const std::vector<std::string>& argv, const std::string& path = "") {
  // An empty path adds no setting, so an empty PATH cannot be asked for here.
  return RunCommand(argv, path.empty() ? std::vector<std::string>{}
                                       : std::vector<std::string>{"PATH=" + path});
}

// A small client: cash, a receivable, a payable, capital, sales and rent,
// opened at the start of the fiscal year and moved in June.
std::string Journal(const std::string& code, const std::string& company, int cents) {
  // The sign is taken off first because / and % round toward zero: -5 / 100 is 0 and would lose
  // the minus. The cents are padded to two digits, so -1000505 becomes "-10005.05".
  auto amount = [](long c) {
    const std::string sign = c < 0 ? "-" : "";
    c = c < 0 ? -c : c;
    std::string frac = std::to_string(c % 100);
    if (frac.size() < 2) frac = "0" + frac;
    return sign + std::to_string(c / 100) + "." + frac;
  };
  // All three amounts depend on cents, so each client's figures differ. For 505 they are 10005.05,
  // 2515.90 and 802.52 (505 / 2 drops the half cent).
  const long open = 1000000 + cents, sale = 250075 + 3 * cents, rent = 80000 + cents / 2;
  // Each entry has two lines with opposite amounts and so sums to zero. The year ends in month 6,
  // which puts the opening entry on the last day of the year before and the other two in the
  // period 0626 that SetUp posts.
  return "; client: " + code + "\n; company: " + company +
         "\n; fiscal-year-end: 6\n; layout: 0\n; second-date: no\n; cash-account: 1010\n; income-line: 50\n\n"
         "account 1010 Cash in bank                ; number: 1010, line: 1, side: S\n"
         "account 1200 Accounts receivable         ; number: 1200, line: 3, side: S\n"
         "account 2010 Accounts payable            ; number: 2010, line: 30, side: S\n"
         "account 3100 Retained earnings           ; number: 3100, line: 47, side: S\n"
         "account 4010 Sales                       ; number: 4010, line: 50, side: S\n"
         "account 6200 Rent                        ; number: 6200, line: 64, side: S\n\n"
         "2025-06-30 (1) Opening balances  ; code: JE\n"
         "    1010 Cash in bank                  " +
         amount(open) +
         "\n"
         "    3100 Retained earnings             " +
         amount(-open) +
         "\n\n"
         "2026-06-10 (101) June sales  ; code: SA\n"
         "    1200 Accounts receivable           " +
         amount(sale) +
         "\n"
         "    4010 Sales                         " +
         amount(-sale) +
         "\n\n"
         "2026-06-15 (102) June rent  ; code: CK\n"
         "    6200 Rent                          " +
         amount(rent) +
         "\n"
         "    2010 Accounts payable              " +
         amount(-rent) + "\n";
}

struct Client {
  std::string code, company;
  int cents;
};
// The codes name the journals, the data files and the reports. 505 gives an amount whose cents
// need a leading zero, and 999999 one just short of the next round figure (19999.99).
const std::vector<Client> kClients = {{"AA", "Alder Hardware Co.", 12345},
                                      {"BB", "Birch & Sons Ltd.", 505},
                                      {"CC", "Cedar Bakery", 999999}};

// An answer is a pair of typed text and key name. Key names match in either case and come back in
// one spelling, <esc> as "Esc". <Enter> gives the same answer as an empty word, while an unknown
// key, an unclosed bracket or a bracket after other text stays plain text.
TEST(JobAnswers, KeysInAngleBracketsAnyOtherWordIsText) {
  using platform::JobAnswer;
  const std::vector<std::pair<std::string, JobAnswer>> cases = {
      {"3", {"3", ""}},         {"", {"", ""}},
      {"<Enter>", {"", ""}},    {"<esc>", {"", "Esc"}},
      {"<F10>", {"", "F10"}},   {"<pgdn>", {"", "PgDn"}},
      {"<F11>", {"<F11>", ""}}, {"<>", {"<>", ""}},
      {"<Esc", {"<Esc", ""}},   {"a <Esc>", {"a <Esc>", ""}},
  };
  for (const auto& [word, answer] : cases)
    EXPECT_EQ(platform::ParseJobAnswer(word), answer) << word;
  // What kv hands the programs reads back as it was written.
  platform::JobSettings job;
  job.device = 3;
  job.client = "AB";
  job.trace = true;
  // An empty answer, a key and a text with a space are the ones a line-based format could most
  // easily lose or split.
  job.answers = {{"3", ""}, {"", ""}, {"", "Esc"}, {"two words", ""}};
  const std::optional<platform::JobSettings> back = platform::ParseJob(platform::FormatJob(job));
  // Stops here when parsing fails, since the lines below dereference the optional.
  ASSERT_TRUE(back);
  EXPECT_EQ(back->device, 3);
  EXPECT_EQ(back->client, "AB");
  EXPECT_TRUE(back->trace);
  EXPECT_EQ(back->answers, job.answers);
  EXPECT_FALSE(platform::ParseJob("device 2\n"));
}

class KvRunTest : public testing::Test {
 protected:
  // Posting comes before setup, which is pointed at the filled data directory. A fatal failure
  // here keeps the test body from running.
  void SetUp() override {
    fs::create_directories(data);
    for (const Client& c : kClients) {
      const fs::path journal = dir / (c.code + ".journal");
      WriteText(journal, Journal(c.code, c.company, c.cents));
      const Outcome posted = Exec({(kBin / "glpost").string(), journal.string(), "--client", c.code,
                                   "--period", "0626", "--to", data.string(), "--quiet"});
      ASSERT_EQ(posted.code, 0) << posted.out;
    }
    // Client AA and the March date differ from what the jobs ask for, so a job that wrote its own
    // client or date into the session would be noticed.
    const Outcome setup = Kv({"setup", "--data", data.string(), "--programs", kBin.string(),
                              "--client", "AA", "--date", "03/31/26"});
    ASSERT_EQ(setup.code, 0) << setup.out;
  }

  // Puts the program, the command and --home in front of the other arguments. {"run", "finrpt"}
  // becomes kv, run, --home, the home, run, finrpt, and erasing element 4 removes the second
  // "run". The first argument has to be the command.
  Outcome Kv(std::vector<std::string> args, const std::string& path = "") {
    args.insert(args.begin(),
                {(kBin / "kv").string(), args.empty() ? "" : args[0], "--home", home.string()});
    args.erase(args.begin() + 4);  // the command went before --home
    return Exec(args, path);
  }

  // The balance sheet of `code` as a user prints it at the terminal to a
  // text file: FINRPT on the real service and a virtual screen.
  std::string BalanceSheetOnTheTerminal(const std::string& code) {
    // A home apart from the fixture's, one for each client code, so making the reference does not
    // touch the session that `kv run` uses.
    const fs::path own = dir / ("terminal-" + code);
    platform::SessionStore store(own);
    // The store's calls return an error text, and an empty one means success.
    EXPECT_EQ(store.CreateHome(), "");
    platform::DriveMap drives;
    drives.drives['A'] = data;
    drives.drives['B'] = kBin;
    EXPECT_EQ(store.WriteDrives(drives), "");
    EXPECT_EQ(store.UpdateValues([&](platform::SessionValues& v) {
      // The defaults replace the whole set, so they have to come before the single values.
      v = platform::DefaultValues();
      v.Set(kValRunFlag, "66", kRunFlagValue);
      v.Set(kValClientCode, code, 0);
      v.SetText(kValStatementDate, "06/30/26");
      v.SetText(kValPeriodSettings, "0626");
    }),
              "");
    EXPECT_EQ(store.Register(), "");
    // All keys are queued before the program runs, so their order must follow its screens exactly.
    // A screen more than expected uses up the keys and ends in NoMoreKeys below.
    platform::VirtualConsole console;
    console.PushKeys("3");         // Print Balance Sheet
    console.PushKeys("\r");        // the client list: the current client
    console.PushKeys("\r\r\r\r");  // the memo lines as they are
    console.PushKeys(" ");         // ends the grouping's timed message early
    console.PushKeys("2");         // Text file
    console.PushKeys(" ");         // the notice naming it
    console.PushKeys("6");         // Return to Program Menu
    platform::KvServiceOptions options;
    options.lpPath = "";
    // Reports success for any command without running it.
    options.exec = [](const std::string&) { return true; };
    platform::KvService service(console, own, options);
    Finrpt finrpt(service);
    try {
      finrpt.Run();
    } catch (const platform::NoMoreKeys&) {
      // Shows the screen that was waiting, which tells where the key list and the program part
      // ways.
      ADD_FAILURE() << "the terminal waits at:\n" << console.ScreenText();
    }
    // A function that returns a value cannot use the ASSERT macros, so a missing report is
    // recorded here and returned as an empty text.
    EXPECT_FALSE(service.lastReportFile().empty());
    return service.lastReportFile().empty() ? "" : ReadText(service.lastReportFile());
  }

  // Declared first because the paths below are built from it; members are initialized in the order
  // of declaration.
  TempDir dir;
  fs::path home = dir / "home";
  fs::path data = dir / "data";
  // Not created by SetUp: the run has to make the folder itself.
  fs::path out = dir / "month-end";
};

TEST_F(KvRunTest, MonthEndOverEveryClientWritesTheFilesTheTerminalWrites) {
  // "3,,,," is the menu choice 3 and four empty answers, one for each memo line. The client list
  // takes none, as --client or --all-clients has settled it. The closing slash makes the output a
  // folder, with a file name made for each report.
  const Outcome o = Kv({"run", "finrpt", "--all-clients", "--date", "06/30/26", "--choose", "3,,,,",
                        "--output", "text:" + out.string() + "/"});
  ASSERT_EQ(o.code, 0) << o.out;
  for (const Client& c : kClients) {
    EXPECT_NE(o.out.find(c.code + "  " + c.company + ": done\n    " +
                         (out / (c.code + "-0626-balance-sheet.txt")).string()),
              std::string::npos)
        << o.out;
    const fs::path file = out / (c.code + "-0626-balance-sheet.txt");
    ASSERT_TRUE(fs::exists(file)) << o.out;
    const std::string report = ReadText(file);
    EXPECT_NE(report.find(c.company), std::string::npos);
    // Compares the whole text, so a difference in spacing or page breaks fails too.
    EXPECT_EQ(report, BalanceSheetOnTheTerminal(c.code)) << c.code;
  }
  EXPECT_NE(o.out.find("3 clients: 3 done"), std::string::npos) << o.out;
  // The job's client and date stay with the job; the spool keeps nothing.
  platform::SessionStore store(home);
  EXPECT_EQ(store.Values().Value(kValClientCode).text, "AA");
  EXPECT_EQ(store.Values().Value(kValStatementDate).text, "03/31/26");
  EXPECT_TRUE(fs::is_empty(home / "reports"));
  EXPECT_FALSE(fs::exists(home / "stations" / "1"));
  EXPECT_NE(Kv({"--help"})
                .out.find("kv run [--home DIR] PROGRAM [--client CODE[,CODE...] | --all-clients]"),
            std::string::npos);
}

// One command prints every client's balance sheet to a PDF file of its own,
// holding the pages the terminal's text file holds.
TEST_F(KvRunTest, EveryClientsBalanceSheetGoesToAPdfFile) {
  const Outcome o = Kv({"run", "finrpt", "--all-clients", "--date", "06/30/26", "--choose", "3,,,,",
                        "--output", "pdf:" + out.string() + "/"});
  ASSERT_EQ(o.code, 0) << o.out;
  for (const Client& c : kClients) {
    const fs::path file = out / (c.code + "-0626-balance-sheet.pdf");
    ASSERT_TRUE(fs::exists(file)) << o.out;
    std::string error;
    const auto pages = PdfTextPages(file, platform::kPdfMargin, platform::kPdfPageLines, error);
    ASSERT_EQ(error, "");
    auto want = TextFilePages(BalanceSheetOnTheTerminal(c.code));
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(pages.size(), want.size()) << c.code;
    for (std::size_t p = 0; p < want.size(); ++p) {
      auto got = pages[p];
      // Trailing blanks and empty lines at the foot of a page leave no mark on paper, so both
      // sides drop them. Blanks go first, so that a line of spaces only counts as empty.
      for (auto* lines : {&got, &want[p]}) {
        for (std::string& l : *lines) {
          while (!l.empty() && l.back() == ' ') l.pop_back();
        }
        while (!lines->empty() && lines->back().empty()) lines->pop_back();
      }
      EXPECT_EQ(got, want[p]) << c.code << " page " << p + 1;
    }
  }
  EXPECT_TRUE(fs::is_empty(home / "reports")) << "no spool file is left";
  // A PDF file holds one report: several clients need a folder or {client}.
  const Outcome one = Kv({"run", "finrpt", "--client", "AA,BB", "--date", "06/30/26", "--choose",
                          "3,,,,", "--output", "pdf:" + (dir / "all.pdf").string()});
  EXPECT_EQ(one.code, 1) << one.out;
  EXPECT_NE(one.out.find("a second report for"), std::string::npos) << one.out;
}

TEST_F(KvRunTest, AJobFileSendsEveryReportOfTheRunToOneFile) {
  const fs::path job = dir / "month-end.job";
  // The four bare answer lines stand for the same Enters as in "3,,,,". The client code aa is in
  // lower case on purpose, and {period} becomes 0626 in the file name.
  WriteText(job,
            "# the balance sheets of two clients in one file\n"
            "program finrpt\nclients aa,CC\ndate 06/30/26\n"
            "output text:" +
                out.string() +
                "/all-{period}.txt\n"
                "choose 3\nanswer\nanswer\n\nanswer\nanswer\n");
  const Outcome o = Kv({"run", "--job", job.string()});
  ASSERT_EQ(o.code, 0) << o.out;
  // Reports follow each other in the order of the clients, with a form feed between them and none
  // at the end.
  EXPECT_EQ(ReadText(out / "all-0626.txt"),
            BalanceSheetOnTheTerminal("AA") + "\f" + BalanceSheetOnTheTerminal("CC"));
}

TEST_F(KvRunTest, AJobThatCannotBeDoneEndsWithItsError) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string error;
  };
  // Code 1 is for a job that began and failed, code 2 for a command line that is refused.
  const std::vector<Case> cases = {
      {{"--client", "QQ", "--choose", "3,,,,"},
       1,
       "kv run: QQ: no chart of accounts to work on for client QQ"},
      {{"--client", "AA", "--choose", "3"},
       1,
       "kv run: AA: the job has no answer for \"Input line 1\""},
      {{"--client", "AA", "--choose", "9"},
       1,
       "kv run: AA: the answer \"9\" to the menu of FINRPT was refused"},
      // "Return to Program Menu" hands over to MENU, which takes the next answer.
      {{"--client", "AA", "--choose", "6,99"},
       1,
       "kv run: AA: the answer \"99\" to the menu of MENU was refused"},
      {{"--client", "AA", "--choose", "3," + std::string(70, 'x')},
       1,
       "is longer than the field's 64 characters"},
      {{"--client", "AA", "--output", "fax"},
       2,
       "no output device \"fax\" (there are: text, lp, pdf)"},
      {{"--client", "AAA"}, 2, "a client code has 1 or 2 characters"},
      {{"--client", "AA", "--all-clients"}, 2, "not both"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"run", "finrpt", "--date", "06/30/26"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Kv(args);
    EXPECT_EQ(o.code, c.code) << o.out;
    EXPECT_NE(o.out.find(c.error), std::string::npos) << o.out;
  }
}

TEST_F(KvRunTest, OneClientThatFailsLeavesTheOthersDone) {
  // BB's chart cannot be read: a folder stands in its place.
  fs::remove(data / "CBB0626.GL1");
  fs::create_directory(data / "CBB0626.GL1");
  const Outcome o = Kv({"run", "finrpt", "--client", "AA,BB,CC", "--date", "06/30/26", "--choose",
                        "3,,,,", "--output", "text:" + out.string() + "/{client}/"});
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_NE(o.out.find("kv run: BB: run-time error"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("3 clients: 2 done, 1 failed (BB)"), std::string::npos) << o.out;
  EXPECT_TRUE(fs::exists(out / "AA" / "AA-0626-balance-sheet.txt"));
  EXPECT_TRUE(fs::exists(out / "CC" / "CC-0626-balance-sheet.txt"));
  // {client} gives each client its own folder, and a failed client leaves not even an empty one.
  EXPECT_FALSE(fs::exists(out / "BB"));
}

TEST_F(KvRunTest, ThePrinterGetsTheReportAndARefusalFailsTheJob) {
  // An lp that keeps what it is given, under the printer it was sent to.
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  // The empty loop leaves the last argument, the report file, in $last. LPDEST holds the printer's
  // name, so "lp:office" ends up in printed-office.txt, while "jammed" prints a reason on stderr
  // and exits 1.
  WriteText(bin / "lp",
            "#!/bin/sh\n"
            "for last; do :; done\n"
            "[ \"$LPDEST\" = jammed ] && { echo 'printer jammed' >&2; exit 1; }\n"
            "cp \"$last\" \"" +
                (dir / "printed-").string() + "$LPDEST.txt\"\n");
  fs::permissions(bin / "lp", fs::perms::owner_all);
  const std::string path = bin.string() + ":/usr/bin:/bin";
  Outcome o = Kv({"run", "finrpt", "--client", "CC", "--date", "06/30/26", "--choose", "3,,,,",
                  "--output", "lp:office"},
                 path);
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_NE(o.out.find("CC  Cedar Bakery: done\n    sent to the printer"), std::string::npos)
      << o.out;
  // The printer's copy ends by ejecting its last page.
  EXPECT_EQ(ReadText(dir / "printed-office.txt"), BalanceSheetOnTheTerminal("CC") + "\f");

  o = Kv({"run", "finrpt", "--client", "CC", "--date", "06/30/26", "--choose", "3,,,,", "--output",
          "lp:jammed"},
         path);
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_NE(
      o.out.find(
          "kv run: CC: The report could not be printed: lp refused the report: printer jammed"),
      std::string::npos)
      << o.out;
}

}  // namespace
}  // namespace kp::test
