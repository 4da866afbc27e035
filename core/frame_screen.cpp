// The frame's screen side: replies and their checks, the cursor and texts on
// the screen, entry fields, sub-menus and message windows.
#include "core/basic_forms.h"
#include "core/frame.h"
#include "core/text.h"

namespace kp {
namespace {

// The command keys: the F-keys' characters, backspace, Esc, carriage return.
constexpr std::string_view kKeySet = "@*=\\_|{}[]\b\x1b\r";

}  // namespace

// --- replies ----------------------------------------------------------------

bool Program::IsCommandKey(std::string_view entry) {
  return entry.size() == 1 && kKeySet.find(entry[0]) != std::string_view::npos;
}

bool Program::RefuseCommandKey() {
  if (!IsCommandKey(reply_)) return false;
  SignalInvalid();
  return true;
}

// reply_ and replyNumber_ are set before the checks, so both already hold the new entry when
// EscapeChecks throws.
const std::string& Program::TakeReply() {
  const int result = kv_.number();
  reply_ = kv_.text();
  replyNumber_ = ReplyNumber(reply_, result);
  EscapeChecks();
  return reply_;
}

void Program::EscapeChecks() {
  if (kv_.escape() == kEscapePressed) {
    // Cleared before the throw, otherwise the next check would find the same press and throw
    // again.
    kv_.ClearEscape();
    throw BackToMenu{};
  }
  if (reply_.size() == 1 && reply_[0] == kCtrlC) throw EmergencyStop{};
}

// Unlike EscapeChecks, this tests the text in kv_ rather than reply_, and lets Ctrl-C win over a
// pending Esc.
void Program::CallChecks() {
  if (kv_.text().size() == 1 && kv_.text()[0] == kCtrlC) {
    kv_.ClearEscape();
    throw EmergencyStop{};
  }
  if (kv_.escape() == kEscapePressed) {
    kv_.ClearEscape();
    throw BackToMenu{};
  }
}

// --- screen -----------------------------------------------------------------

void Program::PlaceCursor() {
  const int screenColumn = column_ + windowColumn_ + 1;
  const int screenRow = row_ + windowRow_ + 1;
  kv_.SetCursor(column_, row_);
  // Positions count from 0 in the window and from 1 on the screen: without an offset, column_ 79
  // is placed as 80, while 80 becomes 81 and clears the screen instead.
  if (screenColumn < 81 && screenRow < 25 && screenColumn >= 1 && screenRow >= 1) {
    service_.Locate(screenRow, screenColumn);
  } else {
    kv_.ClearScreen();
  }
}

void Program::Print(std::string_view text) { service_.Print(text); }

int Program::CentreText(std::string_view text) {
  // Ten characters give (80 - 10) / 2 - 5 = 30 and an end column of 40; from 71 characters on the
  // result is negative and becomes 0. centringExtra_ shifts one text only, as it is reset below.
  int column = (80 - static_cast<int>(text.size())) / 2 + centringExtra_ - 5;
  if (column < 0) column = 0;
  column_ = column;
  endColumn_ = column + static_cast<int>(text.size());
  centringExtra_ = 0;
  return column;
}

void Program::PrintCentred(std::string_view text) {
  CentreText(text);
  PlaceCursor();
  Print(text);
}

void Program::PrintCentredHeading(int row, std::string_view text) {
  row_ = row;
  column_ = 0;
  PlaceCursor();
  kv_.HeadingTextMode();
  PrintCentred(text);
}

void Program::PrintCentredBody(int row, std::string_view text) {
  row_ = row;
  column_ = 0;
  PlaceCursor();
  kv_.BodyTextMode();
  PrintCentred(text);
}

void Program::NormalColours() { service_.Color(normalFg_, normalBg_); }
void Program::HighlightColours() { service_.Color(highlightFg_, highlightBg_); }

// --- entry ------------------------------------------------------------------

std::string Program::ReadLine() {
  kv_.ReadLine();
  return TakeReply();
}

std::string Program::ReadField(int column, int row, int width) {
  column_ = column;
  row_ = row;
  PlaceCursor();
  kv_.ReadField(width);
  TakeReply();
  if (column_ > 0) {
    PlaceCursor();
    // Shown unless it occurs within the key set (as INSTR finds it).
    if (!reply_.empty() && kKeySet.find(reply_) == std::string_view::npos) Print(" " + reply_);
  }
  column_ = 0;
  row_ = 0;
  return reply_;
}

// The first reply is overwritten by the second, but its checks still run, so Esc or Ctrl-C there
// throws before the key field is read.
std::string Program::ReadOneKey() {
  kv_.ReadLine();
  TakeReply();
  kv_.ReadKeyField();
  TakeReply();
  return reply_;
}

void Program::SignalInvalid() {
  kv_.SignalInvalidEntry();
  EscapeChecks();
}

double Program::SubMenu(std::string_view title, const std::vector<std::string>& items) {
  kv_.SubMenuBox(0, title);
  // Box 0 holds the title, so items start at box 1; those past the fifteenth are dropped.
  for (std::size_t i = 0; i < items.size() && i < 15; ++i)
    kv_.SubMenuBox(static_cast<int>(i + 1), items[i]);
  return SubMenuAgain();
}

double Program::SubMenuAgain() {
  kv_.SubMenuBoxShow();
  TakeReply();
  return replyNumber_;
}

void Program::OpenWindow(std::string_view title, int n) { kv_.MessageBox(1, n, title); }

void Program::CloseWindow() {
  kv_.MessageBox(1, 0, "");
  NormalColours();
}

std::string Program::MessageReply(std::string_view text) {
  kv_.MessageBox(3, 0, text);
  return TakeReply();
}

std::string Program::MessageLines(std::string_view text) {
  kv_.MessageBox(4, 0, text);
  return TakeReply();
}

int Program::MessageRow(int row) {
  row_ = kv_.MessageBox(2, row, "");
  return row_;
}

// Takes the number straight from the call, without TakeReply, so reply_ stays unchanged and no Esc
// or Ctrl-C check runs here.
int Program::MessageDigit(std::string_view text) {
  const int number = kv_.MessageBox(7, 0, text);
  NormalColours();
  return number;
}

int Program::MessageArea(int topLeft, int bottomRight, std::string_view title) {
  // The cursor call carries the two corners to the message box; the real position is put back
  // afterwards.
  kv_.SetCursor(topLeft, bottomRight);
  messagePosition_ = kv_.MessageBox(5, 0, title);
  kv_.SetCursor(column_, row_);
  return messagePosition_;
}

void Program::AreaNewLine() { kv_.MessageBox(6, 0, ""); }

bool Program::MessageAt(std::string_view text) {
  int result = kv_.MessageBox(9, messagePosition_, text);
  // Above 100 the result packs a row and column counted from 0: 512 places the cursor at row 6,
  // column 13, and nothing is printed.
  if (result > 100) {
    service_.Locate(result / 100 + 1, result % 100 + 1);
    return true;
  }
  // A negative result resets the position that MessageArea set, but the text is still printed.
  if (result < 0) messagePosition_ = 0;
  Print(kv_.text());
  return false;
}

}  // namespace kp
