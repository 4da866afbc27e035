/*
 * Runs one program unattended for the chosen clients and reports how each went. Run checks the
 * settings, opens one station for the whole run and hands the codes one by one to RunClient, which
 * reseeds the station, writes the job file, starts the program through RunOneClient and passes its
 * reports to Delivery. The clients share the station's state folder, so they must run in turn.
 * Usage and Trouble from the checks surface in KvRun, which turns them into exit statuses; a
 * failed client is only recorded and the next one still runs.
 */
#include "platform/kv_run.h"

#include <ostream>
#include <system_error>
#include <unistd.h>

#include "core/command_line.h"
#include "core/paths.h"
#include "core/service.h"
#include "core/text.h"
#include "platform/clients.h"
#include "platform/cp437.h"
#include "platform/kv_run_parts.h"
#include "platform/report_job.h"
#include "platform/stations.h"

namespace kp::platform {

namespace fs = std::filesystem;

// The list is built on the first call and lives until the program ends. Destination keeps a
// pointer to an entry, so this must stay a static list whose elements are not moved.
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
  for (const JobOutputDevice& d : JobOutputDevices())
    devices += "              " + d.name + "  " + d.help + "\n";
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

namespace kv_run {
namespace {

// One client's job at the run's station: the station's values for it, its
// job file, the program, its reports delivered.
struct ClientJob {
  // Every member is a reference to a local of Run, so a ClientJob must not outlive that call.
  const Settings& settings;
  const Destination& destination;
  SessionStore& home;
  SessionStore& own;
  const OpenedStation& station;
  const fs::path& program;
  const std::string& date;
  const std::string& period;
  Delivery& delivery;
};

// A missing chart is no error here: a text such as "(no chart for 03/31/95)" takes the place of
// the name in the station's values and the progress line, and the program is still run.
std::string CompanyOf(const std::vector<ClientChart>& charts, const std::string& code,
                      const std::string& date) {
  for (const ClientChart& c : charts) {
    if (c.code == code) return c.company;
  }
  return std::string("(no chart for ") + date + ")";
}

// Runs the job for `code` and writes its progress line; false when it failed.
bool RunClient(const ClientJob& c, const std::string& code, const std::string& company,
               std::ostream& out, std::ostream& err) {
  const fs::path stateDir = c.own.StateDir();
  JobSettings job;
  job.device = c.destination.device->device;
  job.client = code;
  job.trace = c.settings.trace;
  job.answers = c.settings.answers.value_or(std::vector<JobAnswer>{});
  std::string error = c.own.UpdateValues([&](SessionValues& v) {
    // Each client starts from the station's seed: nothing of the client
    // before carries over.
    v = c.station.seed;
    v.Set(kValRunFlag, "66", kRunFlagValue);
    v.Set(kValClientCode, code, 0);
    v.Set(kValCompanyName, company, 0);
    v.SetText(kValStatementDate, c.date);
    std::string settings = v.Value(kValPeriodSettings).text;
    // The period takes the first four characters and the rest of the setting is kept. With period
    // 0395, "1294XY" becomes "0395XY", while a short "12" is first padded with two blanks so that
    // there are four characters to replace.
    if (settings.size() < 4) settings.resize(4, ' ');
    settings.replace(0, 4, c.period);
    v.SetText(kValPeriodSettings, settings);
    // The job names its client: the programs ask for it and get it.
    v.SetCell(kCellFixedClientFlag, 0);
  });
  std::error_code ec;
  // The position and outcome files of the client before must go before the program starts, or
  // RunOneClient could read an old outcome as this client's. A file that is not there is no
  // trouble, so ec is not looked at.
  fs::remove(JobPositionIn(stateDir), ec);
  fs::remove(JobOutcomeIn(stateDir), ec);
  if (error.empty()) error = WriteFileAtomically(JobFileIn(stateDir), FormatJob(job));
  ClientRun run;
  if (!error.empty()) {
    run.status = 1;
    run.outcome.error = "cannot prepare the station: " + error;
  } else {
    // Only a device that leaves no file, such as lp, gets WHERE passed on, as the printer's name;
    // for the others Delivery deals with it below.
    run = RunOneClient(c.home, c.station.name, c.program,
                       c.destination.device->leavesFile ? "" : c.destination.where);
  }
  std::vector<std::string> placed;
  // Reports are delivered even when the program failed, so those listed in its outcome still reach
  // their place.
  for (const JobReport& r : run.outcome.reports) {
    if (!c.destination.device->leavesFile) {
      placed.emplace_back("sent to the printer");
      continue;
    }
    try {
      placed.push_back(c.delivery.Deliver(r, code, c.period).string());
    } catch (const Trouble& t) {
      // The first error is kept: a delivery problem does not hide what the program itself
      // reported. The loop goes on, so the remaining reports are still tried.
      if (run.outcome.error.empty()) run.outcome.error = t.message;
      if (run.status == 0) run.status = 1;
    }
  }
  std::string line = code + "  " + Cp437ToUtf8(company) + ": ";
  // The error text alone decides, since RunOneClient fills it in whenever the status is not 0.
  if (run.outcome.error.empty()) {
    line += placed.empty() ? "done, no report" : "done";
    for (const std::string& p : placed) line += "\n    " + p;
    out << line << std::endl;
    return true;
  }
  out << line << "FAILED" << std::endl;
  err << "kv run: " << code << ": " << run.outcome.error << std::endl;
  return false;
}

// A run of one client needs no totals beyond its progress line. For three clients of which AB
// failed, this prints "3 clients: 2 done, 1 failed (AB)".
void Summary(const std::vector<std::string>& codes, const std::vector<std::string>& failed,
             std::ostream& out) {
  if (codes.size() <= 1) return;
  out << codes.size() << " clients: " << codes.size() - failed.size() << " done";
  if (!failed.empty()) {
    out << ", " << failed.size() << " failed (";
    for (std::size_t i = 0; i < failed.size(); ++i) out << (i > 0 ? " " : "") << failed[i];
    out << ")";
  }
  out << std::endl;
}

// The checks of arguments, session, drives and program come before OpenStation, so a run they
// refuse leaves no open station and no entry on the data drive behind.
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
  if (!home.Exists())
    throw Trouble{"no session at " + home.home().string() + "; run \"kv setup\" first"};
  const DriveMap drives = home.Drives();
  const std::optional<fs::path> programs = drives.Directory(std::string(1, drives.programDrive));
  if (!programs) throw Trouble{"the program drive is not set; run \"kv setup --programs DIR\""};
  const std::optional<fs::path> path = ResolveInDirectory(*programs, program);
  if (!path || ::access(path->c_str(), X_OK) != 0)
    throw Trouble{"no program \"" + program + "\" in " + programs->string()};
  const std::optional<fs::path> data = drives.Directory("");
  if (!data) throw Trouble{"the data drive is not set; run \"kv setup --data DIR\""};
  // Device 3 is lp. Looking for the command now stops the run before any client has been worked
  // on.
  if (destination.device->device == 3 && FindOnPath("lp").empty()) {
    throw Trouble{"--output lp: the lp command is not installed"};
  }

