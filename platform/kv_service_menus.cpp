// The menus and dialogs of the KV service: the program menu and its
// function keys, the sub-menu box, the client and date dialog, the client
// list and the free-memory notice.
#include <fstream>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include "core/basic_forms.h"
#include "core/paths.h"
#include "platform/clients.h"
#include "platform/kv_service.h"

namespace kp::platform {

namespace fs = std::filesystem;

namespace {

// Shown by F1 as a notice: "|" ends a line and "||" also leaves an empty one. The keys named here
// must agree with the cases in MenuFunctionKey.
constexpr const char* kMenuHelp =
    "Keys in the menu||"
    "  1-9, arrows, ENTER   choose an option|"
    "  F2                   change the statement date|"
    "  F9                   free memory|"
    "  F10                  return to the program menu|"
    "  Esc                  show the menu again|"
    "  Ctrl+C               stop the program at once||"
    "While a report prints, F3 or Esc stops it.";

// The key must include its colon, as in "MemAvailable:". An entry of 2048 kB gives 2097152 bytes.
// The result is -1 when the file cannot be read or the key is not reached, and FreeMemory then
// uses another source.
long MemInfoBytes(const char* key) {
  std::ifstream in("/proc/meminfo");
  std::string name;
  long kb = 0;
  std::string unit;
  while (in >> name >> kb >> unit) {
    if (name == key) return kb * 1024;
  }
  return -1;
}

// Size and resident set of this process, in bytes.
std::pair<long, long> ProcessSize() {
  std::ifstream in("/proc/self/statm");
  long size = 0, resident = 0;
  in >> size >> resident;
  // statm counts in pages, so both figures are multiplied by the page size: 1000 pages of 4096
  // bytes are 4096000 bytes. If the file cannot be read, both stay 0.
  const long page = ::sysconf(_SC_PAGESIZE);
  return {size * page, resident * page};
}

// Whole kilobytes, rounded down for sizes from zero up: 1535 bytes show as 1 KB.
std::string Kb(long bytes) { return std::to_string(bytes / 1024) + " KB"; }

}  // namespace

KvService::Result KvService::MenuCall(const Request& call) {
  Result r;
  switch (call.code) {
    case kDefineMenuLine: ui().DefineMenuLine(call.n, call.text); break;
    case kShowMenu:
      ui().OfferEntry({});  // an account picked in a list is for its own prompt only
      // Ends a report the program left open before BeforeScreen runs, so that the notice it queues
      // is shown ahead of the menu and not after it.
      AbandonReport();
      BeforeScreen();
      ui().ShowMenu();
      break;
    case kReadMenuChoice: return MenuChoice();
    case kMenuSpecialKey: ui().SignalInvalid(); break;
    case kReportFreeMemory: ShowFreeMemory(call.text); break;
    case kSubMenuBox: return SubMenuBox(call.n, call.text);
    case kClientDateDialog: return ClientDateDialog(call.text);
    case kReadClientCode: return ReadClient(call.n);
    default: break;
  }
  return r;
}

KvService::Result KvService::MenuChoice() {
  Result r;
  BeforeScreen();
  MenuAnswer a = ui().ReadMenuChoice();
  if (a.escape) {
    r.escape = kEscapePressed;
    return r;
  }
  // A key of class 6 with a single character is translated by MenuFunctionKey; other answers go
  // back to the program with their text and class as they are.
  if (a.keyClass == 6 && a.text.size() == 1) return MenuFunctionKey(a);
  r.text = a.text;
  r.number = a.keyClass;
  // An option was chosen: its screens start on a clear work area rather
  // than over the menu box.
  if (a.keyClass == 0 && !a.text.empty() &&
      a.text.find_first_not_of("0123456789") == std::string::npos) {
    ui().ClearWork();
  }
  return r;
}

KvService::Result KvService::MenuFunctionKey(const MenuAnswer& a) {
  Result r;
  const std::size_t key = kFunctionKeyChars.find(a.text[0]);
  // The position in kFunctionKeyChars plus one is the key's number, so the third character means
  // F3. A character not in the list gives 0 and falls to the default case.
  const int function = key == std::string_view::npos ? 0 : static_cast<int>(key) + 1;
  const SessionValues& v = store_.Values();
  switch (function) {
    case 1:
      ui().Notice(kMenuHelp);
      r.number = 3;
      break;
    case 2: return ChangeDateAtMenu();
    case 9: r.number = 7; break;
    case 10:
      // In a program other than the menu program, F10 returns 4 with the menu program's name as
      // text. In the menu program itself there is nowhere to return to, so the key is passed on as
      // 6, like an unassigned one.
      if (v.Value(kValProgramName).text != v.Value(kValMenuProgram).text) {
        r.number = 4;
        r.text = v.Value(kValMenuProgram).text;
      } else {
        r.number = 6;
        r.text = a.text;
      }
      break;
    default:
      r.number = 6;
      r.text = a.text;
      break;
  }
  return r;
}

// F2 at the menu: the date alone; the program keeps its client until option 1.
KvService::Result KvService::ChangeDateAtMenu() {
  Result r;
  const std::string prompt = "Statement date is " + store_.Values().Value(kValStatementDate).text +
                             "|New date (MM/DD/YY) :";
  // Asks until the date is accepted or the user gives up. An entry NormaliseDate turns into an
  // empty string is signalled as invalid and asked again; Esc or an empty entry leaves the stored
  // date alone. Each way out returns number 1, and Ctrl+C adds its character as text.
  for (;;) {
    EntryAnswer d = ui().MessageReply(prompt, 0, true, 8);
    if (d.ctrlC) {
      r.text = std::string(1, kCtrlC);
      break;
    }
    if (d.escape || d.text.empty()) break;
    const std::string date = Ui::NormaliseDate(d.text);
    if (!date.empty()) {
      PutValue(kValStatementDate, date);
      break;
    }
    ui().SignalInvalid();
  }
  r.number = 1;  // the program reads the dates again
  return r;
}

// One call code serves three steps, told apart by n: 0 sets the title, 1 to 15 set an item, and 66
// shows the box and reads the choice. Other numbers do nothing. Only 66 runs BeforeScreen, so
// waiting notices appear before the box is shown.
KvService::Result KvService::SubMenuBox(int n, const std::string& text) {
  Result r;
  if (n == 0) {
    ui().SubMenuTitle(text);
  } else if (n >= 1 && n <= 15) {
    ui().SubMenuItem(n, text);
  } else if (n == 66) {
    BeforeScreen();
    MenuAnswer a = ui().ShowSubMenu();
    r.text = a.text;
    r.escape = a.escape ? kEscapePressed : 0;
    r.number = static_cast<int>(Val(a.text));
  }
  return r;
}

KvService::Result KvService::ClientDateDialog(const std::string& text) {
  BeforeScreen();
  const ClientDateFacts facts = ClientFacts();
  // The program's text and the explanation from ClientFacts share the message: either one stands
  // alone, and when both exist a "|" puts the explanation on a new line.
  EntryAnswer a = ui().ClientDateDialog(facts.explanation.empty() ? text
                                        : text.empty()            ? facts.explanation
                                                                  : text + "|" + facts.explanation,
                                        store_.Values().Value(kValStatementDate).text,
                                        facts.clientLine, facts.suggestedDate);
  Result r = Entry(a);
  // Replaces the text length that Entry put in number: 1 means something was entered, 0 means Esc,
  // Ctrl+C or an empty answer.
  r.number = (!a.escape && !a.ctrlC && !a.text.empty()) ? 1 : 0;
  return r;
}

KvService::Result KvService::ReadClient(int width) {
  BeforeScreen();
  std::vector<std::pair<std::string, std::string>> list;
  // Without a data directory the list stays empty, but the code is still asked for.
  if (std::optional<fs::path> dir = Drives().Directory("")) {
    // The current client comes first: ENTER takes it again.
    const std::string current = store_.Values().Value(kValClientCode).text;
    const std::string period = store_.Values().Value(kValPeriodSettings).text.substr(0, 4);
    for (const ClientChart& c : CurrentClientFirst(ListClients(*dir, period), current)) {
      list.emplace_back(c.code, c.code == current ? c.company + "  (current)" : c.company);
    }
  }
  // A width of zero or less falls back to 2 characters.
  return Entry(ui().ChooseClient(list, width > 0 ? width : 2));
}

KvService::ClientDateFacts KvService::ClientFacts() {
  ClientDateFacts facts;
  const SessionValues& v = store_.Values();
  const std::string code = v.Value(kValClientCode).text;
  const std::string date = v.Value(kValStatementDate).text;
  const std::string period = v.Value(kValPeriodSettings).text.substr(0, 4);
  std::optional<fs::path> dir = Drives().Directory("");
  // Without a client code or a data directory no chart can be looked for, so only the client's
  // line is filled. The empty explanation and date tell the dialog there is nothing to explain or
  // suggest.
  if (code.empty() || !dir) {
    facts.clientLine = code.empty() ? "(none)" : code;
    return facts;
  }
  // The chart's name joins the code and the first four characters of the period settings: client
  // AB with period 0394 is looked up as CAB0394.GL1. An empty file does not count as a chart.
  std::optional<fs::path> chart = ResolveInDirectory(*dir, "C" + code + period + ".GL1");
  std::error_code ec;
  if (chart && fs::is_regular_file(*chart, ec) && fs::file_size(*chart, ec) > 0) {
    const std::optional<std::string> company = ChartCompanyName(*chart);
    facts.clientLine = code + "  " + company.value_or("");
    return facts;
  }
  // No chart for the date: say why, and offer the period nearest to it.
  const std::vector<std::string> periods = ChartPeriods(*dir, code);
  if (periods.empty()) {
    facts.clientLine = code + "  (unknown client)";
    facts.explanation = "There is no client " + code +
                        " on the data drive: no chart of accounts of it was found. "
                        "Choose another client.";
    return facts;
  }
  facts.clientLine = code + "  (no chart for " + date + ")";
  std::string list;
  for (const std::string& p : periods) {
    // Keeps the explanation short. Periods such as 03/94 take five characters and a space between
    // them, so seven make 41 characters, and an eighth is replaced by " ...".
    if (list.size() > 40) {
      list += " ...";
      break;
    }
    if (!list.empty()) list += ' ';
    list.append(p, 0, 2).append("/").append(p, 2, 2);
  }
  // Chosen from all periods found, so it may be one that the shortened list leaves out. The date
  // is only suggested here; nothing is stored.
  const std::string nearest = NearestPeriod(periods, period);
  facts.suggestedDate = PeriodEndDate(nearest);
  facts.explanation = "Client " + code + " has no chart of accounts for " + period.substr(0, 2) +
                      "/" + period.substr(2, 2) + ". It has charts for " + list +
                      ". The nearest is " + nearest.substr(0, 2) + "/" + nearest.substr(2, 2) +
                      ": change the date to " + facts.suggestedDate + ", or choose another client.";
  return facts;
}

// The frame's figures (n, sub) are cut to 16 bits; the true ones are shown.
void KvService::ShowFreeMemory(const std::string& text) {
  const struct mallinfo2 heap = mallinfo2();
  const auto [size, resident] = ProcessSize();
  // A leading "$" in the program's text selects the heading; the text itself is not shown.
  std::string body = text.rfind('$', 0) == 0 ? "Free memory (after compaction)||" : "Free memory||";
  body += "  Free for this program:  " + Kb(FreeMemory()) + "|";
  if (heap.arena > 0) {
    body += "  Heap in use:            " + Kb(static_cast<long>(heap.uordblks)) + "|";
    body += "  Heap free (reusable):   " + Kb(static_cast<long>(heap.fordblks)) + "|";
  }
  body += "  Process size:           " + Kb(size) + "|";
  body += "  Process resident:       " + Kb(resident);
  // Called after the figures are taken, so finishing a held report here does not change what the
  // notice says.
  BeforeScreen();
  ui().Notice(body);
}

long KvService::FreeMemory() {
  long available = MemInfoBytes("MemAvailable:");
  if (available < 0) available = ::sysconf(_SC_AVPHYS_PAGES) * ::sysconf(_SC_PAGESIZE);
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // Under an address-space limit the process can grow only by what its present size leaves, and
    // the smaller figure counts. With a limit of 1000 MB, a size of 300 MB and 4000 MB available,
    // the result is 700 MB. A process already over the limit gets 0, not a negative number.
    const long room = static_cast<long>(limit.rlim_cur) - ProcessSize().first;
    available = std::min(available, std::max(room, 0L));
  }
  return available;
}

}  // namespace kp::platform
