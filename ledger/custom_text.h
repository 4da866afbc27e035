// The text form of a custom report definition (docs/custom-format.md): the
// column formats of the fielding file and the lines of a client's report
// file, one text line per record, every byte of both files expressed.
//
// WriteCustomText gives the canonical text; ParseCustomText reads it back to
// the same bytes, and the canonical text of those bytes is the text again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/custom_report.h"
#include "ledger/statement_lines.h"

namespace kp {

struct CustomDefinition {
  std::string client;                    // "client" line; empty when there is none
  std::optional<FieldingFile> fielding;  // the "fielding" section
  std::optional<CustomReport> report;    // the "report" section
  // Text line of each report record and fielding record (for messages).
  std::vector<int> recordLines;
  std::vector<int> formatLines;
};

// Reads a definition. Errors (syntax, values that do not fit their field)
// go to `errors`; then the result must not be written. Warnings name what
// FINCUS would compute or print other than the text seems to ask.
CustomDefinition ParseCustomText(std::string_view text, std::vector<TextError>& errors,
                                 std::vector<TextError>& warnings);

// The canonical text of the files (either may be absent).
std::string WriteCustomText(std::string_view client, const FieldingFile* fielding,
                            const CustomReport* report);

}  // namespace kp
