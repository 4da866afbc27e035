/*
 * Builds the year-to-date general ledger files of a client and prints them. The create option
 * reads the chart under an exclusive lock, streams each fiscal month's transactions through a
 * YtdBuilder into the line file, and takes the index from that builder once its chains are
 * complete. The print option loads the pair under a shared lock and follows each account's chain
 * of lines. PrintAccount and PrintLine pass their results on through entriesTotal_, grandTotal_
 * and cutChains_, so a report must reset the last two before its first account.
 */
#include "programs/ledytd/ledytd.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <stdexcept>

#include "core/basic_forms.h"
#include "core/text.h"
#include "ledger/gl2_file_bytes.h"
#include "programs/common/account_lookup.h"
#include "programs/common/report_line.h"
#include "programs/ledytd/ytd_build.h"

namespace kp {
namespace {

constexpr std::string_view kTitle = "Y-T-D General Ledger";
constexpr int kReportWidth = 76;
// The reconciliation and grand-total limit is a single-precision 0.005
// (0.004999999888), so a difference of exactly 0.005 exceeds it.
const double kLimit = static_cast<double>(0.005f);

std::string ColumnHeading() {
  return "  Date   Cd.  Trans. Description                 Amount       Ending Bal.\r" +
         std::string(76, '-');
}

// Reads two digits at the given place and returns 0 to 99, or -1 when the text is too short or
// holds anything else. From "0324", place 0 gives 3 and place 2 gives 24.
int Digits(std::string_view text, std::size_t at) {
  if (text.size() < at + 2) return -1;
  const char a = text[at];
  const char b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

// The report line that marks where an account's chain of lines was cut.
std::string CutChainLine(const YtdProblem& p) {
  const std::string from = p.lineRecord == 0
                               ? "the first line is "
                               : "line " + std::to_string(p.lineRecord) + " points to ";
  switch (p.kind) {
    case YtdProblemKind::kPointerPastEnd:
      return "*** Lines lost: " + from + std::to_string(p.pointer) + ", past the end";
    case YtdProblemKind::kLoop:
      return "*** Lines lost: " + from + "line " + std::to_string(p.pointer) + " again (a loop)";
    case YtdProblemKind::kSharedLine:
      return "*** Lines lost: " + from + "line " + std::to_string(p.pointer) +
             " of another account";
    default: return "*** " + p.message;
  }
}

}  // namespace

// Block and entry progress while the months are read.
class Ledytd::Progress : public YtdBuildProgress {
 public:
  explicit Progress(Ledytd& program) : p_(program) {}
  void Block(long block, long blockCount) override {
    // " 3 OF 12 ": each number as STR$ gives it.
    text_.clear();
    AppendPlainNumber(text_, static_cast<double>(block));
    text_ += "OF";
    AppendPlainNumber(text_, static_cast<double>(blockCount));
    p_.PrintAt(20, 8, text_);
  }
  // Odd entries draw at column 32 and even ones at 31, so the star moves to and fro. The blanks
  // around it wipe out the star drawn before.
  void Entry(int numberInBlock) override { p_.PrintAt(numberInBlock % 2 == 1 ? 32 : 31, 8, " * "); }

