#include "platform/kv_run.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "core/command_line.h"
#include "core/paths.h"
#include "core/service.h"
#include "core/text.h"
#include "platform/clients.h"
#include "platform/cp437.h"
#include "platform/job_file.h"
#include "platform/report_job.h"
#include "platform/session_store.h"
#include "platform/stations.h"

namespace kp::platform {

namespace fs = std::filesystem;

const std::vector<JobOutputDevice>& JobOutputDevices() {
  static const std::vector<JobOutputDevice> devices = {
      {"text", 2, true, ".txt", true,
       "text file: without WHERE in the report spool; WHERE a folder (an existing one, or ending\n"
       "                  in /) takes one file per report, named CLIENT-PERIOD-TITLE.txt; WHERE a file\n"
       "                  takes every report of the run, one after the other"},
      {"lp", 3, false, "", false, "the printer (lp); WHERE names the printer, else lp's default"},
      {"pdf", 4, true, ".pdf", false,
       "PDF file (paper as kv setup --paper sets): WHERE as for text, but a file takes one\n"
       "                  report only (give a folder or {client} for several)"},
  };
  return devices;
}

std::string KvRunHelp() {
  std::string devices;
  for (const JobOutputDevice& d : JobOutputDevices()) devices += "              " + d.name + "  " + d.help + "\n";
  return "run       Runs PROGRAM's options without the screen, as a user would at the\n"
         "          terminal: the same program, menus and reports, with every question\n"
         "          answered from the job, in order. The station it opens is its own;\n"
         "          the session's client and date are left as they are.\n"
         "            PROGRAM           finrpt, ledreg, ... (or \"program\" in the job file)\n"
         "            --client CODE[,CODE...]  the client or clients (default: the session's)\n"
         "            --all-clients     every client with a chart for the period on the data drive\n"
         "            --date MM/DD/YY   statement date (default: the session's); the period follows it\n"
         "            --choose A,B,...  the answers in order: menu options, entries, one-key\n"
         "                              answers; an empty one is ENTER; <Esc>, <F1>..<F10>,\n"
         "                              <PgUp>, <PgDn>, <Up>, <Down>, <Home>, <End>, <Tab> keys\n"
         "            --answer TEXT     one more answer, as it stands (commas and all)\n"
         "            --output DEVICE[:WHERE]  where the reports go (default: text)\n" +
         devices +
         "                              WHERE may hold {client} and {period}\n"
         "            --job FILE        the settings from a file: lines \"program NAME\",\n"
         "                              \"client CODES\", \"all-clients\", \"date D\", \"output O\",\n"
         "                              \"choose A,B\", \"answer TEXT\", \"trace\"; # starts a comment\n"
         "                              line; options given as well take the place of its lines\n"
         "            --trace           every question and its answer on standard error\n"
         "          The client prompt takes the job's client and the output choice its\n"
         "          device. When the answers are used up at the program's menu, the\n"
         "          program ends; a question the job has no answer for, a refused answer,\n"
         "          a run-time error or a client without a chart ends that client's job\n"
         "          with the error (exit status 1), as do answers the programs never\n"
         "          asked for. One progress line per client.\n";
}

namespace {

struct Usage {
  std::string message;
};
struct Trouble {
  std::string message;
};

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(by, from);
    parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

std::string ClientCode(const std::string& code) {
  std::string c = text::Upper(code);
  if (c.empty() || c.size() > 2) throw Usage{"a client code has 1 or 2 characters: \"" + code + "\""};
  for (char ch : c) {
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) {
      throw Usage{"a client code holds letters and digits only: \"" + code + "\""};
    }
  }
  return c;
}

void CheckDate(const std::string& d) {
  auto digit = [&](std::size_t i) { return d[i] >= '0' && d[i] <= '9'; };
  bool ok = d.size() == 8 && d[2] == '/' && d[5] == '/';
  for (std::size_t i : {0, 1, 3, 4, 6, 7}) ok = ok && digit(i);
  if (!ok) throw Usage{"the date must have the form MM/DD/YY: \"" + d + "\""};
  const int month = std::stoi(d.substr(0, 2)), day = std::stoi(d.substr(3, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) throw Usage{"no such date: \"" + d + "\""};
}

// What a run is asked to do: from the job file, then the command line.
struct Settings {
  std::optional<std::string> program;
  std::optional<std::vector<std::string>> clients;
  bool allClients = false;
  std::optional<std::string> date;
  std::optional<std::string> output;
  std::optional<std::vector<JobAnswer>> answers;
  bool trace = false;
};

void AddChoices(std::vector<JobAnswer>& answers, const std::string& list) {
  for (const std::string& word : Split(list, ',')) answers.push_back(ParseJobAnswer(Utf8ToCp437(word)));
}

Settings ReadJobFile(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw Trouble{"cannot read the job file " + file + ": " + std::strerror(errno)};
  Settings s;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const std::size_t blank = line.find(' ', start);
    const std::string word = line.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    const std::string where = file + ":" + std::to_string(number) + ": ";
    if (word == "program") {
      s.program = value;
    } else if (word == "client" || word == "clients") {
      s.clients = Split(value, ',');
    } else if (word == "all-clients") {
      s.allClients = true;
    } else if (word == "date") {
      s.date = value;
    } else if (word == "output") {
      s.output = value;
    } else if (word == "choose") {
      if (!s.answers) s.answers.emplace();
      AddChoices(*s.answers, value);
    } else if (word == "answer") {
      if (!s.answers) s.answers.emplace();
      s.answers->push_back({Utf8ToCp437(value), ""});
    } else if (word == "trace") {
      s.trace = true;
    } else {
      throw Usage{where + "unknown setting \"" + word + "\""};
    }
  }
  return s;
}

Settings ReadArguments(const std::vector<std::string>& words, std::optional<std::string>& home) {
  Settings job, line;
  std::optional<std::vector<JobAnswer>> answers;
  bool allClients = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= words.size()) throw Usage{w + " needs a value"};
      return words[++i];
    };
    if (w == "--home") {
      home = value();
    } else if (w == "--job") {
      job = ReadJobFile(value());
    } else if (w == "--client" || w == "--clients") {
      line.clients = Split(value(), ',');
    } else if (w == "--all-clients") {
      allClients = true;
    } else if (w == "--date") {
      line.date = value();
    } else if (w == "--output") {
      line.output = value();
    } else if (w == "--choose") {
      if (!answers) answers.emplace();
      AddChoices(*answers, value());
    } else if (w == "--answer") {
      if (!answers) answers.emplace();
      answers->push_back({Utf8ToCp437(value()), ""});
    } else if (w == "--trace") {
      line.trace = true;
    } else if (!w.empty() && w[0] == '-') {
      throw Usage{"unknown option \"" + w + "\""};
    } else if (line.program) {
      throw Usage{"kv run takes one program name"};
    } else {
      line.program = w;
    }
  }
  // The command line takes the place of the job file's lines.
  Settings s = job;
  if (line.program) s.program = line.program;
  if (line.clients) {
    s.clients = line.clients;
    s.allClients = false;
  }
  if (allClients && line.clients) throw Usage{"give a client list or --all-clients, not both"};
  if (allClients) {
    s.allClients = true;
    s.clients.reset();
  }
  if (line.date) s.date = line.date;
  if (line.output) s.output = line.output;
  if (answers) s.answers = answers;
  s.trace = s.trace || line.trace;
  if (s.clients && s.allClients) throw Usage{"give a client list or --all-clients, not both"};
  return s;
}

