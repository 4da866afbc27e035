/*
 * Turns the options of kv setup into stored drive folders, session values and a paper choice, then
 * prints the resulting status. Setup first collects the options as raw strings, then SetDrives
 * resolves the folders and CheckValues tests the rest. Only after both does it write to the
 * session store, so a bad value stops the command before stored settings change. Options that were
 * not given stay empty or -1 all the way to StoreValues, which leaves those settings alone. The
 * checks count on Fail and Error not returning, since the lines after them use the value as good.
 */
#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "core/service.h"
#include "core/text.h"
#include "platform/kv_command.h"
#include "platform/report_paper.h"

namespace kp::platform::kv_command {

namespace fs = std::filesystem;

namespace {

// The whole text must be a number: "12x" leaves end on the x and fails. Empty text needs its own
// test because strtol reads it as 0 without an error. errno is cleared first since strtol sets it
// on overflow but does not reset it on success.
int Number(const std::string& text, int lo, int hi, const std::string& what) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || errno != 0 || *end != '\0' || v < lo || v > hi) {
    Fail(what + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
         ": \"" + text + "\"");
  }
  return static_cast<int>(v);
}

bool Digits(const std::string& s, std::size_t at, std::size_t count) {
  // The length test comes first, so the loop cannot read past the end of a short string.
  if (s.size() < at + count) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

void CheckDate(const std::string& date) {
  // The shape is tested before the numbers, so each stoi below gets exactly two digits and cannot
  // throw.
  if (date.size() != 8 || date[2] != '/' || date[5] != '/' || !Digits(date, 0, 2) ||
      !Digits(date, 3, 2) || !Digits(date, 6, 2)) {
    Fail("the date must have the form MM/DD/YY: \"" + date + "\"");
  }
  int month = std::stoi(date.substr(0, 2));
  int day = std::stoi(date.substr(3, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) Fail("no such date: \"" + date + "\"");
}

// "0325" is month 03 of year 25; only the month has a range to check.
void CheckPeriod(const std::string& period) {
  if (period.size() != 4 || !Digits(period, 0, 4))
    Fail("the period must be four digits MMYY: \"" + period + "\"");
  int month = std::stoi(period.substr(0, 2));
  if (month < 1 || month > 12) Fail("the period's month must be 01 to 12: \"" + period + "\"");
}

// Returns the code in upper case, so "a1" and "A1" name the same client.
std::string ClientCode(const std::string& code) {
  std::string c = kp::text::Upper(code);
  if (c.empty() || c.size() > 2) Fail("a client code has 1 or 2 characters: \"" + code + "\"");
  for (char ch : c) {
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) {
      Fail("a client code holds letters and digits only: \"" + code + "\"");
    }
  }
  return c;
}

// Gives the folder as an absolute path. Only the data folder is asked for with create set; program
// and extra drives must already exist. The calls take an error_code, so a failure ends in a
// message that names the option and not in an exception.
fs::path Directory(const std::string& dir, bool create, const std::string& what) {
  if (dir.empty()) Fail(what + " needs a directory");
  if (dir.find('\n') != std::string::npos)
    Fail(what + ": a directory name cannot hold a line break");
  std::error_code ec;
  fs::path p = fs::absolute(dir, ec);
  if (ec) Fail(what + ": " + ec.message());
  if (!fs::is_directory(p, ec)) {
    if (!create) Error(what + ": " + p.string() + " is not a directory");
    fs::create_directories(p, ec);
    if (ec) Error(what + ": cannot create " + p.string() + ": " + ec.message());
    std::cout << "Created " << p.string() << "\n";
  }
  return fs::weakly_canonical(p, ec);
}

// The program drive of a first setup: the folder kv itself was started
// from when the programs lie beside it (a build folder), else the program
// folder of the installed layout, found from kv's place.
fs::path OwnDirectory() {
  std::error_code ec;
  // The link /proc/self/exe names the running binary itself, whatever the current folder or the
  // way kv was called.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) Error("cannot tell where kv is installed; give --programs DIR");
  fs::path own = self.parent_path();
#ifdef KP_PROGRAMS_FROM_BIN
  fs::path installed = (own / KP_PROGRAMS_FROM_BIN).lexically_normal();
  // The installed folder wins only if menu is missing beside kv and present there. In every other
  // case kv's own folder is returned, even when neither holds menu.
  if (!fs::exists(own / "menu") && fs::exists(installed / "menu")) return installed;
#endif
  return own;
}

// The data folder of a first setup: $KP_DATA_DIR, else
// $XDG_DATA_HOME/kestrovan/data, else ~/.local/share/kestrovan/data.
fs::path DefaultDataDirectory() {
  if (const char* dir = std::getenv("KP_DATA_DIR"); dir != nullptr && *dir != '\0') return dir;
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask, and the choice falls
  // to HOME.
  if (const char* share = std::getenv("XDG_DATA_HOME"); share != nullptr && *share == '/') {
    return fs::path(share) / "kestrovan" / "data";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0')
    Error("no home directory to put the data folder in; give --data DIR");
  return fs::path(home) / ".local" / "share" / "kestrovan" / "data";
}

// The options of kv setup, as given.
struct SetupOptions {
  // An empty optional means the option was not given, which differs from one given with a value
  // such as "off".
  std::optional<std::string> home, data, programs, margin, colours, multi, fixedClient, client,
      company, date, period, paper;
  std::vector<std::pair<char, std::string>> extraDrives;
};

// A repeated option replaces its earlier value, except --drive, which adds to a list.
SetupOptions ReadSetupOptions(Args& args) {
  SetupOptions o;
  while (args.More()) {
    const std::string option = args.Next();
    if (option == "--home") o.home = args.Value(option);
    else if (option == "--data") o.data = args.Value(option);
    else if (option == "--programs") o.programs = args.Value(option);
    else if (option == "--drive") {
      std::string drive = args.Value(option);
      // "d=/srv/x" becomes the letter D and the folder "/srv/x". Three characters are the least
      // that leave one for the folder after the equals sign.
      if (drive.size() < 3 || drive[1] != '=') Fail("--drive takes X=DIR: \"" + drive + "\"");
      char letter = kp::text::Upper(drive.substr(0, 1))[0];
      if (letter < 'A' || letter > 'J') Fail("drive letters run from A to J: \"" + drive + "\"");
      o.extraDrives.emplace_back(letter, drive.substr(2));
    } else if (option == "--margin") o.margin = args.Value(option);
    else if (option == "--colours" || option == "--colors") o.colours = args.Value(option);
    else if (option == "--multi-user") o.multi = args.Value(option);
    else if (option == "--fixed-client") o.fixedClient = args.Value(option);
    else if (option == "--client") o.client = args.Value(option);
    else if (option == "--company") o.company = args.Value(option);
    else if (option == "--date") o.date = args.Value(option);
    else if (option == "--period") o.period = args.Value(option);
    else if (option == "--paper") o.paper = args.Value(option);
    else Fail("unknown option \"" + option + "\"");
  }
  return o;
}

// The drive folders the options name (created where that is asked); a first
// setup needs no options: the default data folder, kv's own folder.
void SetDrives(DriveMap& drives, const SetupOptions& o) {
  if (o.data) drives.drives['A'] = Directory(*o.data, true, "--data");
  if (o.programs) drives.drives['B'] = Directory(*o.programs, false, "--programs");
  // A default is used only for a drive the map still lacks, so a later setup without options keeps
  // the stored folders.
  if (!drives.drives.count(drives.dataDrive)) {
    drives.drives[drives.dataDrive] =
        Directory(DefaultDataDirectory().string(), true, "the data folder");
  }
  if (!drives.drives.count(drives.programDrive)) {
    drives.drives[drives.programDrive] =
        Directory(OwnDirectory().string(), false, "the program folder");
  }
  // Extra drives come last, so --drive A=DIR overrides --data for the same letter, and of two with
  // the same letter the later one stays.
  for (const auto& [letter, dir] : o.extraDrives) {
    drives.drives[letter] = Directory(dir, false, std::string("--drive ") + letter);
  }
}

// The options' values checked and read; -1 for what is not given.
struct SetupValues {
  // -1 can stand for "not given" because margins, colours and the on/off switch all start at 0.
  int margin = -1, multi = -1;
  int colour[3] = {-1, -1, -1};
  // Empty both for "off" and for an option not given; StoreValues looks at the option itself to
  // tell them apart.
  std::optional<std::string> fixedCode;
  std::optional<kp::platform::Paper> paper;
};

// The options are not const because the client code is written back in upper case.
SetupValues CheckValues(SetupOptions& o) {
  SetupValues s;
  if (o.margin) s.margin = Number(*o.margin, 0, 60, "--margin");
  if (o.colours) {
    std::string rest = *o.colours;
    for (int i = 0; i < 3; ++i) {
      std::size_t comma = rest.find(',');
      // The first two rounds must find a comma and the third must not. "7,0,15" passes, "7,0"
      // fails in the second round and "7,0,15,1" in the third.
      if ((i < 2) == (comma == std::string::npos)) Fail("--colours takes three numbers FG,BG,HI");
      s.colour[i] = Number(rest.substr(0, comma), 0, 15, "a colour");
      rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    if (s.colour[0] == s.colour[1])
      Fail("--colours: the foreground must differ from the background");
  }
  if (o.multi) {
    if (*o.multi != "on" && *o.multi != "off") Fail("--multi-user takes on or off");
    s.multi = *o.multi == "on" ? 1 : 0;
  }
  if (o.fixedClient && *o.fixedClient != "off") s.fixedCode = ClientCode(*o.fixedClient);
  if (o.client) o.client = ClientCode(*o.client);
  if (o.company && o.company->size() > 60) Fail("--company: at most 60 characters");
  if (o.date) CheckDate(*o.date);
  if (o.period) CheckPeriod(*o.period);
  if (o.paper) {
    s.paper = kp::platform::ParsePaper(*o.paper);
    if (!s.paper) Fail("--paper takes letter or a4: \"" + *o.paper + "\"");
  }
  return s;
}

void StoreValues(SessionValues& v, bool fresh, SetupOptions& o, const SetupValues& s) {
  // The defaults replace the whole set, so they must come before any option is stored.
  if (fresh) v = kp::platform::DefaultValues();
  v.Set(kp::kValRunFlag, "66", kp::kRunFlagValue);
  if (s.margin >= 0) v.SetText(kp::kValReportMargin, std::to_string(s.margin));
  // The three colours are read together or not at all, so testing the first is enough.
  if (s.colour[0] >= 0) {
    v.SetCell(kp::kCellNormalFg, s.colour[0]);
    v.SetCell(kp::kCellNormalBg, s.colour[1]);
    v.SetCell(kp::kCellHighlightFg, s.colour[2]);
  }
  if (s.multi == 1) v.Set(kp::kValMultiUser, "N", 28);
  if (s.multi == 0) v.Set(kp::kValMultiUser, "", 0);
  if (o.fixedClient) {
    v.SetCell(kp::kCellFixedClientFlag, s.fixedCode ? 1 : 0);
    // The added blank fills the second cell of a one-character code: "A" is stored as 'A' and ' '.
    // For "AB" the blank is a third character that is not used. "off" stores two blanks.
    const std::string code = s.fixedCode ? *s.fixedCode + " " : "  ";
    v.SetCell(kp::kCellFixedClient1, static_cast<unsigned char>(code[0]));
    v.SetCell(kp::kCellFixedClient2, static_cast<unsigned char>(code[1]));
    if (s.fixedCode) v.Set(kp::kValClientCode, *s.fixedCode, 0);
  }
  // Comes after the fixed client, so --client decides the current client when both are given.
  if (o.client) v.Set(kp::kValClientCode, *o.client, 0);
  if (o.company) v.Set(kp::kValCompanyName, *o.company, 0);
  if (o.date) {
    v.SetText(kp::kValStatementDate, *o.date);
    // A date without a period sets the period too: 03/31/25 gives "03" and "25", so "0325". An
    // explicit --period wins.
    if (!o.period) o.period = o.date->substr(0, 2) + o.date->substr(6, 2);
  }
  if (o.period) {
    std::string settings = v.Value(kp::kValPeriodSettings).text;
    if (settings.size() < 4) settings.resize(4, ' ');
    // Only the first four characters are the period; whatever follows them in the settings is
    // kept.
    settings.replace(0, 4, *o.period);
    v.SetText(kp::kValPeriodSettings, settings);
  }
}

}  // namespace

int Setup(Args& args) {
  SetupOptions o = ReadSetupOptions(args);
  SessionStore store(HomeFrom(o.home));
  // Must be read before the writes below, as it decides whether StoreValues starts from the
  // defaults.
  const bool fresh = !store.Exists();
  DriveMap drives = store.Drives();
  SetDrives(drives, o);
  const SetupValues s = CheckValues(o);

  Check(store.CreateHome());
  Check(store.WriteDrives(drives));
  if (s.paper) Check(kp::platform::WritePaper(store.home(), *s.paper));
  Check(store.UpdateValues([&](SessionValues& v) { StoreValues(v, fresh, o, s); }));
  Check(store.Register());
  if (std::string notice = store.TakeNotice(); !notice.empty())
    std::cerr << "kv: " << notice << "\n";
  std::cout << (fresh ? "Session set up.\n" : "Session updated.\n");
  return Status(store);
}

}  // namespace kp::platform::kv_command
