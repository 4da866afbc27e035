/*
 * Answers numbered service calls that arrive in a block of words and a text. Call turns them into
 * a Request, Answer picks the handler by code, and the Result goes back into the block and the
 * text. Codes without a case here go to Terminal, which the derived service supplies. Values and
 * drives are reached through Values, UpdateValues and Drives, while the last entry, the located
 * name, the record counts and the headings are kept here from one call to the next, so some
 * answers depend on earlier calls.
 */
#include "core/service_core.h"

#include <algorithm>
#include <filesystem>

#include "core/errors.h"
#include "core/paths.h"

namespace kp {

namespace fs = std::filesystem;

void ServiceCore::Call(ServiceBlock& block, std::string& text) {
  // The caller's text counts only when the block says it passed one; otherwise the handlers see an
  // empty text. The request holds its own copy, as `text` is overwritten with the reply below.
  Request call{block.Code(),   block.Sub(), block.N(), block.HasText() ? text : std::string(),
               block.Column(), block.Row()};
  const Result r = Answer(call);
  text = r.text;
  block.SetN(r.number);
  // The length word stops at 254 while the text itself is not cut: a reply of 300 characters is
  // returned whole with 254 here.
  block.word[2] = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 254));
  block.word[5] = static_cast<std::uint16_t>(r.escape);
}

ServiceCore::Result ServiceCore::Answer(const Request& call) {
  switch (call.code) {
    case kGetSharedValue:
    case kPutSharedValue:
    case kPeekSharedByte:
    case kPokeSharedByte: return ValueCall(call);

    case kLocateFile:
    case kResolvePath:
    case kSharedRecordCount:
    case kLockFile:
    case kLockRecord:
    case kUnlockRecord:
    case kReleaseLocks:
    case kLockNoOp: return FileCall(call);

    case kSetReportHeading:
    case kSetReportWidth:
    case kSetReportDateLine:
    case kConfirmReportDateLine:
    case kPrintTitleLine: return HeadingCall(call);
    case kPageControl:
    case kLinePrinted: return Pace(call);

    // The number is the entry's length, so "ABC" gives 3. Reading does not clear the entry: a
    // second call gives the same answer.
    case kReadKeyField: return {static_cast<int>(lastEntry_.size()), 0, lastEntry_};
    case kEscapeMode:
      if (call.n == 1) return Terminal(call);
      return {};  // escape handling is always on
    case kReadLine:
    case kReadField: {
      // Both kinds of read replace the kept entry, with an empty text too, so kReadKeyField
      // answers for the latest one.
      Result r = Terminal(call);
      lastEntry_ = r.text;
      return r;
    }

    case kScreenNoOpA:
    case kScreenNoOpB:
    case kScreenNoOpC:
    case kScreenMark:
    case kReportNoOpA:
    case kReportNoOpB:
    case kSetErrorLine: return {};  // no line numbers to show: the error box names the file
    default: return Terminal(call);
  }
}

// --- shared values and cells ----------------------------------------------------

ServiceCore::Result ServiceCore::ValueCall(const Request& call) {
  Result r;
  // Cell addresses are 16 bits wide: an n of -1 means cell 65535.
  const int address = call.n & 0xFFFF;
  switch (call.code) {
    case kGetSharedValue:
      // This value is made from the drive map, not from the stored values: with the default map,
      // sub 1 gives "A:" and any other sub "B:". The number stays 0 and ValueRead is not told.
      if (call.n == kValDrives) {
        const DriveMap& drives = Drives();
        r.text = std::string(1, call.sub == 1 ? drives.dataDrive : drives.programDrive) + ":";
      } else {
        const SharedEntry& e = Values().Value(call.n);
        r.text = e.text;
        r.number = e.number;
        ValueRead(call.n, e);
      }
      break;
    case kPutSharedValue:
      PutValue(call.n, call.text);
      // Asked only after the name has been stored, so an override finds the new value in place.
      if (call.n == kValProgramName) r.text = ProgramToStartAtOnce();
      break;
    case kPeekSharedByte: r.number = Values().Cell(address); break;
    case kPokeSharedByte:
      // A failed save is reported, but the call goes on: CellWritten is told either way.
      if (std::string error = UpdateValues([&](SessionValues& v) { v.SetCell(address, call.sub); });
          !error.empty()) {
        SessionNotSaved(error);
      }
      CellWritten(address);
      break;
    default: break;
  }
  return r;
}

void ServiceCore::PutValue(int n, const std::string& text) {
  // As with the cells, ValueWritten follows even when SessionNotSaved was told first.
  if (std::string error = UpdateValues([&](SessionValues& v) { v.Put(n, text); }); !error.empty()) {
    SessionNotSaved(error);
  }
  ValueWritten(n);
}

// --- files and locks -------------------------------------------------------------