// Where the reports of a device go.
struct Destination {
  const JobOutputDevice* device = nullptr;
  std::string where;  // after the colon; may hold {client} and {period}
};

Destination ParseOutput(const std::string& text) {
  const std::size_t colon = text.find(':');
  const std::string name = text::Lower(text.substr(0, colon));
  for (const JobOutputDevice& d : JobOutputDevices()) {
    if (d.name != name) continue;
    Destination dest{&d, colon == std::string::npos ? "" : text.substr(colon + 1)};
    if (colon != std::string::npos && dest.where.empty()) throw Usage{"--output " + text + ": nothing after the colon"};
    return dest;
  }
  std::string names;
  for (const JobOutputDevice& d : JobOutputDevices()) names += (names.empty() ? "" : ", ") + d.name;
  throw Usage{"no output device \"" + name + "\" (there are: " + names + ")"};
}

std::string Substitute(std::string text, const std::string& client, const std::string& period) {
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"{client}", client}, {"{period}", period}}) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

std::optional<std::string> ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Puts a finished report file where the run's output says. Returns the
// file it is now in, or throws Trouble.
class Delivery {
 public:
  explicit Delivery(Destination d) : d_(std::move(d)) {}

  fs::path Deliver(const JobReport& report, const std::string& client, const std::string& period) {
    if (d_.where.empty()) return report.path;  // stays in the spool
    const std::string where = Substitute(d_.where, client, period);
    std::error_code ec;
    fs::path target = where;
    const bool folder = where.back() == '/' || fs::is_directory(target, ec);
    if (folder) target /= report.stem + d_.device->extension;
    if (target.has_parent_path()) {
      fs::create_directories(target.parent_path(), ec);
      if (ec) throw Trouble{"cannot create the folder " + target.parent_path().string() + ": " + ec.message()};
    }
    // The first report of the run replaces what the file held; later ones
    // of the same name follow it.
    if (written_.count(fs::absolute(target, ec)) == 0) {
      Replace(report.path, target);
    } else if (d_.device->appends) {
      Append(report.path, target);
    } else {
      throw Trouble{"a second report for " + target.string() + ": give a folder (ending in /) or {client} in the name"};
    }
    written_.insert(fs::absolute(target, ec));
    fs::remove(report.path, ec);
    return target;
  }

