#include "bench/bench_service.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/basic_forms.h"
#include "core/paths.h"

namespace kp::bench {

namespace {
constexpr std::size_t kBufferSize = 4 << 20;

std::string Describe(std::uint8_t code, std::uint8_t sub, int n, std::string_view text) {
  std::string s = "call " + std::to_string(code) + " sub " + std::to_string(sub) + " n " + std::to_string(n);
  if (!text.empty()) s += " text \"" + std::string(text.substr(0, 120)) + "\"";
  return s;
}
}  // namespace

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

BenchService::BenchService(std::filesystem::path dataDir, const std::filesystem::path& reportPath)
    : dataDir_(std::move(dataDir)) {
  if (!reportPath.empty()) {
    fd_ = ::open(reportPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) throw std::runtime_error("cannot create " + reportPath.string() + ": " + std::strerror(errno));
  }
  buffer_.reserve(kBufferSize);
  SetValue(kValClientCode, "BM");
  SetValue(kValCompanyName, "Benchmark Client");
  SetValue(kValMenuProgram, "MENU");
  SetValue(kValRunFlag, "B", kRunFlagValue);
  SetValue(kValReportMargin, "0");
  SetValue(kValMultiUser, "", 0);
  SetCell(kCellNormalFg, 7);
  SetCell(kCellNormalBg, 1);
  SetCell(kCellHighlightFg, 15);
}

void BenchService::FixClient(std::string_view code) {
  SetCell(kCellFixedClientFlag, 1);
  SetCell(kCellFixedClient1, code.size() > 0 ? static_cast<unsigned char>(code[0]) : ' ');
  SetCell(kCellFixedClient2, code.size() > 1 ? static_cast<unsigned char>(code[1]) : ' ');
  SetValue(kValClientCode, std::string(code));
}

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

void BenchService::SetValue(int n, std::string text, int number) { values_[n] = {std::move(text), number}; }
void BenchService::SetValue(int n, std::string text) {
  const int number = static_cast<int>(Val(text));
  SetValue(n, std::move(text), number);
}

void BenchService::Flush() {
  std::size_t done = 0;
  while (fd_ >= 0 && done < buffer_.size()) {
    ssize_t w = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) throw std::runtime_error(std::string("report write failed: ") + std::strerror(errno));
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
  printedBytes += text.size();
  if (fd_ < 0) return;
  if (buffer_.size() + text.size() > kBufferSize) Flush();
  buffer_.append(text);
}

std::string BenchService::Resolve(std::string_view driveCaretName, bool& ok) {
  ok = false;
  const std::size_t caret = driveCaretName.find('^');
  std::string_view name = caret == std::string_view::npos ? driveCaretName : driveCaretName.substr(caret + 1);
  auto path = ResolveInDirectory(dataDir_, name);
  if (!path) return {};
  ok = true;
  return path->string();
}

void BenchService::Call(ServiceBlock& block, std::string& text) {
  ++calls;
  const std::uint8_t code = block.Code();
  const std::uint8_t sub = block.Sub();
  const int n = block.N();
  const bool hasText = block.HasText();
  block.word[5] = 0;
  int result = 0;

  if (IsInputCall(code, sub, n, hasText ? std::string_view(text) : std::string_view())) {
    if (code == kReadMenuChoice) menuTimes.push_back(Now());
    if (code == kShowRunError && (replies_.empty() || replies_.front().code != code)) {
      throw ScriptMismatch("run-time error " + std::to_string(n) + (hasText && !text.empty() ? " on " + text : ""));
    }
    if (replies_.empty() || replies_.front().code != code) {
      throw ScriptMismatch("unexpected prompt: " + Describe(code, sub, n, hasText ? text : "") +
                           (replies_.empty() ? " (script ended)"
                                             : " (expected call " + std::to_string(replies_.front().code) + ")"));
    }
    Expected r = std::move(replies_.front());
    replies_.pop_front();
    text = std::move(r.text);
    lastEntry_ = text;
    block.word[5] = static_cast<std::uint16_t>(r.escape);
    result = r.number;
    if (result == 0 && r.escape == 0) {
      switch (code) {
        case kReadLine:
        case kReadField:
          result = static_cast<int>(text.size());
          break;
        case kSubMenuBox:
        case kChooseOutput:
          result = static_cast<int>(Val(text));
          break;
        default:
          break;
      }
    }
  } else {
    const std::string in = hasText ? std::move(text) : std::string();
    text.clear();
    switch (code) {
      case kPageControl:
      case kLinePrinted:
        ++pageCalls;
        break;
      case kGetSharedValue:
        if (n == kValDrives) {
          text = sub == 1 ? "A:" : "B:";
        } else {
          const Value& v = values_[n];
          text = v.text;
          result = v.number;
        }
        break;
      case kPutSharedValue:
        SetValue(n, in);
        break;
      case kPeekSharedByte: {
        auto it = cells_.find(n & 0xFFFF);
        result = it == cells_.end() ? 0 : it->second;
        break;
      }
      case kPokeSharedByte:
        cells_[n & 0xFFFF] = sub;
        break;
      case kReadKeyField:
        text = lastEntry_;
        break;
      case kResolvePath: {
        bool ok = false;
        if (n == 1) {
          text = Resolve(in, ok);
          result = ok ? 1 : 0;
        } else if (n == 2) {
          const std::size_t caret = in.find('^');
          std::string path = caret == std::string::npos ? "" : Resolve(in.substr(0, caret), ok);
          result = ok && std::filesystem::exists(path) ? 1 : 0;
        }
        break;
      }
      case kSharedRecordCount:
        if (n >= 0) {
          sharedCounts_[sub] = n;
          result = n;
        } else {
          result = sharedCounts_[sub];
        }
        break;
      case kReportOnScreen:
        result = 0;  // a file report: the progress display is drawn
        break;
      case kMessageBox:
        if (sub == 5) result = 1;
        if (sub == 9) text = in;
        break;
      case kSetReportDateLine:
        result = n;
        break;
      case kEndPrinting:
      case kRestoreAfterReport:
        Flush();
        break;
      default:
        break;
    }
  }
  block.SetN(result);
  block.word[2] = static_cast<std::uint16_t>(text.size());
}

}  // namespace kp::bench
