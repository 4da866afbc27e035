#include "programs/common/ledger_client.h"

#include <system_error>

#include "core/file_layer.h"

namespace kp {

class LedgerClientProgram::WarningScreen : public BalanceWarningScreen {
 public:
  explicit WarningScreen(LedgerClientProgram& p) : p_(p) {}
  void ClearScreen() override { p_.kv.ClearScreen(); }
  void OpenWindow(std::string_view title) override { p_.OpenWindow(title); }
  void Lines(std::string_view text) override { p_.MessageLines(text); }
  void MessageAt(std::string_view text) override { p_.MessageAt(text); }
  void Print(std::string_view text) override { p_.Print(text); }
  void NewLine() override { p_.ScreenNewLine(); }
  void CloseWindow() override { p_.CloseWindow(); }

 private:
  LedgerClientProgram& p_;
};

std::filesystem::path LedgerClientProgram::FilePath(int file, std::string_view name) {
  for (;;) {
    kv.LocateFile(name, -1, file);
    const int err = kv.LocateFileCheck();
    if (err > 0 && Handle(err, std::string(name)) == ErrorChoice::kRetry) continue;
    kv.ResolvePath(1, drives[static_cast<std::size_t>(file)] + "^" + std::string(name));
    if (kv.number() != 0 && !kv.text().empty()) return kv.text();
    if (Handle(kErrBadFileName, std::string(name)) != ErrorChoice::kRetry) throw BackToMenu{};
  }
}

ChartRead LedgerClientProgram::ReadChartFile(const std::filesystem::path& path) {
  const std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(path);
  if (!bytes) return {};
  return ReadChart(*bytes);
}

void LedgerClientProgram::RemoveEmptyFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (KindOf(path) == FileKind::kRegular && std::filesystem::file_size(path, ec) == 0 && !ec) RemoveFile(path);
}

void LedgerClientProgram::LoadClient() {
  chartLoaded = false;
  for (;;) {
    AskClientCode();
    const std::filesystem::path path = FilePath(1, CurrentChartName());
    {
      // The posting replaces a client's files as one set: a posting cut
      // short is finished (or rolled back) before the chart is read.
      FileSetLock posting;
      posting.Take(LedgerFileSet(path.parent_path(), clientCode), LockMode::kShared);
      chart = ReadChartFile(path);
    }
    if (!chart.empty()) break;
    RemoveEmptyFile(path);
    ClientDateDialog();
  }
  if (clientCode.size() <= 2 && !clientCode.empty()) {
    kv.PokeSharedByte(kCellClient1, static_cast<unsigned char>(clientCode[0]));
    if (clientCode.size() == 2) kv.PokeSharedByte(kCellClient2, static_cast<unsigned char>(clientCode[1]));
  }
  companyName = chart.chart.header.CompanyName();
  kv.PutSharedValue(kValCompanyName, companyName);
  WarningScreen screen(*this);
  ShowBalanceWarning(CheckBalance(chart.chart), companyName, screen);
  chartLoaded = true;
  clientState = 1;
}

}  // namespace kp
