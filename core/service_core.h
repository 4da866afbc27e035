// The service calls every service answers alike: the shared values and
// cells, the drive map and the file names (LocateFile, ResolvePath, the
// record counts and locks), the report headings and the pacing calls, and
// the calls with no effect. The real KV service, the scripted service of the
// tests and the benchmark's service derive from it; each adds only where its
// values are kept, its input and its screens (`Terminal`).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/report_headings.h"
#include "core/service.h"
#include "core/session_values.h"

namespace kp {

class ServiceCore : public Service {
 public:
  void Call(ServiceBlock& block, std::string& text) override;

 protected:
  // One call as it came in.
  struct Request {
    std::uint8_t code = 0;
    std::uint8_t sub = 0;
    int n = 0;
    std::string text;  // the passed text; empty when none was passed
    int column = 0;    // words 6 and 7
    int row = 0;
  };
  // What goes back: word 1, the escape state of word 6, the returned text.
  struct Result {
    int number = 0;
    int escape = 0;
    std::string text;
  };

  // The calls of the terminal: menus, dialogs, entry, screens, message boxes,
  // the report's output device (ChooseOutput, ReportOnScreen, EndPrinting,
  // RestoreAfterReport) and the run-time error box.
  virtual Result Terminal(const Request& call) = 0;
  // PageControl and LinePrinted; by default the lines on the page.
  virtual Result Pace(const Request& call);
  // The lines on the current page of the report being printed.
  virtual int LinesOnPage() { return 0; }

  // Where the values, cells and drive map are kept.
  virtual const SessionValues& Values() = 0;
  // Changes the values; returns an error text, empty when they were saved.
  virtual std::string UpdateValues(const std::function<void(SessionValues&)>& change) = 0;
  virtual const DriveMap& Drives() = 0;

  // Told as the calls go by.
  virtual void ValueRead(int n, const SharedEntry& value) {
    (void)n;
    (void)value;
  }
  virtual void ValueWritten(int n) { (void)n; }
  virtual void CellWritten(int address) { (void)address; }
  virtual void SessionNotSaved(const std::string& error) { (void)error; }
  // The reply to a write of value 3 (the program's name): a program to
  // start at once instead; none by default.
  virtual std::string ProgramToStartAtOnce() { return {}; }
  // ResolvePath refused `name` on a drive that is mapped.
  virtual void NameRefused(const std::string& name) { (void)name; }

  // A program's write of a shared value, as PutSharedValue makes it.
  void PutValue(int n, const std::string& text);

  // The headings the program announced: title, lines 1 to 4, width and the
  // date line.
  ReportHeadings& announced() { return headings_; }
  // The headings of a report that starts now: the announced ones with the
  // company, the margin, today's date, the client and the period.
  ReportHeadings HeadingsOfReport();
  // The report margin (value 20), 0 to 60.
  int ReportMargin();
  // MessageBox 7's answer: the text's leading digit, 1 when the text is
  // longer or the digit is 0; 0 when it starts with no digit.
  static int LeadingDigitAnswer(std::string_view text);
  // The entry ReadKeyField gives back.
  const std::string& lastEntry() const { return lastEntry_; }

 private:
  Result Answer(const Request& call);
  Result ValueCall(const Request& call);
  Result FileCall(const Request& call);
  Result HeadingCall(const Request& call);
  Result ResolvePath(int n, const std::string& text);

  std::string lastEntry_;
  std::string locateName_;
  std::map<int, int> sharedCounts_;
  ReportHeadings headings_;
};

}  // namespace kp
