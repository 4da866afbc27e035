// Reading a client's months from its data directory for the export, and
// posting an exported journal again to compare it with the files it came from.
#include <algorithm>
#include <cerrno>
#include <map>

#include "core/errors.h"
#include "core/file_layer.h"
#include "core/text.h"
#include "ledger/journal_export.h"

namespace kp {

// Goes through parsing, posting and comparing, and returns at the first stage that fails, since
// the next has nothing to work on. An empty result therefore means that both files of each month
// came back byte for byte.
std::vector<std::string> RepostDifferences(std::string_view text, std::string_view client,
                                           std::span<const LedgerMonth> months,
                                           Cp437Lookup lookup) {
  std::vector<std::string> out;
  const JournalParse parsed = ParseJournal(text, lookup);
  if (!parsed.ok()) {
    for (const JournalError& e : parsed.errors)
      out.push_back("the journal does not read back: " + FormatJournalError(e));
    return out;
  }
  if (months.empty()) return out;
  std::vector<LedgerFile> files;
  // A failure while posting is turned into a line of the result, so the caller gets it in the same
  // way as a difference.
  try {
    files = BuildLedgerFiles(PostJournal(parsed.journal, months.back().month), client);
  } catch (const std::exception& e) {
    out.push_back(std::string("the journal does not post: ") + e.what());
    return out;
  }
  // The map points into `files`, which must stay unchanged while it is in use.
  std::map<std::string, const std::vector<std::uint8_t>*> posted;
  for (const LedgerFile& f : files) posted[f.name] = &f.bytes;
  for (const LedgerMonth& m : months) {
    const std::string code = PeriodCode(m.month);
    const std::pair<std::string, const std::vector<std::uint8_t>*> pairs[] = {
        {ChartFileName(client, code), &m.chart},
        {TransactionFileName(client, code), &m.transactions}};
    for (const auto& [name, original] : pairs) {
      const auto it = posted.find(name);
      if (it == posted.end()) {
        out.push_back(name + ": not posted again");
        continue;
      }
      const std::vector<std::uint8_t>& again = *it->second;
      if (again == *original) continue;
      // The form with both ends stops at the end of the shorter file. If 256 bytes came back and
      // match the start of an original of 384, the position is 256, counted from 0; the sizes in
      // the message then show that the length differs.
      const auto diff =
          std::mismatch(again.begin(), again.end(), original->begin(), original->end());
      const long at = static_cast<long>(diff.first - again.begin());
      out.push_back(name + ": posted again it differs from byte " + std::to_string(at) + " on (" +
                    std::to_string(original->size()) + " bytes, posted again " +
                    std::to_string(again.size()) + ")");
    }
  }
  return out;
}

namespace {

using text::Upper;

// The file of that name in dir, matched without regard to case (files copied
// from DOS media); empty when there is none.
std::filesystem::path FindFile(const std::filesystem::path& dir, const std::string& name) {
  // The exact name is tried first and saves the walk through the directory. The walk compares
  // names in upper case, so `name` must be in upper case to match there.
  if (std::filesystem::exists(dir / name)) return dir / name;
  std::error_code ec;
  // With `ec`, a directory that cannot be opened gives an empty walk instead of an exception, and
  // the result is the empty path.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (Upper(e.path().filename().string()) == name) return e.path();
  }
  return {};
}

}  // namespace

std::vector<YearMonth> ChartMonthsIn(const std::filesystem::path& dir, std::string_view client) {
  std::vector<YearMonth> months;
  std::error_code ec;
  const std::string prefix = "C" + Upper(client);
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = Upper(e.path().filename().string());
    // The 8 are four digits of the period and ".GL1". For client "AB", "CAB0399.GL1" has 3 + 8 =
    // 11 characters and fits; "CAB10399.GL1" of a client "AB1" has 12 and does not. The length
    // also makes the substr below valid.
    if (name.size() != prefix.size() + 8 || !name.starts_with(prefix) || !name.ends_with(".GL1"))
      continue;
    if (const std::optional<YearMonth> ym = ParsePeriod(name.substr(prefix.size(), 4)))
      months.push_back(*ym);
  }
  std::sort(months.begin(), months.end());
  // Names that differ in case alone can stand side by side on some file systems and give the same
  // month twice. unique drops neighbours, so the sort must come first.
  months.erase(std::unique(months.begin(), months.end()), months.end());
  return months;
}

std::vector<LedgerMonth> LoadLedgerMonths(const std::filesystem::path& dir, std::string_view client,
                                          YearMonth period, bool wholeYear) {
  // None means that the chart is missing. A missing transaction file is no failure and leaves
  // `transactions` empty.
  const auto load = [&](YearMonth ym) -> std::optional<LedgerMonth> {
    const std::filesystem::path chart = FindFile(dir, ChartFileName(client, PeriodCode(ym)));
    if (chart.empty()) return std::nullopt;
    LedgerMonth m{ym, {}, {}};
    m.chart = ReadWholeFile(chart).value_or(std::vector<std::uint8_t>());
    const std::filesystem::path gl2 = FindFile(dir, TransactionFileName(client, PeriodCode(ym)));
    if (!gl2.empty()) m.transactions = ReadWholeFile(gl2).value_or(std::vector<std::uint8_t>());
    return m;
  };
  // Loaded before the other months because it must exist and because its chart header tells where
  // the fiscal year ends.
  std::optional<LedgerMonth> last = load(period);
  if (!last) {
    const std::string name = ChartFileName(client, PeriodCode(period));
    throw RunError(ENOENT, name, "no chart " + name + " in " + dir.string());
  }
  std::vector<LedgerMonth> months;
  if (wholeYear) {
    const ChartRead chart = ReadChart(last->chart);
    for (YearMonth ym : FiscalMonthsThrough(chart.chart.header.YearEndMonth(), period)) {
      // `period` is already in `last` and is added after the loop, which keeps the months oldest
      // first.
      if (ym == period) break;
      std::optional<LedgerMonth> m = load(ym);
      if (m) {
        // Missing months are skipped until the first chart is found; from then on a missing one is
        // an error. With charts for 03, 04 and 05 and a December year end, period 05 gives three
        // months; with 02, 04 and 05 the search fails at 03.
        months.push_back(std::move(*m));
      } else if (!months.empty()) {
        const std::string name = ChartFileName(client, PeriodCode(ym));
        throw RunError(ENOENT, name,
                       "no chart " + name + " in " + dir.string() +
                           ", between months that have one");
      }
    }
  }
  months.push_back(std::move(*last));
  return months;
}

}  // namespace kp
