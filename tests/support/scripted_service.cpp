#include "tests/support/scripted_service.h"

#include <cstring>

#include "core/basic_forms.h"
#include "core/paths.h"

namespace kp::test {

ScriptedService::ScriptedService(std::filesystem::path dataDir, std::filesystem::path programDir) {
  if (dataDir.empty()) dataDir = std::filesystem::temp_directory_path();
  if (programDir.empty()) programDir = dataDir;
  MapDrive('A', dataDir);
  MapDrive('B', programDir);
  SetValue(kValClientCode, "AB");
  SetValue(kValCompanyName, "Test Company");
  SetValue(kValStatementDate, "03/31/88");
  SetValue(kValPeriodSettings, "0388");
  SetValue(kValMenuProgram, "MENU");
  SetValue(kValRunFlag, "B", kRunFlagValue);
  SetValue(kValReportMargin, "0");
  SetValue(kValMultiUser, "", 0);
  SetCell(kCellNormalFg, 7);
  SetCell(kCellNormalBg, 1);
  SetCell(kCellHighlightFg, 15);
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
  values_[n] = {std::move(text), number};
}

void ScriptedService::SetValue(int n, std::string text) {
  const int number = static_cast<int>(Val(text));
  SetValue(n, std::move(text), number);
}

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

std::string ScriptedService::ResolveDrivePath(std::string_view driveCaretName, bool& ok) {
  ok = false;
  const std::size_t caret = driveCaretName.find('^');
  std::string_view drive = caret == std::string_view::npos ? "" : driveCaretName.substr(0, caret);
  std::string_view name =
      caret == std::string_view::npos ? driveCaretName : driveCaretName.substr(caret + 1);
  char letter = 'A';
  if (!drive.empty()) letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
  auto it = drives_.find(letter);
  if (it == drives_.end()) return {};
  auto path = ResolveInDirectory(it->second, name);
  if (!path) return {};
  ok = true;
  return path->string();
}

void ScriptedService::Call(ServiceBlock& block, std::string& text) {
  RecordedCall call{block.Code(), block.Sub(), block.N(), block.HasText() ? text : std::string()};
  calls.push_back(call);
  printedAt.push_back(printed.size());
  const std::string in = call.text;
  text.clear();
  block.word[5] = 0;
  int result = 0;

  if (call.code == kShowRunError && errorChoice != 0) {
    block.SetN(errorChoice);
    block.word[2] = 0;
    return;
  }
  if (IsInputCall(call.code, call.sub, call.n, in)) {
    ScriptedReply r = NextReply(call);
    text = r.text;
    block.word[5] = static_cast<std::uint16_t>(r.escape);
    result = r.number;
    switch (call.code) {
      case kReadLine:
      case kReadField:
        if (r.number == 0) result = static_cast<int>(text.size());
        lastEntry_ = text;
        break;
      case kSubMenuBox:
      case kReadMenuChoice:
        if (r.number == 0 && call.code == kSubMenuBox) result = static_cast<int>(Val(text));
        break;
      case kChooseOutput:
        if (r.number == 0 && r.escape == 0) result = static_cast<int>(Val(text));
        if (result == 0 && r.escape == 0) result = kOutputScreen;
        break;
      default:
        break;
    }
  } else {
    switch (call.code) {
      case kGetSharedValue: {
        if (call.n == kValDrives) {
          text = call.sub == 1 ? "A:" : "B:";
          result = 0;
        } else {
          const Value& v = values_[call.n];
          text = v.text;
          result = v.number;
        }
        break;
      }
      case kPutSharedValue:
        SetValue(call.n, in);
        if (call.n == kValProgramName) text = startAtOnce;
        break;
      case kPeekSharedByte:
        result = cells_[call.n & 0xFFFF];
        break;
      case kPokeSharedByte:
        cells_[call.n & 0xFFFF] = call.sub;
        break;
      case kResolvePath: {
        bool ok = false;
        if (call.n == 1) {
          text = ResolveDrivePath(in, ok);
          result = ok ? 1 : 0;
        } else if (call.n == 2) {
          // "old^new": the old name on the data drive must exist.
          const std::size_t caret = in.find('^');
          std::string path = caret == std::string::npos ? "" : ResolveDrivePath(in.substr(0, caret), ok);
          result = ok && std::filesystem::exists(path) ? 1 : 0;
        }
        break;
      }
      case kSharedRecordCount:
        if (call.n >= 0) {
          sharedCounts_[call.sub] = call.n;
          result = call.n;
        } else {
          result = sharedCounts_[call.sub];
        }
        break;
      case kLinePrinted:
      case kPageControl:
        if (call.code == kLinePrinted) {
          ++linePrintedCalls_;
          if (stopReportAtLine > 0 && linePrintedCalls_ >= stopReportAtLine) {
            block.word[5] = kEscapePressed;
          }
        }
        break;
      case kReportOnScreen:
        result = 1;
        break;
      case kLocateFile:
        if (call.n == 128 && !locateResults.empty()) {
          result = locateResults.front();
          locateResults.pop_front();
        }
        break;
      case kLockFile:
      case kLockRecord:
        if (!lockResults.empty()) {
          result = lockResults.front();
          lockResults.pop_front();
        }
        break;
      case kMessageBox:
        if (call.sub == 5) result = 1;
        if (call.sub == 9) text = in;
        if (call.sub == 2) result = call.n;  // the row, as the real service gives it
        if (call.sub == 7 && !in.empty() && in[0] >= '0' && in[0] <= '9') {
          result = (in.size() > 1 || in[0] == '0') ? 1 : in[0] - '0';
        }
        break;
      case kSetReportDateLine:
        result = call.n;
        break;
      case kReadKeyField:
        // One-key answers: the entry just read, again.
        text = lastEntry_;
        result = static_cast<int>(text.size());
        break;
      default:
        break;
    }
  }
  block.SetN(result);
  block.word[2] = static_cast<std::uint16_t>(text.size());
}

}  // namespace kp::test