 private:
  // The file is whole or absent: written beside the target, then renamed.
  static void Replace(const fs::path& from, const fs::path& to) {
    const std::optional<std::string> bytes = ReadWhole(from);
    if (!bytes) throw Trouble{"the report file " + from.string() + " is gone"};
    if (std::string error = WriteFileAtomically(to, *bytes); !error.empty()) {
      throw Trouble{"cannot write " + to.string() + ": " + error};
    }
  }
  // The next report starts a new page of the same file.
  static void Append(const fs::path& from, const fs::path& to) {
    const std::optional<std::string> bytes = ReadWhole(from);
    const std::optional<std::string> before = ReadWhole(to);
    if (!bytes || !before) throw Trouble{"the report file " + from.string() + " is gone"};
    if (std::string error = WriteFileAtomically(to, *before + "\f" + *bytes); !error.empty()) {
      throw Trouble{"cannot write " + to.string() + ": " + error};
    }
  }

  Destination d_;
  std::set<fs::path> written_;
};

volatile std::sig_atomic_t interrupted = 0;
pid_t running = 0;

void OnSignal(int signal) {
  interrupted = 1;
  if (running > 0) ::kill(running, signal);
}

struct ClientRun {
  int status = 0;
  JobOutcome outcome;
};

ClientRun RunOneClient(SessionStore& home, const std::string& station, const fs::path& program,
                       const std::string& lpDestination) {
  ClientRun run;
  const pid_t child = ::fork();
  if (child < 0) {
    run.status = 1;
    run.outcome.error = std::string("cannot start the program: ") + std::strerror(errno);
    return run;
  }
  if (child == 0) {
    ::setenv("KV_HOME", home.home().c_str(), 1);
    ::setenv(kStationVariable, station.c_str(), 1);
    if (!lpDestination.empty()) ::setenv("LPDEST", lpDestination.c_str(), 1);
    // Nothing is read from the terminal: the job answers.
    const int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
    std::string argv0 = program.filename().string();
    char* argv[] = {argv0.data(), nullptr};
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "kv: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    ::_exit(127);
  }
  running = child;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  running = 0;
  const fs::path dir = SessionStore(home.home(), station).StateDir();
  run.outcome = ParseOutcome(ReadWhole(JobOutcomeIn(dir)).value_or(""));
  if (WIFSIGNALED(status)) {
    run.status = 128 + WTERMSIG(status);
    if (run.outcome.error.empty()) run.outcome.error = std::string("the program ended by ") + strsignal(WTERMSIG(status));
  } else {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  if (run.status != 0 && run.outcome.error.empty()) {
    run.outcome.error = run.status == 99    ? "the KV interrupt is not present (run \"kv setup\")"
                        : run.status == 130 ? "stopped by Ctrl+C"
                                            : "the program ended with status " + std::to_string(run.status);
  }
  if (run.status == 0 && !run.outcome.error.empty()) run.status = 1;
  return run;
}


int Run(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  std::optional<std::string> homeOption;
  const Settings s = ReadArguments(words, homeOption);
  if (!s.program) throw Usage{"kv run needs a program name (or \"program\" in the job file)"};
  const std::string program = text::Lower(*s.program);
  if (!IsPlainFileName(program)) throw Usage{"not a program name: \"" + *s.program + "\""};
  if (s.date) CheckDate(*s.date);
  const Destination destination = ParseOutput(s.output.value_or("text"));
  std::vector<std::string> codes;
  if (s.clients) {
    for (const std::string& c : *s.clients) codes.push_back(ClientCode(c));
  }

  SessionStore home(homeOption ? fs::absolute(*homeOption) : DefaultSessionHome());
  if (!home.Exists()) throw Trouble{"no session at " + home.home().string() + "; run \"kv setup\" first"};
  const DriveMap drives = home.Drives();
  const std::optional<fs::path> programs = drives.Directory(std::string(1, drives.programDrive));
  if (!programs) throw Trouble{"the program drive is not set; run \"kv setup --programs DIR\""};
  const std::optional<fs::path> path = ResolveInDirectory(*programs, program);
  if (!path || ::access(path->c_str(), X_OK) != 0) throw Trouble{"no program \"" + program + "\" in " + programs->string()};
  const std::optional<fs::path> data = drives.Directory("");
  if (!data) throw Trouble{"the data drive is not set; run \"kv setup --data DIR\""};
  if (destination.device->device == 3 && FindOnPath("lp").empty()) {
    throw Trouble{"--output lp: the lp command is not installed"};
  }

  const SessionValues session = home.Values();
  const std::string date = s.date.value_or(session.Value(kValStatementDate).text);
  CheckDate(date);
  const std::string period = date.substr(0, 2) + date.substr(6, 2);
  std::vector<ClientChart> charts = ListClients(*data, period);
  if (s.allClients) {
    for (const ClientChart& c : charts) codes.push_back(c.code);
    if (codes.empty()) throw Trouble{"no client has a chart for " + date + " on the data drive " + data->string()};
  } else if (codes.empty()) {
    const std::string current(text::TrimRight(session.Value(kValClientCode).text));
    if (current.empty()) throw Usage{"name the client (--client CODE) or give --all-clients"};
    codes.push_back(ClientCode(current));
  }
  auto companyOf = [&](const std::string& code) {
    for (const ClientChart& c : charts) {
      if (c.code == code) return c.company;
    }
    return std::string("(no chart for ") + date + ")";
  };

  OpenedStation station = OpenStation(home, ::getpid(), "");
  if (!station.error.empty()) throw Trouble{station.error};
  AnnounceOnData(*data, {home.home(), station.name, "", ::getpid()});
  SessionStore own(home.home(), station.name);
  const fs::path stateDir = own.StateDir();
  interrupted = 0;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGHUP, OnSignal);

  Delivery delivery(destination);
  std::vector<std::string> failed;
  for (const std::string& code : codes) {
    if (interrupted != 0) break;
    const std::string company = companyOf(code);
    JobSettings job;
    job.device = destination.device->device;
    job.client = code;
    job.trace = s.trace;
    job.answers = s.answers.value_or(std::vector<JobAnswer>{});
    std::string error = own.UpdateValues([&](SessionValues& v) {
      // Each client starts from the station's seed: nothing of the client
      // before carries over.
      v = station.seed;
      v.Set(kValRunFlag, "66", kRunFlagValue);
      v.Set(kValClientCode, code, 0);
      v.Set(kValCompanyName, company, 0);
      v.SetText(kValStatementDate, date);
      std::string settings = v.Value(kValPeriodSettings).text;
      if (settings.size() < 4) settings.resize(4, ' ');
      settings.replace(0, 4, period);
      v.SetText(kValPeriodSettings, settings);
      // The job names its client: the programs ask for it and get it.
      v.SetCell(kCellFixedClientFlag, 0);
    });
    std::error_code ec;
    fs::remove(JobPositionIn(stateDir), ec);
    fs::remove(JobOutcomeIn(stateDir), ec);
    if (error.empty()) error = WriteFileAtomically(JobFileIn(stateDir), FormatJob(job));
    ClientRun run;
    if (!error.empty()) {
      run.status = 1;
      run.outcome.error = "cannot prepare the station: " + error;
    } else {
      run = RunOneClient(home, station.name, *path, destination.device->leavesFile ? "" : destination.where);
    }
    std::vector<std::string> placed;
    for (const JobReport& r : run.outcome.reports) {
      if (!destination.device->leavesFile) {
        placed.push_back("sent to the printer");
        continue;
      }
      try {
        placed.push_back(delivery.Deliver(r, code, period).string());
      } catch (const Trouble& t) {
        if (run.outcome.error.empty()) run.outcome.error = t.message;
        if (run.status == 0) run.status = 1;
      }
    }
    std::string line = code + "  " + Cp437ToUtf8(company) + ": ";
    if (run.outcome.error.empty()) {
      line += placed.empty() ? "done, no report" : "done";
      for (const std::string& p : placed) line += "\n    " + p;
      out << line << std::endl;
    } else {
      out << line << "FAILED" << std::endl;
      err << "kv run: " << code << ": " << run.outcome.error << std::endl;
      failed.push_back(code);
    }
  }
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
  WithdrawFromData(*data, ::getpid());
  // What the job's programs changed stays with the job: nothing is saved
  // back to the session.
  CloseStation(home, station.name, own.Values());
  if (codes.size() > 1) {
    out << codes.size() << " clients: " << codes.size() - failed.size() << " done";
    if (!failed.empty()) {
      out << ", " << failed.size() << " failed (";
      for (std::size_t i = 0; i < failed.size(); ++i) out << (i > 0 ? " " : "") << failed[i];
      out << ")";
    }
    out << std::endl;
  }
  if (interrupted != 0) {
    err << "kv run: interrupted" << std::endl;
    return 130;
  }
  return failed.empty() ? 0 : 1;
}

}  // namespace

int KvRun(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  try {
    return Run(words, out, err);
  } catch (const Usage& u) {
    return cli::UsageError("kv", u.message, err);
  } catch (const Trouble& t) {
    err << "kv: " << t.message << "\n";
    return 1;
  }
}

}  // namespace kp::platform
