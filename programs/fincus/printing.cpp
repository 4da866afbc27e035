// "Print Custom Financial Statements": all pages or one, each with its
// heading (title lines placed by the service), then its lines on the rows
// their line numbers name; amount lines by the column formats of the
// fielding file. F3 halts at once.
#include <cmath>
#include <stdexcept>

#include "core/basic_forms.h"
#include "core/report.h"
#include "core/text.h"
#include "programs/fincus/fincus.h"

namespace kp {

namespace {

std::string Plain(const std::string& number) {
  return !number.empty() && number[0] == ' ' ? number.substr(1) : number;
}

// A mask from the fielding file; one that is no mask at all prints the
// number whole after "%", as an overflow does.
std::string Using(const std::string& mask, double value) {
  try {
    return FormatUsing(mask, value);
  } catch (const std::invalid_argument&) {
    return "%" + Plain(Str(value));
  }
}

std::string UsingSingle(const std::string& mask, float value) {
  try {
    return FormatUsingSingle(mask, value);
  } catch (const std::invalid_argument&) {
    return "%" + Plain(StrSingle(value));
  }
}

}  // namespace

// A column counts the characters before it on the line, after the margin
// (the frame's Col maps it to BASIC's TAB(margin + column + 1)).
void Fincus::AtColumn(int column) { Col(column); }

void Fincus::Printed(int lines) {
  kv().LinePrinted(lines);
  linesOnPage_ = kv().number();
  if (kv().escape() == kEscapePressed) {
    kv().ClearEscape();
    throw BackToMenu{};
  }
}

void Fincus::PrintStatements() {
  Open(reportName_, kReportFile, kCustomRecordLength, 1);
  Open(kFieldingFileName, kFieldingFile, kFieldingRecordLength, 1);
  // Print what the files hold now (another station may have computed).
  report_ = ReadCustomReport(FileBytes(kReportFile));
  const std::vector<std::uint8_t> fieldingBytes = FileBytes(kFieldingFile);
  fielding_ = ReadFieldingFile(fieldingBytes);
  if (fieldingBytes.empty()) files().Delete(kFieldingFile);  // the open made it

  const int selected = AskPage();
  // Column formats the pages name must be there, or the amounts would be
  // printed without them.
  for (int p = 1; p <= report_.lastPage; ++p) {
    if (selected != 0 && selected != p) continue;
    for (long i = report_.First(p); i <= report_.Last(p); ++i) {
      const CustomRecord& r = report_.Record(i);
      const bool usesFormat = (r.type() >= 1 && r.type() <= 10) || r.type() == kLineUnderline;
      if (r.line() != 0 && usesFormat && r.format() > fielding_.Count()) {
        StopWithLines(">>> " + reportName_ + ", record " + std::to_string(i) + " (page " +
                      std::to_string(p) + ", line " + std::to_string(r.line()) +
                      "), names column format " + std::to_string(r.format()) + ";|    " +
                      std::string(kFieldingFileName) + " holds " +
                      std::to_string(fielding_.Count()) + ". Nothing was printed. <<<");
      }
    }
  }

  StartOutput();
  loadedFormat_ = 0;
  kv().ClearScreen();
  PrintAt(0, 3, "Report currently being printed : CUSTOM REPORT");
  LineBreak();
  Print("Press <F3> to halt printing :");
  kv().SetReportWidth(reportWidth_);
  linesOnPage_ = 0;
  for (int p = 1; p <= report_.lastPage; ++p) {
    if (selected == 0 || selected == p) {
      const long first = report_.First(p);
      const long last = report_.Last(p);
      if (first + 1 < last) {
        PageHeading(first, last);
        PageBody(first, last);
      }
    }
    headingLines_ = 0;
    if (p != kCustomPages && linesOnPage_ > 2) {
      kv().EndPrinting(linesOnPage_);
      linesOnPage_ = 0;
    }
  }
  // One report holds every page; the service finishes it (viewer, file or
  // printer).
  const int device = device_;
  device_ = 0;
  kv().RestoreAfterReport(device);
  EscapeChecks();
}

int Fincus::AskPage() {
  Home();
  for (int i = 0; i < 4; ++i) LineBreak();
  PrintAt(14, 4, "Do you want to print all pages (Y/N)  ?");
  std::string answer = text::Upper(ReadOneKey());
  while (answer.starts_with("N")) {
    PrintAt(14, 5, "What Page Do You Want To Print ?");
    ReadLine();
    const double page = ReplyValue(reply());
    if (page >= 1 && page <= report_.lastPage) return static_cast<int>(std::nearbyint(page));
    const std::string held = reply();
    SignalInvalid();
    // Decided again from the reply text the signal leaves.
    answer = text::Upper(kv().text().empty() ? held : kv().text());
  }
  return 0;
}

void Fincus::StartOutput() {
  // The pages are this program's own: the service adds no headings and
  // breaks a page only where the program ends one.
  kv().PutSharedValue(kValCompanyName, companyName());
  kv().SetReportHeading(0, "CUSTOM REPORT");
  for (int n = 1; n <= 4; ++n) kv().SetReportHeading(n, "");
  kv().SetReportHeading(5, "", 0);
  kv().SetReportWidth(80);
  device_ = kv().Invoke(kChooseOutput, 0, 1);
  if (kv().escape() == kEscapePressed) {
    kv().ClearEscape();
    device_ = 0;
    throw BackToMenu{};
  }
  kv().ReportOnScreen(0);
}

void Fincus::PrintTitle(std::string_view line) {
  kv().Invoke(kPrintTitleLine, 0, 0, ReportText(line));
  ++headingLines_;
  Printed(1);
}

void Fincus::TitleLine(std::string_view text) {
  std::string line;
  if (!text.empty() && text[0] == '*') {
    line = "";
  } else if (text.find('*') != std::string_view::npos) {
    line = std::string(text.substr(0, text.find('*')));
  } else if (text.find('^') != std::string_view::npos) {
    line = std::string(text.substr(0, text.find('^'))) + statementDate();
  } else {
    return;  // nothing is printed
  }
  PrintTitle(line);
}

void Fincus::PageHeading(long first, long last) {
  const CustomRecord* heading = nullptr;
  for (long i = first; i <= last; ++i) {
    const CustomRecord& r = report_.Record(i);
    if (r.line() == 0 && r.type() == kLineHeading) {
      heading = &r;
      break;
    }
  }
  if (heading != nullptr) {
    reportWidth_ = heading->format();
    kv().SetReportWidth(reportWidth_);
    if (heading->style() == 'Y') PrintTitle(companyName());
    TitleLine(heading->description());
    TitleLine(heading->parameter().substr(0, 40));
    TitleLine(heading->parameter().substr(40, 40));
  } else {
    printer().Line(" ");
    ++headingLines_;
    Printed(1);
  }
  printer().Line(" ");
  printer().Line(" ");
  headingLines_ += 2;
  Printed(2);
}

void Fincus::MoveToRow(int line) {
  // Blank lines until the row is reached; a service that does not count
  // lines cannot hold the loop.
  for (int guard = 0; linesOnPage_ - headingLines_ < line && guard <= line; ++guard) {
    printer().Line(" ");
    Printed(1);
  }
}

void Fincus::PageBody(long first, long last) {
  for (long i = first; i <= last; ++i) {
    const CustomRecord r = report_.Record(i);
    const int type = r.type();
    if (r.line() == 0 || type == kLineEmpty || type > kLineSpacing2) continue;
    if (r.line() <= linesPerPage_ && type <= linesPerPage_) {
      MoveToRow(r.line());
      if (r.format() == 0) {
        if (type != kLineText) Printed(0);
      } else if (type >= kLineStored && type <= kLinePointer) {
        AmountLine(r);
      }
    }
    if (type == kLineText) {
      AtColumn(r.format());
      const std::string_view text = r.parameter();
      printer().Text(ReportText(text.substr(0, text.find('*'))));
      printer().EndLine();
      Printed(1);
    } else if (type == kLineUnderline && r.format() > 0) {
      LoadFormat(r.format());
      Underline(r);
    }
  }
}

void Fincus::LoadFormat(int number) {
  if (number == loadedFormat_) return;
  format_ = number >= 1 && number <= fielding_.Count()
                ? fielding_.formats[static_cast<std::size_t>(number - 1)]
                : ColumnFormat{};
  for (int k = 1; k <= 4; ++k) masks_[static_cast<std::size_t>(k)] = format_.Mask(k);
  order_ = format_.ColumnOrder();
  loadedFormat_ = number;
}

void Fincus::AmountLine(const CustomRecord& r) {
  LoadFormat(r.format());
  const double sign = r.style() == '-' ? -1 : 1;
  AtColumn(format_.descriptionColumn());
  printer().Text(ReportText(r.PrintedDescription()));
  for (int k : order_) {
    const int column = format_.column(k);
    if (column <= 0) continue;
    AtColumn(column);
    const std::string& mask = masks_[static_cast<std::size_t>(k)];
    switch (k) {
      case 1: printer().Text(Using(mask, r.currentAmount() * sign)); break;
      case 2: printer().Text(UsingSingle(mask, r.currentPercent())); break;
      case 3: printer().Text(Using(mask, r.ytdAmount() * sign)); break;
      default: printer().Text(UsingSingle(mask, r.ytdPercent())); break;
    }
  }
  printer().EndLine();
  Printed(1);
}

void Fincus::Underline(const CustomRecord& r) {
  const char c = r.style() == 'G' ? '=' : '-';
  for (int k : order_) {
    const int column = format_.column(k);
    if (column <= 0) continue;
    AtColumn(column);
    printer().Text(std::string(masks_[static_cast<std::size_t>(k)].size() - 1, c));
  }
  printer().EndLine();
  Printed(1);
}

}  // namespace kp
