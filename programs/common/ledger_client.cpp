#include "programs/common/ledger_client.h"

#include "core/file_layer.h"

namespace kp {

std::optional<std::vector<std::uint8_t>> ReadClientChartBytes(const std::filesystem::path& path,
                                                              std::string_view client) {
  // The posting replaces a client's files as one set.
  FileSetLock posting;
  posting.Take(LedgerFileSet(path.parent_path(), client), LockMode::kShared);
  return ReadWholeFile(path);
}

ChartRead ReadClientChart(const std::filesystem::path& path, std::string_view client) {
  const std::optional<std::vector<std::uint8_t>> bytes = ReadClientChartBytes(path, client);
  return bytes ? ReadChart(*bytes) : ChartRead{};
}

std::vector<std::uint8_t> LedgerClientProgram::ChartBytesOf(std::string_view periodCode) {
  return ReadClientChartBytes(FilePath(1, ChartFileName(clientCode(), periodCode)), clientCode())
      .value_or(std::vector<std::uint8_t>{});
}

ChartRead LedgerClientProgram::CurrentChart() {
  return ReadClientChart(FilePath(1, CurrentChartName()), clientCode());
}

void LedgerClientProgram::LoadClient() {
  chartLoaded_ = false;
  // A code given up at the dialog (Esc, Ctrl+C) is no client: the session's
  // client stays, not a code without a chart beside the old company's name.
  kv().GetSharedValue(kValClientCode);
  const std::string sessionClient = TrimRight(kv().text());
  try {
    AskClientCode();
    for (;;) {
      chartBytes_ = ChartBytesOf(PeriodCode());
      chart_ = ReadChart(chartBytes_);
      if (!chart_.empty()) break;
      // The dialog asks for another client itself when the user wants one.
      ClientDateDialog();
    }
  } catch (const BackToMenu&) {
    SetClientCode(sessionClient);
    throw;
  } catch (const EmergencyStop&) {
    SetClientCode(sessionClient);
    throw;
  }
  // Accounts behind an empty slot are left out by rule; a torn record is
  // damage that would make every total wrong.
  for (const ChartProblem& p : chart_.problems) {
    if (p.kind == ChartProblemKind::kPartialRecord && p.lostData) {
      StopWithMessage(">>> The chart of accounts " + CurrentChartName() +
                      " is damaged: " + p.message + ". <<<");
    }
  }
  if (clientCode().size() <= 2 && !clientCode().empty()) {
    kv().PokeSharedByte(kCellClient1, static_cast<unsigned char>(clientCode()[0]));
    if (clientCode().size() == 2)
      kv().PokeSharedByte(kCellClient2, static_cast<unsigned char>(clientCode()[1]));
  }
  SetCompanyName(chart_.chart.header.CompanyName());
  ShowBalanceWarning(CheckBalance(chart_.chart));
  chartLoaded_ = true;
  SetClientState(1);
}

void LedgerClientProgram::ShowBalanceWarning(const BalanceCheck& check) {
  if (!check.warn()) return;
  kv().ClearScreen();
  OpenWindow(kBalanceWarningTitle);
  MessageLines(std::string(kBalanceWarningLines) + companyName());
  MessageAt(kBalanceWarningText);
  Print(check.FormattedTotal());
  ScreenNewLine();
  ScreenNewLine();
  MessageLines(kBalancePrompt);
  CloseWindow();
}

void LedgerClientProgram::StopWithMessage(const std::string& message) {
  kv().ClearScreen();
  Home();
  Print(message);
  LineBreak();
  LineBreak();
  Print("Press ENTER to return to the Menu :");
  ReadLine();
  throw BackToMenu{};
}

}  // namespace kp