  const SessionValues session = home.Values();
  const std::string date = s.date.value_or(session.Value(kValStatementDate).text);
  // A date from the command line was checked above; this also covers the one from the session,
  // since the next line cuts it at fixed places.
  CheckDate(date);
  // 03/31/95 gives "03" and "95", so the period is 0395.
  const std::string period = date.substr(0, 2) + date.substr(6, 2);
  std::vector<ClientChart> charts = ListClients(*data, period);
  if (s.allClients) {
    for (const ClientChart& c : charts) codes.push_back(c.code);
    if (codes.empty())
      throw Trouble{"no client has a chart for " + date + " on the data drive " + data->string()};
  } else if (codes.empty()) {
    // Trailing blanks are trimmed first, so a code of blanks only counts as no client.
    const std::string current(text::TrimRight(session.Value(kValClientCode).text));
    if (current.empty()) throw Usage{"name the client (--client CODE) or give --all-clients"};
    codes.push_back(ClientCode(current));
  }

  OpenedStation station = OpenStation(home, ::getpid(), "");
  if (!station.error.empty()) throw Trouble{station.error};
  AnnounceOnData(*data, {home.home(), station.name, "", ::getpid()});
  SessionStore own(home.home(), station.name);
  CatchSignals();

  // One Delivery serves the whole run, because it remembers which files it has written: the first
  // report replaces an old file, later ones for the same name are appended or refused.
  Delivery delivery(destination);
  const ClientJob job{s, destination, home, own, station, *path, date, period, delivery};
  std::vector<std::string> failed;
  for (const std::string& code : codes) {
    // Checked between clients: a signal is also passed to the running program, whose result is
    // still recorded before the loop stops.
    if (Interrupted()) break;
    if (!RunClient(job, code, CompanyOf(charts, code, date), out, err)) failed.push_back(code);
  }
  RestoreSignals();
  WithdrawFromData(*data, ::getpid());
  // What the job's programs changed stays with the job: nothing is saved
  // back to the session.
  CloseStation(home, station.name, own.Values());
  Summary(codes, failed, out);
  // RestoreSignals leaves the flag alone, so it can still be read here. An interrupted run returns
  // 130 even if no client failed.
  if (Interrupted()) {
    err << "kv run: interrupted" << std::endl;
    return 130;
  }
  return failed.empty() ? 0 : 1;
}

}  // namespace
}  // namespace kv_run

int KvRun(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  try {
    return kv_run::Run(words, out, err);
  } catch (const kv_run::Usage& u) {
    return cli::UsageError("kv", u.message, err);
  } catch (const kv_run::Trouble& t) {
    err << "kv: " << t.message << "\n";
    return 1;
  }
}

}  // namespace kp::platform
