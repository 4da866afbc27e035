/*
 * Answers the service's screens in place of a user. Most questions go through Entry, which takes
 * the next answer from the JobRun and checks that it fits; the menu and the single-key read call
 * Take themselves, while the output device and the client come from the job's settings. An answer
 * that does not fit goes to Refuse, which fails the job. From then on questions get Esc, and
 * Ctrl+C once twenty have gone by.
 */
#include "platform/job_ui.h"

#include "core/service.h"
#include "core/text.h"
#include "platform/cp437.h"

namespace kp::platform {

namespace {

// After a failure a program gets Esc; one that keeps asking this often
// gets Ctrl+C, so a job never waits.
constexpr int kEscapesBeforeCtrlC = 20;

std::string FunctionKeyChar(const std::string& key) {
  // At most two digits can follow the F, which keeps std::stoi in range. "F10" gives 10 and so the
  // character at index 9; "F0" and "Up" give an empty text, which callers take as no such key.
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F' ||
      key.find_first_not_of("0123456789", 1) != std::string::npos) {
    return {};
  }
  const int n = std::stoi(key.substr(1));
  if (n < 1 || n > static_cast<int>(kFunctionKeyChars.size())) return {};
  return std::string(1, kFunctionKeyChars[static_cast<std::size_t>(n - 1)]);
}

// Bars become blanks and the ends are trimmed, so a screen text can be quoted inside a message.
std::string Flat(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c == '|') c = ' ';
  }
  return std::string(text::Trim(s));
}

}  // namespace

Key JobConsole::ReadKey(int timeoutMs) {
  // Polls while a report prints find no key.
  if (timeoutMs >= 0) return Key{};
  // Fail keeps the first error, so repeated waits do not replace the one that ended the job.
  job_.Fail("the program waits for a key the job cannot give (screen row: \"" +
            std::string(text::Trim(RowText(cursorRow))) + "\")");
  // Waits 1 to 20 give Esc, the 21st and later ones Ctrl+C. This count is separate from the one
  // JobRun keeps for questions.
  return ++waits_ > kEscapesBeforeCtrlC ? Key{Key::kCtrlC, 0} : Key{Key::kEsc, 0};
}

std::string JobUi::PromptAt(int row, int col) const {
  std::string text;
  for (int c = 0; c < col && c < Console::kCols; ++c) {
    // The cast is there because this method is const and console() is not; the cells are only
    // read.
    text += static_cast<char>(const_cast<JobUi*>(this)->console().At(row, c).ch);
  }
  text = std::string(text::Trim(text));
  // Rows count from 0 in the code and from 1 in the message.
  return text.empty() ? "the entry on row " + std::to_string(row + 1) : "\"" + text + "\"";
}

void JobUi::Refuse(std::string_view why) {
  // Quotes the last answer taken, so it belongs after the Take it is about and before the next
  // one.
  job_.Fail("the answer " + ShowAnswer(job_.lastAnswer()) + " to " + job_.lastQuestion() + " " +
            std::string(why));
}

EntryAnswer JobUi::Leave() {
  EntryAnswer a;
  // Asking for the count also raises it, so call Leave once for each question. The menu and
  // ShowRunError raise the same count.
  if (job_.QuestionsAfterFailure() > kEscapesBeforeCtrlC) {
    a.text = std::string(1, kCtrlC);
    a.ctrlC = true;
  } else {
    a.escape = true;
  }
  return a;
}

EntryAnswer JobUi::Entry(std::string_view question, std::size_t maxLength, bool oneKey) {
  const JobAnswer* answer = job_.Take(question);
  if (answer == nullptr) return Leave();
  EntryAnswer a;
  if (answer->key == "Esc") {
    a.escape = true;
  } else if (!answer->key.empty()) {
    a.text = FunctionKeyChar(answer->key);
    // Keys such as "<Up>" or "<Tab>" have no function-key character and end the job here.
    if (a.text.empty()) {
      Refuse("is no key an entry takes");
      return Leave();
    }
  } else if ((maxLength > 0 && answer->text.size() > maxLength) ||
             (oneKey && answer->text.size() > 1)) {
    // A long text is refused, not cut: "12345" for a field of 4 fails the job. A maxLength of 0
    // sets no limit.
    Refuse(oneKey ? "is longer than the one key asked for"
                  : "is longer than the field's " + std::to_string(maxLength) + " characters");
    return Leave();
  } else {
    a.text = answer->text;
  }
  return a;
}

