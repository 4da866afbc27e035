// FINRPT: a client's financial statements for the current period. Groups the
// chart of accounts into statement lines, then prints the balance sheet, the
// income statement, the statement of changes in financial position, support
// schedules and notes, each statement ending with the memo lines.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/chart.h"
#include "ledger/statement_lines.h"
#include "programs/common/ledger_client.h"

namespace kp {

class Finrpt : public LedgerClientProgram {
 public:
  explicit Finrpt(Service& service);

  // Client state: no client, chart loaded, grouping done without unmatched
  // accounts.
  static constexpr int kNoClient = 0;
  static constexpr int kChartLoaded = 1;
  static constexpr int kGrouped = 2;

 protected:
  std::vector<std::string> OptionLabels() const override;
  void RunOption(int option) override;
  void InitialValues() override;
  bool ClearsStatementFlag() const override { return true; }
  void LoadClient() override;

 private:
  enum class Kind { kBalanceSheet, kIncomeStatement };

  // What a statement line holds after the grouping.
  struct LineTotals {
    double balance = 0;
    double change = 0;
    bool hasDetail = false;  // at least one detail account is printed under it
  };

  // Amount columns of one printed row, as accumulated (before a sign).
  struct Amounts {
    double first = 0;
    double second = 0;
    Amounts& operator+=(const Amounts& o) {
      first += o.first;
      second += o.second;
      return *this;
    }
  };

  // --- client, memo lines, files (finrpt.cpp) ------------------------------
  void MemoLines();
  void ShowMemoLines();
  void PrintMemoLines();
  std::optional<std::filesystem::path> PathOf(std::string_view drive, std::string_view name);
  // Reads a file through the drive map; no value when it does not exist.
  std::optional<std::vector<std::uint8_t>> ReadDriveFile(std::string_view drive,
                                                         std::string_view name);
  // The client's layout file, or the default on the program drive when the
  // client's has no records. A damaged file stops the option with a message.
  std::vector<std::uint8_t> LayoutBytes(LayoutKind kind);
  void LoadStatementLines();
  void LoadGrouping();
  // Options 3 to 5 and the schedules: a client, then the grouping (run
  // without prompts when needed). False while accounts stay unmatched.
  bool EnsureGrouped();
  void AutomaticGrouping();
  void GroupingMenu();
  // The sub-menus of the grouping option: each on a clear screen, so that
  // nothing of the screen before it (the memo lines, the department mask
  // prompt and box, the consolidation progress) stays around the box.
  double GroupingSubMenu(std::string_view title, const std::vector<std::string>& items) {
    kv().ClearScreen();
    return SubMenu(title, items);
  }

  // --- grouping (grouping.cpp) ---------------------------------------------
  void Consolidate();
  void DepartmentMask();
  void UnmatchedAccounts();
  bool Included(std::size_t account) const { return side_[account] > 0; }
  // The accounts of a statement line, in chart order (none outside 1..99).
  const std::vector<std::size_t>& AccountsOn(int line) const;

  // --- balance sheet, income statement, schedules (statements.cpp) --------
  void PrintStatement(Kind kind);
  // The balance sheet's second side: on a page of its own in layout 2.
  void LiabilitiesHeading(const char* title);
  // A group's lines from `firstLine` to its end line, its total and subtotal.
  void PrintGroup(Kind kind, const StatementGroup& g, int firstLine);
  void GroupTotal(Kind kind, const StatementGroup& g, const Amounts& sums);
  void GroupSubtotal(Kind kind, const StatementGroup& g);
  void SupportSchedules();
  void PrintSchedule(int line);
  // "Specified F/S Lines": asked until a line with a schedule or ENTER alone.
  void SpecifiedSchedule();
  bool ScheduleWanted(int line) const;
  void BeginStatement(Kind kind, std::string_view title);
  void PrintRow(Kind kind, std::string_view text, const Amounts& raw, double sign, bool total);
  void Underline(Kind kind, char c);
  void LineStart();
  Amounts LineAmounts(Kind kind, double balance, double change) const;
  const std::vector<StatementGroup>& Groups(Kind kind) const;
  const StatementGroup* GroupOf(Kind kind, int line) const;
  void EndStatement(Kind kind);

  // --- statement of changes in financial position (changes.cpp) -----------
  struct LineChanges;
  class ChangesReport;
  void PrintChanges();
  // 1: the line is a source or use of working capital; 2: one of its
  // components; 0: neither (or no balance-sheet line).
  int ChangeClassOf(int line) const;
  // The changes of every line; false (after listing them and the user's
  // entry) when accounts sit on balance-sheet lines of neither class.
  bool GatherChanges(LineChanges& changes);

  // --- warnings before a statement prints (warnings.cpp) -------------------
  std::vector<std::string> StatementWarnings() const;
  // Shows them in a window; Esc there returns to the menu.
  void ShowStatementWarnings();

  // --- notes to financial statements (notes.cpp) ---------------------------
  void PrintNotes();
  void ShowDriveFolders();
  std::string ReadDriveLetter();
  void PrintNoteText(const std::vector<std::uint8_t>& bytes, std::size_t length);

  std::array<std::string, 5> memo_{};  // lines 1 to 4
  int bypass_ = 0;  // 5 while an automatic grouping runs, 4 past its first prompt

  std::vector<int> side_;    // per account: 1 summary, 2 detail; negative when masked out
  std::vector<int> lineOf_;  // per account: its statement line, read once at the load
  std::array<std::vector<std::size_t>, kLineSlots + 1> accountsOn_{};  // by line
  std::string mask_;  // the department mask of the last grouping, empty for none
  bool maskMatchesNone_ = false;
  int layoutVariant_ = 1;
  bool secondDate_ = false;

  StatementLines lines_;
  Grouping grouping_;
  std::array<LineTotals, kLineSlots + 1> totals_{};  // slot = line number 1..100
  std::array<double, 5> categories_{};               // 1..4: the income-statement categories
  double baseBalance_ = 0;                           // totals of the type-3 groups
  double baseChange_ = 0;

  // While a statement prints.
  DollarRule dollar_;
  std::array<Amounts, 10> levels_{};
};

}  // namespace kp