 private:
  Ledytd& p_;
  std::string text_;
};

Ledytd::Ledytd(Service& service) : LineReportProgram(service, "LEDYTD") {}

std::vector<std::string> Ledytd::OptionLabels() const {
  return {"Change Client/System Date", "Create Y-T-D General Ledger File",
          "Print Y-T-D General Ledger", "Return to Program Menu"};
}

void Ledytd::RunOption(int option) {
  switch (option) {
    case 1: ChangeClientDate(); break;
    case 2: CreateFiles(); break;
    case 3: PrintLedger(); break;
    default: ReturnToProgramMenu();
  }
}

// The order matters: LoadYtdFiles and YtdSet take element 0 as the index and element 1 as the line
// file.
std::vector<std::filesystem::path> Ledytd::YtdPaths() {
  return {FilePath(3, IndexName()), FilePath(4, LineName())};
}

// Building and printing lock the set named here, so both must get it from this method to keep each
// other out.
FileSet Ledytd::YtdSet() {
  const std::vector<std::filesystem::path> paths = YtdPaths();
  if (paths[0].parent_path() != paths[1].parent_path()) {
    // The pair is replaced as one set, which lives in one folder.
    throw RunError(kErrPathAccess, LineName(),
                   "the YTD index and line files must be in one folder");
  }
  return FileSet{paths[0].parent_path(), "C" + clientCode() + ".AA"};
}

// Returns only with the lock held; otherwise BackToMenu ends the option. The lock object belongs
// to the caller, and its scope decides how long the set stays locked.
void Ledytd::TakeLock(FileSetLock& lock, LockMode mode, bool wait) {
  if (!lock.Take(YtdSet(), mode, wait)) throw BackToMenu{};
}

// --- option 2 ---------------------------------------------------------------

void Ledytd::CreateFiles() {
  EnsureChart();
  // A date changed at the menu (F2) may name a period without a chart: the
  // year is not built from no chart; loading the client again offers the
  // client and date dialog.
  while (CurrentChart().empty()) {
    ForgetChart();
    EnsureChart();
  }
  Home();
  kv().HeadingTextMode();
  LineBreak();
  LineBreak();
  Print("This option will create a new YTD General Ledger file.  It will delete");
  LineBreak();
  Print("any previously created YTD General Ledger file.  You MUST have a BACKUP");
  LineBreak();
  Print("before continuing with this option.");
  LineBreak();
  LineBreak();
  Print("Do you have a backup ? ");
  // Any key but Y or y ends the option before a file is touched.
  if (text::Upper(ReadOneKey()) != "Y") {
    MessageReply("Returning to the Menu ...");
    return;
  }
  // Told once the files are replaced and the lock is given up.
  for (const std::string& torn : BuildAndReplace()) {
    MessageReply("The transaction file " + torn + " is damaged:|" +
                 "it ends inside a block, which is not read.|" +
                 "The Y-T-D General Ledger leaves out what that block holds.");
  }
  ShowCompleted();
}

// Returns the names of the transaction files that end inside a block. Every way of not replacing
// the files leaves by an exception, so the caller may report completion whenever this returns. The
// lock is taken before the chart is read and covers the whole build.
std::vector<std::string> Ledytd::BuildAndReplace() {
  FileSetLock lock;
  TakeLock(lock, LockMode::kExclusive, false);

  // The chart's bytes as well as what they say: its balances are carried
  // into the index as stored.
  const std::vector<std::uint8_t> currentFile = ChartBytesOf(PeriodCode());
  const ChartRead current = ReadChart(currentFile);
  if (current.empty()) {
    // Gone since the question: the files there are stay as they are.
    throw RunError(kErrFileNotFound, CurrentChartName(), "the chart of accounts is missing");
  }
  const std::string period = PeriodCode();
  const int month = Digits(period, 0);
  const int year = Digits(period, 2);
  // Digits' -1 for unreadable text fails these tests too, so no separate check is needed. Period
  // "0324" passes as month 3 of year 24, while "1324" is refused.
  if (month < 1 || month > 12 || year < 0) {
    throw RunError(kErrIllegalFunction, CurrentChartName(),
                   "period code " + period + " is not MMYY");
  }
  std::vector<std::string> months;
  // Only the two-digit year matters: the century is arbitrary.
  for (const YearMonth& ym :
       FiscalMonthsThrough(current.chart.header.YearEndMonth(), {2000 + year, month})) {
    // Qualified because the member PeriodCode() hides the namespace's function of that name here.
    months.push_back(kp::PeriodCode(ym));
  }

  // The line file is written as it is built; the index, which its chains
  // fill in, after it.
  std::vector<std::uint8_t> index;
  std::vector<std::string> torn;
  const auto buildLines = [&](YtdLineSink& sink) {
    // Cleared inside the writer, so that running it again would not name a file twice.
    torn.clear();
    try {
      YtdBuilder builder(current.chart, currentFile);
      // Beginning balances come from the chart of the first fiscal month, not from the current
      // one. months must not be empty here.
      builder.SetBeginningBalances(ChartBytesOf(months.front()));
      builder.StreamLinesTo(&sink);
      Progress progress(*this);
      for (const std::string& code : months) {
        const std::filesystem::path path = FilePath(2, "C" + clientCode() + code + ".GL2");
        const std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(path);
        // A month without a file, or with an empty one, is passed over and does not count as
        // damaged.
        if (!bytes) continue;
        if (bytes->empty()) continue;
        // A file of two and a half blocks is named here and still handed to the builder, so a torn
        // file does not stop the build.
        if (bytes->size() % kBlockSize != 0) torn.push_back(path.filename().string());
        builder.AddMonth(*bytes, &progress);
      }
      builder.FinishLines();
      // Taken after FinishLines and before the builder goes out of scope; index outlives both, for
      // writeIndex to use.
      index = builder.writer().IndexImage();
    } catch (const LedgerFormatError& e) {
      // Both kinds of failure become an overflow error and differ in the file they name: the line
      // file for a format error, the index for a range error.
      throw RunError(kErrOverflow, LineName(), e.what());
    } catch (const std::range_error& e) {
      throw RunError(kErrOverflow, IndexName(), e.what());
    }
    // The index's end marker repeats the catch-all record as it was
    // appended, before any line was chained to it.
    const YtdRecordBytes appended = EncodeYtdAccount(CatchAllRecord());
    // Overwrites the last record of the index except its first two bytes, which stay as IndexImage
    // made them. The index must hold at least one record, or the start would lie before the
    // buffer.
    std::copy(appended.begin() + 2, appended.end(), index.end() - kYtdRecordSize + 2);
  };
  // Captures index by reference and reads it only when called, so it must run after buildLines has
  // filled it.
  const auto writeIndex = [&](FileSink& sink) { sink.Append(index); };

  // The line file first: its writer works out the index.
  if (!ReplaceFileSet(YtdSet(), {{LineName(), {}, buildLines}, {IndexName(), {}, writeIndex}},
                      &lock)) {
    // Leaves the option, so the completed screen is not shown for files that were not replaced.
    throw BackToMenu{};
  }
  return torn;
}

void Ledytd::ShowCompleted() {
  MessageArea(503, 1577, "Completed");
  for (const char* line :
       {"The YTD General Ledger file has been created.  You may now print",
        "  the YTD General Ledger at any time.  It will include all transactions",
        "  for this fiscal year through today's processing.  If any transactions",
        "  are added from this point on that you would to include on the",
        "  Y-T-D General Ledger, you will need to choose this option again."}) {
    Print(line);
    AreaNewLine();
  }
  AreaNewLine();
  MessageArea(1420, 1460);
  Print("Press ENTER to continue :");
  ReadLine();
}

// --- option 3 ---------------------------------------------------------------

YtdFiles Ledytd::LoadYtdFiles() {
  // The lock is held while the files are opened: the line file stays open,
  // so a later rebuild replaces the names, not what this print reads.
  FileSetLock lock;
  TakeLock(lock, LockMode::kShared, true);
  const std::vector<std::filesystem::path> paths = YtdPaths();
  return YtdFiles::Load(paths[0], paths[1]);
}

void Ledytd::PrintLedger() {
  EnsureChart();
  // Loaded once for all the reports chosen below; files built meanwhile are seen when the option
  // is chosen again.
  const YtdFiles ytd = LoadYtdFiles();
  // Without files the user is taken straight to the create option, and the print must then be
  // chosen anew from the menu.
  if (ytd.empty()) {
    Home();
    kv().HeadingTextMode();
    LineBreak();
    LineBreak();
    Print("The YTD account analysis files have NOT been created.");
    LineBreak();
    Print("Press ENTER to go to option #2 & create the required files:");
    ReadLine();
    CreateFiles();
    return;
  }
  const ChartRead current = CurrentChart();
  double choice = SubMenu("Which of the following do you wish to print",
                          {"Entire Y-T-D General Ledger (default)", "Individual Account Only"});
  // The loop has no exit of its own: an exception thrown by one of the calls in it ends the
  // option.
  for (;;) {
    // A choice of 0 or 1 prints the entire ledger, which makes it the default; 2 and above asks
    // for an account.
    if (choice < 2) {
      PrintEntire(ytd);
    } else {
      // Asks again until one account has been printed; a refused command key or an unknown number
      // returns false.
      while (!PrintIndividual(ytd, current.chart)) {
      }
    }
    choice = SubMenuAgain();
  }
}

// Called once the report has ended, so the message does not break into the printout. It relies on
// cutChains_ as PrintAccount left it.
void Ledytd::WarnIfDamaged(const YtdFiles& ytd) {
  if (cutChains_.empty() && ytd.fileProblems().empty()) return;
  // PrintAccount adds at most one cut for an account, so the size is the number of accounts
  // affected. At zero, only the file problems brought us here.
  const std::size_t accounts = cutChains_.size();
  std::string text = "The Y-T-D General Ledger file is damaged.|";
  text += accounts > 0 ? "Lines of " + std::to_string(accounts) +
                             (accounts == 1 ? " account" : " accounts") +
                             " cannot be read; the report marks where."
                       : "Its last record is cut short.";
  text += "|Choose option #2 to create the file again.|Press ENTER to continue :";
  MessageLines(text);
}

void Ledytd::PrintEntire(const YtdFiles& ytd) {
  StartReport(kTitle, ColumnHeading(), "", "", "", kReportWidth);
  Line().Reset(printer());
  grandTotal_ = 0;
  cutChains_.clear();
  for (const YtdProblem& p : ytd.fileProblems()) {
    Col(0).Text("*** " + p.message).EndLine();
    Page(1);
  }
  ytd.PrepareIndexOrder();
  // Account records are numbered from 1, so the count itself is a valid record.
  for (long r = 1; r <= ytd.accountCount(); ++r) PrintAccount(ytd, r, true);
  // Debits and credits of a ledger in balance cancel out, so the total is printed only when it is
  // off by more than the limit.
  if (std::fabs(grandTotal_) > kLimit) {
    Line().Text(" \r \r");
    Col(44).Text("Grand Total :");
    Col(58).Text(Amount(grandTotal_)).EndLine();
    // Two carriage returns and the total's own line make three.
    Printed(3);
  }
  Flush();
  EndReport();
  WarnIfDamaged(ytd);
}

// Returns true only after a report was printed; PrintLedger repeats the question on false.
bool Ledytd::PrintIndividual(const YtdFiles& ytd, const Chart& current) {
  const std::string wanted = Field(MessageReply("{13}Acct. Number : "), kAccountWidth);
  if (RefuseCommandKey()) return false;
  const AccountSearch search = ytd.FindAccount(wanted);
  if (!search) {
    ShowAccountLookup(kv(), current, wanted, search.low, [this] { NormalColours(); });
    return false;
  }
  StartReport(kTitle, ColumnHeading(), "", "", "", kReportWidth);
  Line().Reset(printer());
  grandTotal_ = 0;
  cutChains_.clear();
  PrintAccount(ytd, search.found, false);
  Flush();
  EndReport();
  WarnIfDamaged(ytd);
  return true;
}

// Prints one account: heading, beginning balance, its chain of lines, and totals. The record must
// be between 1 and the account count. The ending balance is added to grandTotal_, which only
// PrintEntire prints.
void Ledytd::PrintAccount(const YtdFiles& ytd, long record, bool entire) {
  const YtdAccountRecord& a = ytd.account(record);
  scratch_.assign("A/C #");
  AppendReportText(scratch_, a.account.view());
  scratch_ += " - ";
  AppendReportText(scratch_, a.name.view());
  Col(0).Text(scratch_).EndLine();
  // Both kinds of report count the heading and the balance line, but in a different order: a
  // single account counts the heading before the Page call, the entire ledger after it.
  if (!entire) Printed(1);
  Col(0).Text("********** Beginning Balance");
  Col(58).Text(Amount(a.beginBalance)).Text(" **").EndLine();
  Page(1);
  if (entire) Printed(1);

  // Zeroed for each account, since PrintLine adds every amount to it while the chain is walked.
  entriesTotal_ = 0;
  ytd.ForEachLine(record, [this](const YtdLineRecord& line) {
    PrintLine(line);
    Page(1);
  });
  // After a cut the totals still print, but they cover only the lines reached before it.
  if (const YtdProblem* cut = ytd.CutOf(record)) {
    Col(0).Text(CutChainLine(*cut)).EndLine();
    Page(1);
    cutChains_.push_back(*cut);
  }
  Col(74).Text(" *").EndLine();
  Page(1);

  // The catch-all has no balance of its own: its lines are all it holds.
  const double ending = a.IsCatchAll() ? entriesTotal_ : a.currentBalance.value();
  Col(0).Text("********** Tot.Entries/Ending Bal.");
  Col(42).Text(Amount(entriesTotal_));
  Col(58).Text(Amount(ending));
  // Checks that the beginning balance plus the entries gives the current balance. With 100 at the
  // start, entries of -30 and a current 70, the sum is 0 and " **" prints; a current 75 gives -5
  // and " XX".
  Line()
      .Text(std::fabs(a.beginBalance - a.currentBalance + entriesTotal_) > kLimit ? " XX" : " **")
      .EndLine();
  Page(1);
  Line().Char(' ').EndLine();
  Page(1);
  // Adds the ending as printed, so the catch-all account counts with the sum of its lines.
  grandTotal_ += ending;
}

// Prints the date, code, reference and description from column 0 and the amount from 42, then adds
// the amount to the account's total. It must run once for each line, before PrintAccount reads
// that total.
void Ledytd::PrintLine(const YtdLineRecord& line) {
  std::string& t = scratch_;
  t.clear();
  AppendDate(t, line.date.view());
  AppendPlainNumber(t, line.code);
  const auto numbered = [&](std::string_view prefix) {
    t += prefix;
    AppendNumberMask(t, line.ReferenceNumber());
    t += ':';
    AppendReportText(t, line.description.view());
  };
  switch (line.code) {
    case 1:
    case 3:
    case 8:
    case 9: numbered("Ck.#"); break;
    case 2:
    case 4:
    case 5:
    case 6:
      // These codes hold a text reference unless a NUL in the description marks a voucher, whose
      // reference must be read as a number.
      if (line.description.HasNul()) {
        numbered("Vr.#");
      } else {
        AppendReportText(t, line.ReferenceText());
        AppendReportText(t, line.description.view());
      }
      break;
    case 7: numbered("Vr.#"); break;
    // An unknown code prints no reference or description, but its amount is still printed and
    // added.
    default: break;
  }
  Col(0).Text(t);
  Col(42);
  t.clear();
  AppendAmount(t, line.amount);
  t += ' ';
  Line().Text(t).EndLine();
  entriesTotal_ += line.amount;
}

}  // namespace kp
