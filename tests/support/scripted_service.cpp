/*
 * Plays the user, the screen and the printer for a program under test. Call logs each request,
 * lets a queued failure answer it, and otherwise hands it to ServiceCore. The Terminal override
 * separates calls that wait for input, which use up the reply queue, from screen calls, which get
 * a computed answer. Replies must be queued before the program asks, since an empty queue throws.
 */
#include "tests/support/scripted_service.h"

#include "core/basic_forms.h"

namespace kp::test {

ScriptedService::ScriptedService(std::filesystem::path dataDir, std::filesystem::path programDir) {
  // The order matters: with both paths empty, dataDir becomes the temporary directory first and
  // programDir then takes that same path.
  if (dataDir.empty()) dataDir = std::filesystem::temp_directory_path();
  if (programDir.empty()) programDir = dataDir;
  MapDrive('A', dataDir);
  MapDrive('B', programDir);
  // Replaces the whole set, so it has to precede the SetValue calls below.
  values_ = DefaultValues();
  SetValue(kValClientCode, "AB");
  SetValue(kValCompanyName, "Test Company");
  SetValue(kValStatementDate, "03/31/88");
  SetValue(kValPeriodSettings, "0388");
  SetValue(kValRunFlag, "B", kRunFlagValue);
}

ScriptedService& ScriptedService::Reply(std::string text, int number) {
  replies_.push_back({std::move(text), number, 0});
  return *this;
}

ScriptedService& ScriptedService::Escape() {
  replies_.push_back({"", 0, kEscapePressed});
  return *this;
}

void ScriptedService::SetValue(int n, std::string text, int number) {
  values_.Set(n, std::move(text), number);
}
void ScriptedService::SetValue(int n, std::string text) { values_.SetText(n, std::move(text)); }

bool ScriptedService::InstallUserLibrary() {
  if (installRegisters) present = true;
  return installRegisters;
}

void ScriptedService::Locate(int, int) {}

bool ScriptedService::StartProgram(const std::string& path) {
  started.push_back(path);
  return startSucceeds;
}

std::vector<std::string> ScriptedService::PrintedLines() const {
  std::vector<std::string> lines;
  std::string line;
  // "A\r\n\r\nB" gives "A", "" and "B": the extra step over '\n' keeps a pair from counting as two
  // line ends, while blank lines stay.
  for (std::size_t i = 0; i < printed.size(); ++i) {
    const char c = printed[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < printed.size() && printed[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<RecordedCall> ScriptedService::CallsOf(std::uint8_t code) const {
  std::vector<RecordedCall> out;
  for (const RecordedCall& c : calls) {
    if (c.code == code) out.push_back(c);
  }
  return out;
}

std::string ScriptedService::Shown() const {
  std::string out = screen;
  // Console output comes first and call texts follow in call order, so positions in the result
  // don't show what appeared earlier.
  for (const RecordedCall& c : calls) {
    if (!c.text.empty()) out += "\n" + c.text;
  }
  return out;
}

ScriptedReply ScriptedService::NextReply(const RecordedCall& call) {
  if (replies_.empty()) {
    throw ScriptExhausted("the program waits for input (call " + std::to_string(call.code) +
                          " sub " + std::to_string(call.sub) + " n " + std::to_string(call.n) +
                          " text \"" + call.text + "\") but the script has no reply left");
  }
  ScriptedReply r = replies_.front();
  replies_.pop_front();
  return r;
}

void ScriptedService::Call(ServiceBlock& block, std::string& text) {
  // Copied before anything answers, because the answer may overwrite both block and text.
  const RecordedCall call{block.Code(), block.Sub(), block.N(),
                          block.HasText() ? text : std::string()};
  calls.push_back(call);
  // Pushed together with the call, so printedAt[i] belongs to calls[i] and excludes whatever that
  // call prints.
  printedAt.push_back(printed.size());
  // An injected failure bypasses the core and therefore uses up no scripted reply.
  if (InjectedFailure(call, block)) {
    text.clear();
    return;
  }
  ServiceCore::Call(block, text);
}

bool ScriptedService::InjectedFailure(const RecordedCall& call, ServiceBlock& block) {
  std::deque<int>* results = nullptr;
  if (call.code == kLocateFile && call.n == 128) results = &locateResults;
  if (call.code == kLockFile || call.code == kLockRecord) results = &lockResults;
  if (results == nullptr || results->empty()) return false;
  // A queued 0 is still an injected answer; only an empty queue lets the call reach the core.
  block.SetN(results->front());
  results->pop_front();
  block.word[2] = 0;
  block.word[5] = 0;
  return true;
}

ScriptedService::Result ScriptedService::Terminal(const Request& call) {
  // Tested before the input check, so a fixed errorChoice leaves the reply queue untouched.
  if (call.code == kShowRunError && errorChoice != 0) return {errorChoice, 0, {}};
  if (IsInputCall(call.code, call.sub, call.n, call.text)) return Scripted(call);
  return ScreenAnswer(call);
}

ScriptedService::Result ScriptedService::Scripted(const Request& call) {
  const ScriptedReply r = NextReply({call.code, call.sub, call.n, call.text});
  Result out{r.number, r.escape, r.text};
  switch (call.code) {
    case kReadLine:
    case kReadField:
      // A reply "ABC" without a number reports 3, its length; an explicit nonzero number is kept.
      if (r.number == 0) out.number = static_cast<int>(r.text.size());
      break;
    case kSubMenuBox:
      if (r.number == 0) out.number = static_cast<int>(Val(r.text));
      break;
    case kChooseOutput:
      // Without Esc, a choice that comes out as 0 becomes kOutputScreen; with Esc the number stays
      // as scripted.
      if (r.number == 0 && r.escape == 0) out.number = static_cast<int>(Val(r.text));
      if (out.number == 0 && r.escape == 0) out.number = kOutputScreen;
      break;
    default: break;
  }
  return out;
}

ScriptedService::Result ScriptedService::ScreenAnswer(const Request& call) {
  Result r;
  if (call.code == kReportOnScreen) r.number = 1;
  if (call.code != kMessageBox) return r;
  if (call.sub == 5) r.number = 1;
  if (call.sub == 9) r.text = call.text;
  if (call.sub == 2) r.number = call.n;  // the row, as the real service gives it
  if (call.sub == 7) r.number = LeadingDigitAnswer(call.text);
  return r;
}

ScriptedService::Result ScriptedService::Pace(const Request& call) {
  Result r = ServiceCore::Pace(call);
  if (call.code == kLinePrinted) {
    ++linePrintedCalls_;
    // With stopReportAtLine 3, calls 1 and 2 keep the core's escape state, and the third and every
    // later one report Esc.
    if (stopReportAtLine > 0 && linePrintedCalls_ >= stopReportAtLine) r.escape = kEscapePressed;
  }
  return r;
}

}  // namespace kp::test
