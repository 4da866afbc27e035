/*
 * Supplies what the FINCUS tests share: builders for report records and column formats, writers
 * for client AB's files, and a scripted service that splits the printed text into pages. A test
 * writes its files, queues its replies in the order of the prompts and calls Run; it then reads
 * the report file back or looks at the pages.
 */
#include "tests/programs/fincus/fincus_fixture.h"

#include <algorithm>

#include "programs/fincus/fincus.h"

namespace kp::test {

// Counts line ends since the page began, with CR LF as one: "a\r\nb\rc\n" gives 3. Counting afresh
// each time keeps this right when the LF arrives in a later call: "a\r" is 1, and still 1 once
// "\n" follows.
int PagingService::LinesOnPage() {
  int lines = 0;
  for (std::size_t i = pageStart_; i < printed.size(); ++i) {
    if (printed[i] == '\n' ||
        (printed[i] == '\r' && (i + 1 >= printed.size() || printed[i + 1] != '\n')))
      ++lines;
  }
  return lines;
}

void PagingService::Call(ServiceBlock& block, std::string& text) {
  if (block.Code() == kEndPrinting) {
    // Marked before the base class handles the call, so anything printed during it belongs to the
    // next page.
    pageEnds_.push_back(printed.size());
    pageStart_ = printed.size();
  }
  ScriptedService::Call(block, text);
}

std::vector<std::vector<std::string>> PagingService::Pages() const {
  std::vector<std::vector<std::string>> pages;
  std::size_t from = 0;
  std::vector<std::size_t> ends = pageEnds_;
  // Closes the text printed after the last EndPrinting, so a page that was not ended is returned
  // too.
  ends.push_back(printed.size());
  for (std::size_t end : ends) {
    // Empty stretches are dropped, so an index counts pages with text, not EndPrinting calls.
    if (end > from) {
      std::vector<std::string> lines;
      std::string line;
      for (std::size_t i = from; i < end; ++i) {
        if (printed[i] == '\r' && i + 1 < end && printed[i + 1] == '\n') continue;
        if (printed[i] == '\r' || printed[i] == '\n') {
          lines.push_back(line);
          line.clear();
        } else {
          line += printed[i];
        }
      }
      if (!line.empty()) lines.push_back(line);
      pages.push_back(lines);
    }
    from = end;
  }
  return pages;
}

CustomRecord Line(int page, int line, int type, std::string_view description,
                  std::string_view parameter, int format, int base, char style) {
  CustomRecord r;
  r.bytes.fill(' ');
  r.SetPage(page);
  r.SetLine(line);
  r.SetType(type);
  r.SetDescription(description);
  r.SetParameter(parameter);
  r.SetFormat(format);
  r.SetPercentBase(base);
  r.SetStyle(style);
  r.SetAmounts(0, 0);
  r.SetPercents(0, 0);
  // Must follow the blank fill, which covers the whole record; the bytes from 150 on are zeros,
  // not blanks.
  std::fill(r.bytes.begin() + 150, r.bytes.end(), 0);
  return r;
}

ColumnFormat Format(int description, int c1, std::string_view m1, int c2, std::string_view m2,
                    int c3, std::string_view m3, int c4, std::string_view m4) {
  ColumnFormat f;
  f.bytes.fill(' ');
  f.SetDescriptionColumn(description);
  f.SetColumn(1, c1);
  f.SetMask(1, m1);
  f.SetColumn(2, c2);
  f.SetMask(2, m2);
  f.SetColumn(3, c3);
  f.SetMask(3, m3);
  f.SetColumn(4, c4);
  f.SetMask(4, m4);
  return f;
}

FincusTest::FincusTest()
    : data(root.path() / "data"), kv(root.path() / "data", root.path() / "program") {
  // The initializers use root.path(), which works because root is declared before data and kv in
  // the class.
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(root.path() / "program");
  kv.SetValue(kValCustomLineLimit, "99", 99);  // as the real service's session has it
}

void FincusTest::WriteChart(std::vector<Account> list) {
  std::sort(list.begin(), list.end(),
            [](const Account& a, const Account& b) { return a.number < b.number; });
  double change = 0, balance = 0;
  for (const Account& a : list) {
    change += a.change;
    balance += a.balance;
  }
  // Added after the sort, so it stays last even behind higher numbers. Balances of 12000, -36000,
  // -9000, 20000 and 7200 sum to -5800, so this account gets 5800.
  list.emplace_back("3900", 47, -change, -balance, "Balancing account");
  accounts = list;
  Chart chart;
  chart.header = ChartHeader::Make("Test Company", 12);
  for (const Account& a : list) {
    ChartAccount c;
    c.number = AccountNumber::From(a.number);
    c.name = FixedText<30>::From(a.name.empty() ? "Account " + a.number : a.name);
    c.lineField = ChartAccount::LineText(a.line);
    c.periodChange = a.change;
    c.balance = a.balance;
    chart.accounts.push_back(c);
  }
  WriteBytes(data / "CAB0388.GL1", EncodeChart(chart));
}

void FincusTest::WriteReport(const std::vector<CustomRecord>& records) {
  CustomReport report;
  report.records = records;
  WriteBytes(data / "CAB.GL5", EncodeCustomReport(report));
}

void FincusTest::WriteFielding(const std::vector<ColumnFormat>& formats) {
  FieldingFile file;
  file.formats = formats;
  file.trailer = FieldingFile::StandardTrailer(formats);
  WriteBytes(data / "FIELDING.GL5", EncodeFieldingFile(file));
}

CustomReport FincusTest::ReadReport() const {
  return ReadCustomReport(ReadBytes(data / "CAB.GL5"));
}

void FincusTest::ComputeReplies(const std::string& reEnterAny, const std::string& reEnterAll) {
  kv.Reply("2");
  kv.Reply("AB");
  kv.Reply("");  // no bypass
  kv.Reply(reEnterAny);
  // Queued just when given, since a reply to a question that is not asked would answer the next
  // one.
  if (!reEnterAll.empty()) kv.Reply(reEnterAll);
}

int FincusTest::Run() {
  // Each run starts a new program object; what carries over lies in the files and in kv.
  Fincus program(kv);
  return program.Run();
}

}  // namespace kp::test
