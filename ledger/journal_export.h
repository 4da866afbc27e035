// The way back from the ledger files to a journal: a client's charts of
// accounts and period transaction files (one month or a run of months of a
// fiscal year) written as a journal in the subset glpost reads, so that
// hledger shows the charts' balances and glpost writes the same files again.
//
// Texts that a journal line cannot carry as they stand (control bytes,
// leading or doubled blanks, ";", a reference that is no number where the
// code wants one) are written with the "\xHH" escape glpost reads back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/chart.h"
#include "ledger/journal.h"

namespace kp {

// One month of a client's books, as its two files hold them.
struct LedgerMonth {
  YearMonth month;
  std::vector<std::uint8_t> chart;         // the "GL1" file
  std::vector<std::uint8_t> transactions;  // the "GL2" file; empty when there is none
};

// The Unicode character of a CP437 byte (0x80 and above).
using GlyphOfByte = char32_t (*)(unsigned char);

struct JournalExport {
  std::string text;                   // the journal; empty when there are errors
  std::vector<std::string> errors;    // what makes the books impossible to export
  std::vector<std::string> warnings;  // what the journal carries differently
  std::size_t accounts = 0;
  std::size_t transactions = 0;  // entries of the months, opening entries not counted
  bool ok() const { return errors.empty(); }
};

// Writes the months (consecutive, oldest first, at least one) as a journal.
// The balances at the start of the first month become opening entries dated
// the day before it; every entry of the transaction files follows in file
// order. Errors: damaged files, an entry dated outside its month or not in
// balance, a line on an account the chart lacks, a chart whose period changes
// or balances disagree with the entries or the month before.
JournalExport ExportJournal(std::string_view client, std::span<const LedgerMonth> months,
                            GlyphOfByte glyph);

// Posts `text` again as glpost would (through the last month) and compares
// the files of the months with theirs: one line per file that would differ,
// naming the first differing byte. Empty when the round trip is exact.
std::vector<std::string> RepostDifferences(std::string_view text, std::string_view client,
                                           std::span<const LedgerMonth> months, Cp437Lookup lookup);

// Reads a client's months from a data directory: `period` alone, or (whole
// year) the months of its fiscal year up to it, from the first one whose
// chart exists. File names are matched without regard to case. RunError for
// a missing chart of `period` or a gap in the months, or an unreadable file.
std::vector<LedgerMonth> LoadLedgerMonths(const std::filesystem::path& dir, std::string_view client,
                                          YearMonth period, bool wholeYear);

// The months whose chart "C" + client + MMYY + ".GL1" lies in dir, oldest first.
std::vector<YearMonth> ChartMonthsIn(const std::filesystem::path& dir, std::string_view client);

}  // namespace kp
