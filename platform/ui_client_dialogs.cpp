// Choosing the client and its statement date.
#include "platform/ui.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/text.h"
#include "platform/ui_text.h"

namespace kp::platform {

using ui_text::Fit;
using ui_text::Len;
using ui_text::StartsWithNoCase;

namespace {

using ClientList = std::vector<std::pair<std::string, std::string>>;

// The client list while a code is typed or a client picked from it.
struct ClientPick {
  ClientPick(const ClientList& list, int codeWidth, int rows)
      : clients(list), width(codeWidth), visible(rows) {}

  // A reference, so the list must outlive the pick; ChooseClient's parameter does.
  const ClientList& clients;
  int width, visible;  // of the typed code; the rows the list shows
  int selected = 0;
  std::string typed;

  // Gives 0 for an empty list too, so the moves in Press never make selected negative.
  int Last() const { return std::max(0, static_cast<int>(clients.size()) - 1); }
  // A key that types or moves; false when it is refused.
  bool Press(const Key& key);
  // What ENTER takes: the typed code, else the highlighted client's.
  std::string Chosen() const {
    // A typed code wins even when no listed client has it. With nothing typed and no clients, the
    // result is empty.
    if (!typed.empty()) return typed;
    return clients.empty() ? std::string()
                           : text::Upper(clients[static_cast<std::size_t>(selected)].first);
  }
};

// Typing also moves the highlight to the first client whose code starts with the typed text. With
// clients AB and CD, 'c' makes typed "C" and selected 1; a code that matches none leaves the
// highlight where it was.
bool ClientPick::Press(const Key& key) {
  switch (key.kind) {
    case Key::kChar:
      // A client code holds letters and digits: the key-set characters
      // of the function keys never become part of one.
      if (Len(typed) >= width || std::isalnum(key.value) == 0 || key.value >= 0x80) return false;
      typed.push_back(text::Upper(static_cast<char>(key.value)));
      for (std::size_t i = 0; i < clients.size(); ++i) {
        if (StartsWithNoCase(clients[i].first, typed)) {
          selected = static_cast<int>(i);
          break;
        }
      }
      return true;
    // The highlight does not move back; once the last character is gone, ENTER takes the
    // highlighted client again.
    case Key::kBackspace:
      if (typed.empty()) return false;
      typed.pop_back();
      return true;
    case Key::kUp: selected = std::max(0, selected - 1); break;
    case Key::kDown: selected = std::min(Last(), selected + 1); break;
    case Key::kPageUp: selected = std::max(0, selected - visible); break;
    case Key::kPageDown: selected = std::min(Last(), selected + visible); break;
    case Key::kHome: selected = 0; break;
    case Key::kEnd: selected = Last(); break;
    default: return false;
  }
  typed.clear();  // a move starts the typed code afresh
  return true;
}

}  // namespace

// Runs its own key loop over a ClientPick: each pass scrolls, redraws the list and the field, then
// reads one key. The ways out leave the loop by break, not return, so that the screen is put back
// below.
EntryAnswer Ui::ChooseClient(const ClientList& clients, int width) {
  // At least two rows even for a shorter list, because the message for an empty one takes two
  // lines; more than twelve clients scroll.
  ClientPick pick(clients, width <= 0 ? 2 : width,
                  std::clamp(static_cast<int>(clients.size()), 2, 12));
  int widest = 0, codeWidth = 4;
  for (const auto& [code, company] : clients) {
    widest = std::max(widest, Len(code) + Len(company) + 4);
    codeWidth = std::max(codeWidth, Len(code) + 2);
  }
  const Rect box = CentredBox(pick.visible + 7, std::clamp(widest + 8, 46, 76));
  // Must come before DrawBox, since it saves the cells the box is about to overwrite.
  const Covered covered = Cover(box);
  DrawBox(box, true, "Select a Client", true);
  const int listTop = box.top + 2, inner = box.right - box.left - 5;
  const std::string prompt = "Client code:";
  const int promptRow = box.bottom - 1, fieldCol = box.left + 3 + Len(prompt) + 1;
  DrawSeparator(box, promptRow - 1);
  PutText(promptRow, box.left + 3, prompt, colours_.normal);
  const std::string keys = std::string(glyph::kUpDown) + " ENTER";
  PutText(promptRow, box.right - 2 - Len(keys), keys, colours_.normal);
  if (clients.empty()) {
    PutText(listTop, box.left + 3, "No client charts were found", colours_.normal, inner);
    PutText(listTop + 1, box.left + 3, "on the data drive.", colours_.normal, inner);
  }
  int first = 0;
  EntryAnswer answer;
  for (;;) {
    // Scrolls just enough to keep the highlight in view. With 12 rows and first 0, moving to
    // client 12 raises the lower bound to 1, so clients 1 to 12 show; moving above first pulls it
    // down to selected.
    first = std::clamp(first, std::max(0, pick.selected - pick.visible + 1), pick.selected);
    // Skipped for an empty list, which would otherwise overwrite the message drawn above.
    for (int r = 0; r < pick.visible && !clients.empty(); ++r) {
      const auto i = static_cast<std::size_t>(first + r);
      // A single client still has two rows, so the index can pass the end of the list; that row is
      // drawn blank.
      const std::string line =
          i < clients.size() ? " " + Fit(clients[i].first, codeWidth) + clients[i].second : "";
      PutText(listTop + r, box.left + 3, Fit(line, inner),
              first + r == pick.selected ? colours_.Selected() : colours_.normal);
    }
    PutText(promptRow, fieldCol, Fit(pick.typed, pick.width), colours_.Field());
    // In a full field the cursor stays on the last cell: with width 2 and two characters typed,
    // the offset is 1, not 2.
    console_.SetCursor(promptRow, fieldCol + std::min(Len(pick.typed), pick.width - 1), true);
    const Key key = NextKey();
    if (key.kind == Key::kEnter) {
      answer.text = pick.Chosen();
      break;
    }
    if (key.kind == Key::kEsc || key.kind == Key::kCtrlC) {
      answer = *EndingAnswer(key);
      break;
    }
    // No function key is a command here, and none is a client code.
    if (key.kind == Key::kFunction) {
      StatusMessage("F-keys choose no client: type a code or pick one with " +
                    std::string(glyph::kUpDown) + " and ENTER.");
    }
    // The function key test comes first, so such a key beeps without reaching Press.
    if (key.kind == Key::kFunction || !pick.Press(key)) console_.Beep();
  }
  console_.SetCursor(promptRow, fieldCol, false);
  Uncover(covered);
  return answer;
}

// Splits the text at its separators, checks the three parts and prints them with two digits each:
// "3/5/2024" becomes "03/05/24". The century is lost, so "1/1/1999" gives "01/01/99".
std::string Ui::NormaliseDate(std::string_view typed) {
  typed = text::Trim(typed);
  std::vector<std::string> parts(1);
  for (char c : typed) {
    if (c >= '0' && c <= '9') {
      parts.back().push_back(c);
    } else if (c == '/' || c == '-' || c == '.') {
      parts.emplace_back();
    } else {
      return {};
    }
  }
  // Only exactly six digits can be split without separators: "030524" gives 03, 05 and 24, while
  // "3524" remains one part and is refused.
  if (parts.size() == 1 && parts[0].size() == 6) {
    parts = {parts[0].substr(0, 2), parts[0].substr(2, 2), parts[0].substr(4, 2)};
  }
  if (parts.size() != 3) return {};
  for (const auto& p : parts) {
    // Two separators in a row or one at the end leave an empty part, as in "3//24", which
    // std::stoi would throw on.
    if (p.empty()) return {};
  }
  // These length checks also keep the numbers small enough for std::stoi.
  if (parts[0].size() > 2 || parts[1].size() > 2) return {};
  if (parts[2].size() == 4) parts[2] = parts[2].substr(2);
  if (parts[2].size() != 2) return {};
  const int month = std::stoi(parts[0]), day = std::stoi(parts[1]), year = std::stoi(parts[2]);
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes kDays, so the order of the tests matters. February
  // allows 29 here, and the next test refuses it outside leap years.
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return {};
  // Works on the two-digit year: 02/29/24 passes, 02/29/23 does not, and year 00 counts as a leap
  // year.
  if (month == 2 && day == 29 && year % 4 != 0) return {};
  char out[40];
  std::snprintf(out, sizeof out, "%02d/%02d/%02d", month, day, year);
  return out;
}

EntryAnswer Ui::ClientDateDialog(std::string_view text, std::string_view currentDate,
                                 std::string_view clientLine, std::string_view suggestedDate) {
  const std::vector<std::string> lines = text.empty() ? std::vector<std::string>{} : Wrap(text, 60);
  // The text's lines plus a blank row after them: two lines add 3, and the box is asked for with
  // 16 rows.
  const int extra = lines.empty() ? 0 : static_cast<int>(lines.size()) + 1;
  const Rect box = CentredBox(extra + 13, 66);
  const Covered covered = Cover(box);
  DrawBox(box, true, "Client and Statement Date", true);
  const int inner = box.right - box.left - 5;
  int row = box.top + 2;
  for (const auto& l : lines) PutText(row++, box.left + 3, l, colours_.highlight, inner);
  if (!lines.empty()) ++row;
  // The caller's client line goes first, then the status line's client with its company, then
  // "(none)".
  const std::string client = !clientLine.empty() ? std::string(clientLine)
                             : client_.empty()   ? std::string("(none)")
                                                 : client_ + "  " + company_;
  PutText(row++, box.left + 3, "Client:          " + client, colours_.normal, inner);
  PutText(row++, box.left + 3, "Statement date:  " + std::string(currentDate), colours_.normal,
          inner);
  const std::vector<Choice> items = {{"Change the statement date", true},
                                     {"Choose another client", true}};
  const int choicesTop = row + 1;
  DrawSeparator(box, box.bottom - 2);
  EntryAnswer answer;
  // PickOption numbers the items from 1, so 0 is free to mean Esc, and kCtrlCChoice lies far above
  // the item numbers.
  switch (PickOption(items, 0, box, choicesTop, 0)) {
    case 0: answer.escape = true; break;
    case kCtrlCChoice: answer = *EndingAnswer({Key::kCtrlC, 3}); break;
    case 1:
      // Two choices and a blank row put the field three rows below choicesTop. A suggested date
      // only fills the field; currentDate is still passed on as the example shown in a refusal.
      answer = AskStatementDate(box, choicesTop + 3,
                                suggestedDate.empty() ? currentDate : suggestedDate, currentDate);
      break;
    default: break;  // another client: an empty answer
  }
  Uncover(covered);
  return answer;
}

EntryAnswer Ui::AskStatementDate(Rect box, int row, std::string_view initial,
                                 std::string_view currentDate) {
  const std::string label = "New statement date (MM/DD/YY):";
  PutText(row, box.left + 3, label, colours_.normal);
  std::string typed(initial);
  for (;;) {
    // Eight characters hold MM/DD/YY; a four-digit year fits only with a short month and day, as
    // in "3/5/2024".
    EntryAnswer a = ReadField(row, box.left + 4 + Len(label), 8, typed);
    // Tested before the date is parsed, otherwise leaving the field would count as an invalid date
    // and the question would come back.
    if (a.escape || a.ctrlC) return a;
    const std::string date = NormaliseDate(a.text);
    if (!date.empty()) return {date};
    const std::string refusal =
        "Not a valid date: type it as MM/DD/YY, e.g. " + std::string(currentDate);
    PutText(row + 1, box.left + 3, Fit(refusal, box.right - box.left - 5), colours_.Alert());
    SignalInvalid();
    // The refused text becomes the field's initial text, so a small slip can be corrected instead
    // of typed anew.
    typed = a.text;
  }
}

}  // namespace kp::platform