ServiceCore::Result ServiceCore::FileCall(const Request& call) {
  Result r;
  switch (call.code) {
    case kLocateFile:
      // Locating takes two calls: one leaves the name, then sub 255 with n 128 asks about it. The
      // second call judges the kept name, not its own text.
      if (call.sub == 255 && call.n == 128) {
        r.number = IsPlainFileName(locateName_) ? 0 : kErrBadFileName;
      } else {
        locateName_ = call.text;
      }
      break;
    case kResolvePath: return ResolvePath(call.n, call.text);
    case kSharedRecordCount:
      // A negative n only asks. After n = 12, a call with n = -1 and the same sub gives 12; a sub
      // never set gives 0.
      if (call.n >= 0) sharedCounts_[call.sub] = call.n;
      r.number = sharedCounts_[call.sub];
      break;
    case kLockFile:
      // The record-file layer takes the POSIX lock itself; here the count.
      r.text = std::to_string(sharedCounts_[call.sub]);
      break;
    default: break;  // record locks: the record-file layer's
  }
  return r;
}

// An n other than 1 or 2 gives number 0 and no text.
ServiceCore::Result ServiceCore::ResolvePath(int n, const std::string& text) {
  Result r;
  const DriveMap& drives = Drives();
  if (n == 1) {
    // PathOf is empty both for a drive that is not mapped and for a name it refuses. Looking up
    // the drive part alone tells the two apart, so NameRefused hears only of the second.
    if (std::optional<fs::path> path = drives.PathOf(text)) {
      r.text = path->string();
      r.number = 1;
    } else if (drives.Directory(text.substr(0, text.find('^')))) {
      // (A drive no folder stands for has no file to refuse.)
      NameRefused(text.substr(text.find('^') + 1));
    }
  } else if (n == 2) {
    // "old^new": the old file must exist and the new name be a plain one.
    const std::size_t caret = text.find('^');
    if (caret == std::string::npos) return r;
    std::string from = text.substr(0, caret);
    std::string to = text.substr(caret + 1);
    std::string drive;
    // The drive is taken off the old name and put before a caret for PathOf: "A:OLD" becomes
    // "A:^OLD". Without a drive it is "^OLD", which means the data drive.
    if (from.size() >= 2 && from[1] == ':') {
      drive = from.substr(0, 2);
      from = from.substr(2);
    }
    if (to.size() >= 2 && to[1] == ':') to = to.substr(2);
    std::optional<fs::path> old = drives.PathOf(drive + "^" + from);
    // With an error code, exists does not throw; a path that cannot be examined counts as missing.
    std::error_code ec;
    r.number = (old && IsPlainFileName(to) && fs::exists(*old, ec)) ? 1 : 0;
  }
  return r;
}

// --- report headings and pacing -------------------------------------------------

ServiceCore::Result ServiceCore::HeadingCall(const Request& call) {
  Result r;
  switch (call.code) {
    case kSetReportHeading:
      if (call.n == 0) headings_.title = call.text;
      if (call.n >= 1 && call.n <= 4)
        headings_.lines[static_cast<std::size_t>(call.n - 1)] = call.text;
      break;
    case kSetReportWidth: headings_.width = (call.n >= 20 && call.n <= 250) ? call.n : 80; break;
    case kSetReportDateLine:
      headings_.dateLine = call.text;
      r.number = call.n;
      break;
    case kPrintTitleLine: {
      // Centred over the report width, after the margin.
      const int width = headings_.width > 0 ? headings_.width : 80;
      const int free = width - static_cast<int>(call.text.size());
      // A 20-character text on a width of 80 leaves 60 free and starts 30 blanks after the margin.
      // A text wider than the report starts at the margin itself.
      const auto indent = static_cast<std::size_t>(ReportMargin() + (free > 0 ? free / 2 : 0));
      PrinterWrite(std::string(indent, ' ') + call.text + "\r\n");
      r.number = LinesOnPage();
      break;
    }
    default: break;
  }
  return r;
}

ServiceCore::Result ServiceCore::Pace(const Request& call) {
  (void)call;
  return {LinesOnPage(), 0, {}};
}

int ServiceCore::ReportMargin() {
  // The clamp also keeps the indent of a title line from going negative before it becomes an
  // unsigned size.
  return std::max(0, std::min(Values().Value(kValReportMargin).number, 60));
}

ReportHeadings ServiceCore::HeadingsOfReport() {
  const SessionValues& v = Values();
  // Filled in on a copy, so the announced headings stay as the program set them.
  ReportHeadings h = headings_;
  h.company = v.Value(kValCompanyName).text;
  h.margin = ReportMargin();
  h.runDate = TodaysDate();
  h.client = v.Value(kValClientCode).text;
  h.period = v.Value(kValPeriodSettings).text.substr(0, 4);
  return h;
}

// "3" gives 3, "0" and "35" give 1, "" and "N" give 0.
int ServiceCore::LeadingDigitAnswer(std::string_view text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return 0;
  return (text.size() > 1 || text[0] == '0') ? 1 : text[0] - '0';
}

}  // namespace kp