MenuAnswer JobUi::ReadMenuChoice() {
  MenuAnswer m;
  if (!job_.AnswersLeft()) {
    // The job is done (or failed): the program leaves as by F10, with no
    // program to start after it.
    m.keyClass = 4;
    // failed() is tested first, so a job that simply ran out of answers is not counted and leaves
    // without Ctrl+C.
    if (job_.failed() && job_.QuestionsAfterFailure() > kEscapesBeforeCtrlC)
      m.text = std::string(1, kCtrlC);
    return m;
  }
  // The status line starts with the program's name.
  std::string program;
  for (int c = 0; c < Console::kCols; ++c) {
    const char ch = static_cast<char>(console().At(kStatusRow, c).ch);
    // Blanks before the name are skipped; the first one after it ends the scan.
    if (ch == ' ' && !program.empty()) break;
    if (ch != ' ') program += ch;
  }
  const JobAnswer* answer = job_.Take(program.empty() ? "the menu" : "the menu of " + program);
  // The pointer needs no null test: Take returns null only in the two cases AnswersLeft has just
  // ruled out.
  if (answer->key == "Esc") {
    m.escape = true;
  } else if (!answer->key.empty()) {
    m.text = FunctionKeyChar(answer->key);
    m.keyClass = 6;
    if (m.text.empty()) Refuse("is no key the menu takes");
  } else {
    m.text = answer->text;
  }
  return m;
}

MenuAnswer JobUi::ShowSubMenu() {
  const std::string title = Flat(subMenuTitle());
  EntryAnswer e = Entry(title.empty() ? "a sub-menu" : "the sub-menu \"" + title + "\"");
  MenuAnswer m;
  m.escape = e.escape;
  m.text = e.ctrlC ? std::string(1, kCtrlC) : e.text;
  // Entry hands a function key over as its character, so the class is recovered from the text.
  if (m.text.size() == 1 && kFunctionKeyChars.find(m.text[0]) != std::string_view::npos)
    m.keyClass = 6;
  return m;
}

EntryAnswer JobUi::MessageReply(std::string_view text, int seconds, bool typed, int width) {
  if (seconds > 0 && !typed) {
    // Shown for a while, then gone by itself: nothing to answer.
    job_.Trace("message: " + Flat(text));
    return {};
  }
  // Only a typed reply is held to the width; 0 lets the others have any length.
  return Entry("the message \"" + Flat(text) + "\"", typed ? static_cast<std::size_t>(width) : 0);
}

EntryAnswer JobUi::MessageLines(std::string_view text, bool wait) {
  if (!wait) return Ui::MessageLines(text, false);
  return Entry("the message \"" + Flat(text) + "\"");
}

EntryAnswer JobUi::ReadField(int row, int col, int width, std::string_view initial) {
  EntryAnswer a = Entry(PromptAt(row, col), width > 0 ? static_cast<std::size_t>(width) : 0);
  // ENTER takes the text the field starts with, as on the screen.
  if (!a.escape && !a.ctrlC && a.text.empty() && !job_.failed() && job_.lastAnswer().key.empty()) {
    a.text = std::string(initial);
  }
  return a;
}

