/*
 * Plays the user, the screen and the printer for one measured run. Replies are queued with Expect
 * and ExpectEscape before the program starts; each input call then takes the front one, and a call
 * of another code throws ScriptMismatch. Printer text gathers in a buffer that is written out when
 * full, when a report ends, and on destruction.
 */
#include "bench/bench_service.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/basic_forms.h"

namespace kp::bench {

namespace {
constexpr std::size_t kBufferSize = 4 << 20;

// Text is cut to 120 characters to keep the message short.
std::string Describe(std::uint8_t code, std::uint8_t sub, int n, std::string_view text) {
  std::string s =
      "call " + std::to_string(code) + " sub " + std::to_string(sub) + " n " + std::to_string(n);
  if (!text.empty()) s += " text \"" + std::string(text.substr(0, 120)) + "\"";
  return s;
}
}  // namespace

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

BenchService::BenchService(std::filesystem::path dataDir, const std::filesystem::path& reportPath,
                           bool append) {
  drives_.drives['A'] = dataDir;
  // The copy for A: has to come first, because this moves dataDir away.
  drives_.drives['B'] = std::move(dataDir);
  if (!reportPath.empty()) {
    // O_CLOEXEC keeps the descriptor out of any program this process executes.
    fd_ = ::open(reportPath.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC) | O_CLOEXEC,
                 0644);
    if (fd_ < 0)
      throw std::runtime_error("cannot create " + reportPath.string() + ": " +
                               std::strerror(errno));
  }
  buffer_.reserve(kBufferSize);
  values_ = DefaultValues();
  SetValue(kValClientCode, "BM");
  SetValue(kValCompanyName, "Benchmark Client");
  SetValue(kValRunFlag, "B", kRunFlagValue);
}

// A missing character becomes a space: "B" fills the cells with 'B' and ' '. The cast keeps bytes
// above 127 positive.
void BenchService::FixClient(std::string_view code) {
  SetCell(kCellFixedClientFlag, 1);
  SetCell(kCellFixedClient1, code.size() > 0 ? static_cast<unsigned char>(code[0]) : ' ');
  SetCell(kCellFixedClient2, code.size() > 1 ? static_cast<unsigned char>(code[1]) : ' ');
  SetValue(kValClientCode, std::string(code));
}

// An exception leaving a destructor would end the process, so a write error is dropped here; call
// Flush or Sync first to learn of it.
BenchService::~BenchService() {
  try {
    Flush();
  } catch (...) {
  }
  if (fd_ >= 0) ::close(fd_);
}

BenchService& BenchService::Expect(std::uint8_t code, std::string text, int number) {
  replies_.push_back({code, std::move(text), number, 0});
  return *this;
}

BenchService& BenchService::ExpectEscape(std::uint8_t code) {
  replies_.push_back({code, "", 0, kEscapePressed});
  return *this;
}

void BenchService::SetValue(int n, std::string text, int number) {
  values_.Set(n, std::move(text), number);
}
void BenchService::SetValue(int n, std::string text) { values_.SetText(n, std::move(text)); }

void BenchService::Flush() {
  std::size_t done = 0;
  while (fd_ >= 0 && done < buffer_.size()) {
    // write may take only part of the data, so the loop goes on from what was done, and an
    // interrupted call is repeated.
    ssize_t w = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0)
      throw std::runtime_error(std::string("report write failed: ") + std::strerror(errno));
    done += static_cast<std::size_t>(w);
  }
  buffer_.clear();
}

void BenchService::Sync() {
  Flush();
  if (fd_ >= 0 && ::fsync(fd_) != 0) {
    throw std::runtime_error(std::string("report sync failed: ") + std::strerror(errno));
  }
}

void BenchService::PrinterWrite(std::string_view text) {
  // Counted before the check, so the figure is right without a report file too.
  printedBytes += text.size();
  if (fd_ < 0) return;
  // Keeps the buffer within its reserved size, except for a single text larger than that, which is
  // appended whole.
  if (buffer_.size() + text.size() > kBufferSize) Flush();
  buffer_.append(text);
}

void BenchService::Call(ServiceBlock& block, std::string& text) {
  ++calls;
  ServiceCore::Call(block, text);
}

BenchService::Result BenchService::Terminal(const Request& call) {
  if (IsInputCall(call.code, call.sub, call.n, call.text)) return NextExpected(call);
  Result r;
  switch (call.code) {
    case kReportOnScreen:
      r.number = 0;  // a file report: the progress display is drawn
      break;
    case kMessageBox:
      // Subcode 5 is answered with 1 and subcode 9 with its own text; the rest get the empty
      // result.
      if (call.sub == 5) r.number = 1;
      if (call.sub == 9) r.text = call.text;
      break;
    case kEndPrinting:
    case kRestoreAfterReport: Flush(); break;
    default: break;
  }
  return r;
}

BenchService::Result BenchService::NextExpected(const Request& call) {
  // Noted before the reply is matched, so even a menu call that ends in a mismatch leaves its
  // time.
  if (call.code == kReadMenuChoice) menuTimes.push_back(Now());
  // An unexpected run-time error is reported as itself, which says more than a prompt mismatch.
  if (call.code == kShowRunError && (replies_.empty() || replies_.front().code != call.code)) {
    throw ScriptMismatch("run-time error " + std::to_string(call.n) +
                         (!call.text.empty() ? " on " + call.text : ""));
  }
  if (replies_.empty() || replies_.front().code != call.code) {
    throw ScriptMismatch("unexpected prompt: " + Describe(call.code, call.sub, call.n, call.text) +
                         (replies_.empty()
                              ? " (script ended)"
                              : " (expected call " + std::to_string(replies_.front().code) + ")"));
  }
  Expected e = std::move(replies_.front());
  replies_.pop_front();
  Result r{e.number, e.escape, std::move(e.text)};
  // Derives the number the caller did not give: "1225" for a line or field gives its length 4,
  // while "3" for a submenu gives the value 3.
  if (r.number == 0 && r.escape == 0) {
    switch (call.code) {
      case kReadLine:
      case kReadField: r.number = static_cast<int>(r.text.size()); break;
      case kSubMenuBox:
      case kChooseOutput: r.number = static_cast<int>(Val(r.text)); break;
      default: break;
    }
  }
  return r;
}

BenchService::Result BenchService::Pace(const Request& call) {
  ++pageCalls;
  return ServiceCore::Pace(call);
}

}  // namespace kp::bench
