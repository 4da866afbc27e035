/*
 * Reads definition text line by line into a CustomDefinition. Parse cuts a line into tokens with
 * Tokenize and hands them to the handler of the current section, FieldingLine or RecordLine, which
 * builds a whole record and appends it only if no part of it failed. Errors are collected with
 * their line number and reading goes on, so one run can report several. After the last line the
 * default end marker is filled in, and Check looks for warnings if there were no errors. A Parser
 * holds the state of one text and moves its result out, so it serves for one Parse call.
 */
#include "ledger/custom_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

#include "core/basic_forms.h"
#include "core/mbf.h"
#include "core/record_file.h"
#include "ledger/custom_text_words.h"

namespace kp {

namespace {

using custom_text::QuoteField;
using custom_text::TypeOf;

// The text is stored without its quotes and with its escapes resolved, so the flag is what tells
// the quoted text "none" from the keyword none.
struct Token {
  std::string text;
  bool quoted = false;
};

// Words and quoted texts of one line; an error text on failure.
std::string Tokenize(std::string_view line, std::vector<Token>& tokens) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    Token t;
    if (line[i] == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          t.text += c;
          continue;
        }
        if (i >= line.size()) return R"(a "\" ends the line)";
        const char e = line[i++];
        if (e == '"' || e == '\\') {
          t.text += e;
        } else if (e == 'x' && i + 2 <= line.size()) {
          // Exactly two digits are taken: \x414 is the byte 41 hexadecimal followed by the
          // character 4. With fewer than two characters left on the line, the escape is reported
          // as unknown.
          unsigned value = 0;
          const auto [p, ec] = std::from_chars(line.data() + i, line.data() + i + 2, value, 16);
          if (ec != std::errc() || p != line.data() + i + 2)
            return "\\x needs two hexadecimal digits";
          t.text += static_cast<char>(value);
          i += 2;
        } else {
          return std::string(R"(unknown escape \)") + e + R"( (use \", \\ or \xHH))";
        }
      }
      if (!closed) return "a quoted text is not closed";
      if (i < line.size() && line[i] != ' ' && line[i] != '\t')
        return "a quoted text runs into the next word";
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') t.text += line[i++];
    }
    tokens.push_back(std::move(t));
  }
  return {};
}

class Parser {
 public:
  Parser(std::vector<TextError>& errors, std::vector<TextError>& warnings)
      : errors_(errors), warnings_(warnings) {}

  CustomDefinition Parse(std::string_view text);

 private:
  // Stamps the message with the line being read. Messages found after the loop are pushed with a
  // stored line number instead, because line_ then stands at the end of the text.
  void Error(std::string message) { errors_.push_back({line_, std::move(message)}); }
  bool Byte(const Token& t, std::string_view what, int& out);
  std::optional<std::vector<std::uint8_t>> Amount(const Token& t, std::size_t width);
  bool Text(const Token& t, std::string_view what, std::size_t width, std::string& out);
  void FieldingLine(const std::vector<Token>& tokens);
  void EndMarkerLine(const std::vector<Token>& tokens);
  void RecordLine(const std::vector<Token>& tokens);
  bool PageOrTailLine(const std::vector<Token>& tokens);
  bool RecordItem(const std::vector<Token>& tokens, std::size_t& i,
                  std::map<std::string, bool>& seen, CustomRecord& r);
  void Check();

  std::vector<TextError>& errors_;
  std::vector<TextError>& warnings_;
  int line_ = 0;
  enum class Section { kNone, kFielding, kReport } section_ = Section::kNone;
  // -1 until a page line has been read; then the page given to the records that follow, up to the
  // next page line.
  int page_ = -1;
  int reportLine_ = 0;
  // Tells "end-marker none" from no end-marker line at all: both leave the trailer empty, but the
  // second gets the standard one at the end of Parse.
  bool endMarkerGiven_ = false;
  CustomDefinition def_;
};

// from_chars stops at the first character it cannot use, so the test of the end pointer is what
// rejects "12a". On failure `out` is left untouched, and a bad page line therefore leaves page_ at
// its former value.
bool Parser::Byte(const Token& t, std::string_view what, int& out) {
  int n = -1;
  const auto [p, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), n);
  if (t.quoted || ec != std::errc() || p != t.text.data() + t.text.size() || n < 0 || n > 255) {
    Error(std::string(what) + " must be a whole number from 0 to 255, not \"" + t.text + "\"");
    return false;
  }
  out = n;
  return true;
}