Key JobUi::ReadOneKey() {
  const JobAnswer* answer = job_.Take("a key (" + PromptAt(CursorRow(), CursorCol()) + ")");
  if (answer == nullptr) {
    const EntryAnswer leave = Leave();
    return leave.ctrlC ? Key{Key::kCtrlC, 0} : Key{Key::kEsc, 0};
  }
  const std::string& k = answer->key;
  if (k.empty()) {
    if (answer->text.empty()) return Key{Key::kEnter, 0};
    // The cast keeps CP437 codes above 127 from turning negative where char is signed.
    if (answer->text.size() == 1) return Key::Char(static_cast<unsigned char>(answer->text[0]));
    Refuse("is more than one key");
    return Key{Key::kEsc, 0};
  }
  if (k == "Esc") return Key{Key::kEsc, 0};
  if (k == "PgUp") return Key{Key::kPageUp, 0};
  if (k == "PgDn") return Key{Key::kPageDown, 0};
  if (k == "Up") return Key{Key::kUp, 0};
  if (k == "Down") return Key{Key::kDown, 0};
  if (k == "Home") return Key{Key::kHome, 0};
  if (k == "End") return Key{Key::kEnd, 0};
  if (k == "Tab") return Key{Key::kTab, 0};
  if (const std::string f = FunctionKeyChar(k); !f.empty()) {
    // Turns the character back into its number: "F2" is found at index 1, and adding 1 gives 2.
    return Key::Function(static_cast<int>(kFunctionKeyChars.find(f[0])) + 1);
  }
  Refuse("is no key");
  return Key{Key::kEsc, 0};
}

EntryAnswer JobUi::ReadKeyAnswer() { return Entry(PromptAt(CursorRow(), CursorCol()), 0, true); }

EntryAnswer JobUi::AskValidate(std::string_view prompt) {
  EntryAnswer a = Entry("\"" + std::string(text::Trim(prompt)) + "\"");
  return a;
}

void JobUi::SignalInvalid() {
  // After a failure the program was given Leave's reply, not the job's last answer, so there is
  // nothing to refuse.
  if (job_.failed()) return;
  Refuse("was refused");
}

int JobUi::ShowRunError(int number, std::string_view meaning, std::string_view fileName) {
  // Fails the job before counting, so even the first run-time error ends it, whatever answers are
  // left.
  job_.Fail("run-time error " + std::to_string(number) + ": " + std::string(meaning) +
            (fileName.empty() ? "" : " (file " + std::string(fileName) + ")"));
  return job_.QuestionsAfterFailure() > kEscapesBeforeCtrlC ? kCtrlCChoice : 3;
}

int JobUi::ChooseOutput(bool printerAvailable, std::string_view printerNote) {
  if (job_.failed()) return Leave().ctrlC ? kCtrlCChoice : 0;
  const int device = job_.settings().device;
  // Only device 3 depends on the printer; other codes are returned as the job gives them.
  if (device == 3 && !printerAvailable) {
    job_.Fail(printerNote.empty() ? "the printer cannot be used" : std::string(printerNote));
    return 0;
  }
  job_.Trace("output: device " + std::to_string(device));
  return device;
}

void JobUi::ViewReport(std::string_view title, const std::vector<std::string>& lines) {
  job_.Trace("shown on the screen: " + std::string(title) + " (" + std::to_string(lines.size()) +
             " lines)");
}

void JobUi::Notice(std::string_view text) {
  const std::string flat = Flat(text);
  job_.Trace("notice: " + flat);
  // A report that did not reach its device fails the job.
  if (flat.rfind("The report could not be printed", 0) == 0 ||
      flat.rfind("The report cannot be written", 0) == 0) {
    job_.Fail(flat);
  }
}

EntryAnswer JobUi::ChooseClient(const std::vector<std::pair<std::string, std::string>>& clients,
                                int width) {
  (void)width;
  if (job_.failed()) return Leave();
  EntryAnswer a;
  a.text = job_.settings().client;
  bool listed = false;
  for (const auto& c : clients) listed = listed || c.first == a.text;
  // A client that is not listed is still returned; the trace merely notes it.
  job_.Trace("client: " + a.text + (listed ? "" : " (not in the list)"));
  return a;
}

EntryAnswer JobUi::ClientDateDialog(std::string_view text, std::string_view currentDate,
                                    std::string_view client, std::string_view suggestedDate) {
  (void)suggestedDate;
  std::string why = Flat(text);
  // No answer is taken for this dialog: reaching it fails the job, naming the job's own client
  // when the caller gives none.
  job_.Fail("no chart of accounts to work on for client " +
            (client.empty() ? job_.settings().client : std::string(text::Trim(client))) +
            " dated " + std::string(currentDate) + (why.empty() ? "" : ": " + why));
  return Leave();
}

}  // namespace kp::platform
