// Entry and screen of the KV service: the entry fields, one key at a time
// (with the account pick of a lookup window), the work area, the message
// boxes and areas.
#include "platform/kv_service.h"

namespace kp::platform {

// Codes that only draw or set a text mode answer with an empty Result, and so does an unknown
// code. Codes that wait for the operator run BeforeScreen first, then wrap what was typed with
// Entry, or with KeyReply for a single key.
KvService::Result KvService::ScreenCall(const Request& call) {
  Result r;
  switch (call.code) {
    case kReadLine:
      BeforeScreen();
      // Only n of exactly 1 asks for a key answer; any other n reads a field at the cursor's
      // present place.
      return Entry(call.n == 1 ? ui().ReadKeyAnswer()
                               : ui().ReadField(ui().CursorRow(), ui().CursorCol(), 0));
    case kReadField:
      BeforeScreen();
      // A negative n becomes 0, so ReadField gets no negative third argument.
      return Entry(ui().ReadField(call.row, call.column, call.n > 0 ? call.n : 0));
    case kEscapeMode: return EscapeKey();  // n 1: one key
    case kNewLine: ui().NewLine(); break;
    case kClearScreen: ui().ClearWork(); break;
    case kShowScreenTitle:
      BeforeScreen();
      ui().Title(call.text);
      break;
    case kBodyTextMode: ui().BodyText(); break;
    case kHeadingTextMode: ui().HeadingText(); break;
    case kMessageBox: return Message(call);
    case kAskValidate: BeforeScreen(); return Entry(ui().AskValidate(call.text));
    case kSignalInvalidEntry: ui().SignalInvalid(); break;
    default: break;
  }
  return r;
}

// The reply is for the key that ends the loop, so the caller does not see the arrows that moved
// the pick.
KvService::Result KvService::EscapeKey() {
  BeforeScreen();
  if (ui().WindowOpen() && !ui().PickRows().empty()) {
    ui().StatusMessage("\x18\x19 pick an account, ENTER takes it; PgUp PgDn list more; Esc closes");
  }
  Key k = ui().ReadOneKey();
  // A window that lists accounts: Up and Down pick one; past the listed ones
  // they page as before. ENTER offers the picked number to the next entry.
  while ((k.kind == Key::kUp || k.kind == Key::kDown) && ui().WindowOpen() &&
         ui().MovePick(k.kind == Key::kDown ? 1 : -1)) {
    // When MovePick refuses, the loop ends with the arrow still in k, and KeyReply reports it as a
    // plain Up or Down.
    k = ui().ReadOneKey();
  }
  if (k.kind == Key::kEnter) {
    // The pick must be read here, before ResetPick below drops it.
    if (std::string picked = ui().PickedAccount(); !picked.empty())
      ui().OfferEntry(std::move(picked));
  }
  if (k.kind != Key::kUp && k.kind != Key::kDown) ui().ResetPick();
  return KeyReply(k);
}

KvService::Result KvService::KeyReply(const Key& k) {
  Result r;
  switch (k.kind) {
    case Key::kFunction:
      // F2 has value 2 and so takes the character at index 1, with number 0; F1 alone also gets a
      // number. A value outside 1 to 10 leaves the Result empty.
      if (k.value >= 1 && k.value <= 10) {
        r.text = std::string(1, kFunctionKeyChars[static_cast<std::size_t>(k.value - 1)]);
        r.number = k.value == 1 ? kKeyF1 : 0;
      }
      break;
    case Key::kPageUp: r.number = kKeyPageUp; break;
    case Key::kPageDown: r.number = kKeyPageDown; break;
    case Key::kEsc: r.number = kKeyEsc; break;
    case Key::kEnter: r.number = kKeyEnter; break;
    case Key::kDown: r.number = kKeyDown; break;
    case Key::kRight: r.number = kKeyRight; break;
    case Key::kEnd: r.number = kKeyEnd; break;
    case Key::kTab: r.number = kKeyTab; break;
    case Key::kUp: r.number = kKeyUp; break;
    case Key::kLeft: r.number = kKeyLeft; break;
    case Key::kHome: r.number = kKeyHome; break;
    case Key::kCtrlC:
      r.text = std::string(1, kCtrlC);
      r.number = kCtrlC;
      break;
    case Key::kBackspace:
      r.text = std::string(1, '\b');
      r.number = 8;
      break;
    case Key::kChar:
      // A character is answered both ways: value 65 gives text "A" and number 65.
      r.text = std::string(1, static_cast<char>(k.value));
      r.number = k.value;
      break;
    default: break;
  }
  return r;
}

KvService::Result KvService::Message(const Request& call) {
  Result r;
  const int n = call.n;
  const std::string& text = call.text;
  // A pick belongs to the window it was made in, so opening or closing a window, or a sub 2 call,
  // drops it.
  if (call.sub == 1 || call.sub == 2) ui().ResetPick();
  switch (call.sub) {
    case 1:
      if (n != 0) {
        // n of 1, like a negative n, opens the window with 0; 2 and up are passed on as they are.
        ui().OpenWindow(text, n > 1 ? n : 0);
      } else if (ui().WindowOpen()) {
        ui().CloseWindow();
      }
      break;
    case 2: r.number = ui().WindowRow(n); break;
    case 3: return TimedOrTypedMessage(n, text);
    case 4:
      if (IsInputCall(kMessageBox, 4, n, text)) {
        BeforeScreen();
        return Entry(ui().MessageLines(text, true));
      }
      ui().MessageLines(text, false);
      break;
    case 5: r.number = ui().MessageArea(call.column, call.row, text); break;
    case 6: ui().AreaNewLine(); break;
    case 9: r.number = ui().MessagePosition(n, text); break;
    case 7:
      r.number = LeadingDigitAnswer(text);
      ui().BodyText();
      break;
    default: break;
  }
  return r;
}

// "{13}" asks for a typed answer; "{N}" shows the text for N seconds.
KvService::Result KvService::TimedOrTypedMessage(int n, const std::string& text) {
  int seconds = 0;
  bool typed = false;
  std::string body = text;
  if (body.size() > 2 && body[0] == '{') {
    std::size_t close = body.find('}');
    // The closing brace may stand at 2 to 4, which means one to three digits, so stoi cannot
    // overflow. "{5}Saved" gives 5 seconds and the body "Saved"; "{}" and "{1234}" stay part of
    // the text.
    if (close != std::string::npos && close > 1 && close < 5) {
      const std::string digits = body.substr(1, close - 1);
      if (digits.find_first_not_of("0123456789") == std::string::npos) {
        const int number = std::stoi(digits);
        typed = number == 13;
        if (!typed) seconds = number;
        body = body.substr(close + 1);
      }
    }
  }
  BeforeScreen();
  // An n outside 1 to 69 is replaced by 20.
  return Entry(ui().MessageReply(body, seconds, typed, n > 0 && n < 70 ? n : 20));
}

}  // namespace kp::platform