std::optional<std::vector<std::uint8_t>> Parser::Amount(const Token& t, std::size_t width) {
  const std::string& s = t.text;
  if (!t.quoted && s.starts_with("mbf:")) {
    // The prefix has four characters and a byte takes two digits: 20 characters for an amount, 12
    // for a percentage. With the length fixed here, the digit pairs read below stay within the
    // text.
    if (s.size() != 4 + 2 * width) {
      Error("\"" + s + "\" must hold " + std::to_string(width) + " bytes as " +
            std::to_string(2 * width) + " hexadecimal digits");
      return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(width);
    for (std::size_t i = 0; i < width; ++i) {
      unsigned v = 0;
      const auto [p, ec] = std::from_chars(s.data() + 4 + 2 * i, s.data() + 6 + 2 * i, v, 16);
      if (ec != std::errc() || p != s.data() + 6 + 2 * i) {
        Error("\"" + s + "\" is not hexadecimal");
        return std::nullopt;
      }
      bytes[i] = static_cast<std::uint8_t>(v);
    }
    return bytes;
  }
  double v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars also accepts "inf" and "nan", which pass the other tests, hence isfinite.
  if (t.quoted || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) {
    Error("\"" + s + "\" is not a number");
    return std::nullopt;
  }
  try {
    if (width == 8) {
      const auto b = ToMbfDouble(v);
      return std::vector<std::uint8_t>(b.begin(), b.end());
    }
    const float f = static_cast<float>(v);
    if (!std::isfinite(f)) throw std::range_error("float");
    const auto b = ToMbfSingle(f);
    return std::vector<std::uint8_t>(b.begin(), b.end());
  } catch (const std::range_error&) {
    Error("\"" + s + "\" is too large for the file");
    return std::nullopt;
  }
}

// The length is that of the resolved text, so "\x41" counts as one character. A shorter text
// passes as it is; padding is left to the caller or the field's setter.
bool Parser::Text(const Token& t, std::string_view what, std::size_t width, std::string& out) {
  if (!t.quoted) {
    Error(std::string(what) + " must be a quoted text, not " + t.text);
    return false;
  }
  if (t.text.size() > width) {
    Error(std::string(what) + " is " + std::to_string(t.text.size()) +
          " characters long; the field holds " + std::to_string(width));
    return false;
  }
  out = t.text;
  return true;
}

void Parser::EndMarkerLine(const std::vector<Token>& tokens) {
  if (tokens.size() != 2 || endMarkerGiven_) {
    Error(endMarkerGiven_ ? "end-marker is given twice"
                          : "end-marker takes none or one quoted text");
    return;
  }
  endMarkerGiven_ = true;
  if (!tokens[1].quoted && tokens[1].text == "none") {
    def_.fielding->trailer.clear();
  } else if (tokens[1].quoted) {
    def_.fielding->trailer.assign(tokens[1].text.begin(), tokens[1].text.end());
  } else {
    Error("end-marker takes none or one quoted text");
  }
}

void Parser::FieldingLine(const std::vector<Token>& tokens) {
  if (tokens[0].text == "end-marker") {
    EndMarkerLine(tokens);
    return;
  }
  if (tokens[0].text != "format" || tokens.size() < 2) {
    Error("a fielding line begins with \"format N\"");
    return;
  }
  int number = 0;
  if (!Byte(tokens[1], "the format number", number)) return;
  // A format's number is its position in the file, so after two formats 3 is the one accepted. A
  // line with an error adds no format, and the same number stays due.
  if (number != def_.fielding->Count() + 1) {
    Error("format " + std::to_string(number) + " comes where format " +
          std::to_string(def_.fielding->Count() + 1) +
          " is due: formats are numbered 1, 2, ... in order");
    return;
  }
  if (endMarkerGiven_) {
    Error("a format follows end-marker");
    return;
  }
  ColumnFormat f;
  f.bytes.fill(' ');
  static const std::map<std::string, int> columns = {
      {"current", 1}, {"current%", 2}, {"ytd", 3}, {"ytd%", 4}};
  std::array<bool, 5> seen{};
  bool description = false;
  // `i` moves by the size of the item: two tokens for description and unused, three for a column.
  // The size tests keep a cut-off item out of its branch, so it ends in the error at the bottom.
  for (std::size_t i = 2; i < tokens.size();) {
    const std::string& key = tokens[i].text;
    if (tokens[i].quoted) {
      Error("a keyword is due, not the text \"" + key + "\"");
      return;
    }
    if (key == "description" && i + 1 < tokens.size()) {
      int c = 0;
      if (!Byte(tokens[i + 1], "the description column", c)) return;
      f.SetDescriptionColumn(c);
      description = true;
      i += 2;
    } else if (columns.contains(key) && i + 2 < tokens.size()) {
      const int k = columns.at(key);
      if (seen[static_cast<std::size_t>(k)]) {
        Error(key + " is given twice");
        return;
      }
      seen[static_cast<std::size_t>(k)] = true;
      int c = 0;
      std::string mask;
      if (!Byte(tokens[i + 1], "the print column of " + key, c)) return;
      if (!Text(tokens[i + 2], "the mask of " + key, ColumnFormat::MaskWidth(k), mask)) return;
      f.SetColumn(k, c);
      f.SetMask(k, mask);
      i += 3;
    } else if (key == "unused" && i + 1 < tokens.size()) {
      std::string unused;
      if (!Text(tokens[i + 1], "unused", 3, unused)) return;
      std::memcpy(f.bytes.data() + 47, unused.data(), unused.size());
      i += 2;
    } else {
      Error("unknown or incomplete item \"" + key +
            "\" (description C, current C \"MASK\", current% C \"MASK\", "
            "ytd C \"MASK\", ytd% C \"MASK\", unused \"...\")");
      return;
    }
  }
  if (!description || !seen[1] || !seen[2] || !seen[3] || !seen[4]) {
    Error("a format gives description, current, current%, ytd and ytd%");
    return;
  }
  // Such a record would read back as the end marker, and EncodeFieldingFile throws for it. The two
  // bytes are the description column and the print column of "current", so 253 with 253 is refused
  // while 253 with 10 passes.
  if (f.bytes[0] == kEndMarkerByte && f.bytes[1] == kEndMarkerByte) {
    Error("a format may not begin with the end-marker bytes 253 253");
    return;
  }
  def_.fielding->formats.push_back(f);
  def_.formatLines.push_back(line_);
}

// "page N" and "tail": true when the line is one of them (read, or in error).
bool Parser::PageOrTailLine(const std::vector<Token>& tokens) {
  if (tokens[0].text == "page" && !tokens[0].quoted) {
    if (tokens.size() != 2) {
      Error("page takes one number");
      return true;
    }
    Byte(tokens[1], "the page", page_);
    return true;
  }
  if (tokens[0].text == "tail" && !tokens[0].quoted) {
    std::string tail;
    if (tokens.size() != 2 || !tokens[1].quoted) {
      Error("tail takes one quoted text");
      return true;
    }
    // A tail of 154 bytes or more would be read back as a record.
    if (tokens[1].text.size() >= static_cast<std::size_t>(kCustomRecordLength)) {
      Error("tail is shorter than a record");
      return true;
    }
    def_.report->tail.assign(tokens[1].text.begin(), tokens[1].text.end());
    return true;
  }
  return false;
}

void Parser::RecordLine(const std::vector<Token>& tokens) {
  if (PageOrTailLine(tokens)) return;
  if (page_ < 0) {
    Error("a report line comes before the first \"page N\"");
    return;
  }
  if (tokens.size() < 3) {
    Error("a report line is: LINE TYPE \"DESCRIPTION\" [items]");
    return;
  }
  CustomRecord r;
  // The starting bytes are what an omitted item stands for: blank description, parameter and
  // style, and zeros from the amounts to the end of the record. WriteCustomText omits items by the
  // same values, so a change here alters the meaning of existing texts.
  r.bytes.fill(' ');
  std::fill(r.bytes.begin() + 126, r.bytes.end(), 0);
  // Format and percentage base lie in the blank-filled part and need their zeros set; the style
  // byte between them stays blank.
  r.SetFormat(0);
  r.SetPercentBase(0);
  r.SetPage(page_);
  int number = 0;
  if (!Byte(tokens[0], "the line number", number)) return;
  r.SetLine(number);
  const std::optional<int> type = TypeOf(tokens[1].quoted ? std::string() : tokens[1].text);
  if (!type) {
    Error(
        "unknown line type \"" + tokens[1].text +
        "\" (stored, input, account, lines, accounts, total1 to total4, pointer, underline, text, heading, "
        "space, space2, empty or type-N)");
    return;
  }
  r.SetType(*type);
  std::string text;
  if (!Text(tokens[2], "the description", 40, text)) return;
  r.SetDescription(text);
  std::map<std::string, bool> seen;
  for (std::size_t i = 3; i < tokens.size();) {
    if (!RecordItem(tokens, i, seen, r)) return;
  }
  // Records and line numbers grow together: Check looks up the text line of record r at
  // recordLines[r - 1].
  def_.report->records.push_back(r);
  def_.recordLines.push_back(line_);
}

// One item of a report line at tokens[i], into `r`; `i` moves past it. False
// after an error: the line is not kept.
bool Parser::RecordItem(const std::vector<Token>& tokens, std::size_t& i,
                        std::map<std::string, bool>& seen, CustomRecord& r) {
  std::string text;
  const std::string key = tokens[i].quoted ? std::string() : tokens[i].text;
  const auto need = [&](std::size_t n) {
    if (i + n < tokens.size()) return true;
    Error(key + " needs " + std::to_string(n) + (n == 1 ? " value" : " values"));
    return false;
  };
  // Three spellings of one byte, whose meaning depends on the line type. They share one entry in
  // `seen`, so "format 3 width 80" is a repeat. The spelling is not checked against the type.
  const bool isFormat = key == "format" || key == "width" || key == "column";
  if (seen[isFormat ? "format" : key]) {
    Error(key + " is given twice");
    return false;
  }
  seen[isFormat ? "format" : key] = true;
  if (key == "param") {
    if (!need(1) || !Text(tokens[i + 1], "the parameter text", 80, text)) return false;
    r.SetParameter(text);
    i += 2;
  } else if (key == "titles") {
    if (!need(1) || !Text(tokens[i + 1], "the first title", 40, text)) return false;
    std::string second;
    std::size_t used = 2;
    if (i + 2 < tokens.size() && tokens[i + 2].quoted) {
      if (!Text(tokens[i + 2], "the second title", 40, second)) return false;
      used = 3;
    }
    // Padding puts the second title at character 41 of the parameter: "SALES" gets 35 blanks
    // behind it first.
    text.resize(40, ' ');
    r.SetParameter(text + second);
    i += used;
  } else if (isFormat) {
    int v = 0;
    if (!need(1) || !Byte(tokens[i + 1], key, v)) return false;
    r.SetFormat(v);
    i += 2;
  } else if (key == "style") {
    if (!need(1) || !Text(tokens[i + 1], "the style", 1, text)) return false;
    if (text.empty()) {
      Error("the style is one character");
      return false;
    }
    r.SetStyle(text[0]);
    i += 2;
  } else if (key == "base") {
    int v = 0;
    if (!need(1) || !Byte(tokens[i + 1], "the percentage base", v)) return false;
    r.SetPercentBase(v);
    i += 2;
  } else if (key == "amounts" || key == "percents") {
    if (!need(2)) return false;
    const std::size_t width = key == "amounts" ? 8 : 4;
    const std::size_t at = key == "amounts" ? 126 : 142;
    // Both values are read before either is tested, so two bad numbers give two errors.
    const auto a = Amount(tokens[i + 1], width);
    const auto b = Amount(tokens[i + 2], width);
    if (!a || !b) return false;
    std::copy(a->begin(), a->end(), r.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    std::copy(b->begin(), b->end(), r.bytes.begin() + static_cast<std::ptrdiff_t>(at + width));
    i += 3;
  } else if (key == "unused") {
    if (!need(1) || !Text(tokens[i + 1], "unused", 4, text)) return false;
    // A text shorter than four characters leaves zeros behind it, not the blanks that a fielding
    // record's unused bytes get.
    std::fill(r.bytes.begin() + 150, r.bytes.end(), 0);
    std::memcpy(r.bytes.data() + 150, text.data(), text.size());
    i += 2;
  } else {
    Error("unknown item \"" + tokens[i].text +
          "\" (param, titles, format, width, column, style, base, amounts, percents, unused)");
    return false;
  }
  return true;
}

// Relies on a text without errors: a repeated section empties the records or formats but not their
// line lists, and the lookups by index would then name wrong lines. What it finds are warnings, so
// the definition stays usable.
void Parser::Check() {
  if (def_.report) {
    def_.report->BuildTables();
    // Without a fielding section the number of formats is unknown. 255 is the highest value a
    // format byte can hold, so no format number counts as beyond the file.
    const long formats = def_.fielding ? def_.fielding->Count() : 255;
    for (const CustomProblem& p : CheckCustomReport(*def_.report, formats)) {
      const int at = def_.recordLines[static_cast<std::size_t>(p.record - 1)];
      warnings_.push_back({at, p.message});
    }
  }
  if (def_.fielding) {
    for (std::size_t i = 0; i < def_.fielding->formats.size(); ++i) {
      const ColumnFormat& f = def_.fielding->formats[i];
      for (int k = 1; k <= 4; ++k) {
        if (f.column(k) == 0) continue;
        try {
          // Formats a zero just to try the mask: the result is dropped, and the exception marks a
          // mask without digit positions. Columns with print column 0 are not printed and so not
          // tried.
          FormatUsing(f.Mask(k), 0);
        } catch (const std::invalid_argument&) {
          warnings_.push_back(
              {def_.formatLines[i], "format " + std::to_string(i + 1) + ": the mask " +
                                        QuoteField(f.maskField(k)) +
                                        " has no digit positions; its numbers print after \"%\""});
        }
      }
    }
  }
}

CustomDefinition Parser::Parse(std::string_view text) {
  std::size_t start = 0;
  // With `<=`, an empty text and the empty piece behind a final line feed still pass through as a
  // blank line: "a\n" counts as two lines.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++line_;
    start = end + 1;
    const std::size_t first = line.find_first_not_of(" \t");
    // "#" opens a comment only as the first non-blank character; further on it is part of a word
    // or text.
    if (first == std::string_view::npos || line[first] == '#') {
      if (end == text.size()) break;
      continue;
    }
    std::vector<Token> tokens;
    if (std::string problem = Tokenize(line, tokens); !problem.empty()) {
      Error(problem);
    } else if (!tokens[0].quoted && tokens[0].text == "client") {
      if (tokens.size() != 2 || tokens[1].quoted || tokens[1].text.size() > 2 ||
          !def_.client.empty()) {
        Error("client takes one code of one or two characters, once");
      } else {
        def_.client = tokens[1].text;
      }
    } else if (tokens.size() == 1 && !tokens[0].quoted && tokens[0].text == "fielding") {
      // The error does not end the branch: a fresh section replaces the first, so the lines after
      // it are still read and their errors reported.
      if (def_.fielding) Error("the fielding section is given twice");
      def_.fielding.emplace();
      section_ = Section::kFielding;
    } else if (tokens.size() == 1 && !tokens[0].quoted && tokens[0].text == "report") {
      if (def_.report) Error("the report section is given twice");
      def_.report.emplace();
      section_ = Section::kReport;
      reportLine_ = line_;
    } else if (section_ == Section::kFielding) {
      FieldingLine(tokens);
    } else if (section_ == Section::kReport) {
      RecordLine(tokens);
    } else {
      Error(R"("fielding" or "report" is due before ")" + tokens[0].text + "\"");
    }
    if (end == text.size()) break;
  }
  if (def_.report && def_.report->records.empty() && def_.report->tail.empty()) {
    // An empty report file reads as a missing one.
    errors_.push_back({reportLine_, "the report section holds no lines"});
  }
  // Must wait for the finished format list, since the standard trailer repeats the last record.
  if (def_.fielding && !endMarkerGiven_)
    def_.fielding->trailer = FieldingFile::StandardTrailer(def_.fielding->formats);
  if (errors_.empty()) Check();
  return std::move(def_);
}

}  // namespace

CustomDefinition ParseCustomText(std::string_view text, std::vector<TextError>& errors,
                                 std::vector<TextError>& warnings) {
  Parser parser(errors, warnings);
  return parser.Parse(text);
}

}  // namespace kp
