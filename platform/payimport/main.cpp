// payimport: sets a client's payroll up from a text file of employees (the
// demo client's is data/demo/employees.txt): starts the payroll of the year
// from scratch when the client has none, then adds the employees in number
// order, each with its three records written as one.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/errors.h"
#include "core/paths.h"
#include "payroll/code_file.h"
#include "payroll/employee_files.h"
#include "payroll/employee_text.h"
#include "payroll/payroll_files.h"
#include "payroll/start_files.h"

namespace {

namespace fs = std::filesystem;
using namespace kp::payroll;

// Control runs one way through Import: ParseArguments fills Options, the whole employee text is
// parsed against a list of codes, and only then are files changed. StartPayroll writes a starting
// set when the client has no master file, or an empty one, and EmployeeFiles then takes the parsed
// employees one by one. The pathOf lambda in Import derives each file name from client and period,
// so every step works on the same set. The parse has to come before the removal and the start,
// because an error in the text must end the run with nothing changed.
constexpr const char* kUsage =
    "Usage: payimport EMPLOYEES --client CODE --period MMYY --to DIR [--company NAME] [--fresh] [--quiet]\n"
    "\n"
    "Adds the employees of the text file EMPLOYEES to the payroll of client CODE\n"
    "for the year of PERIOD in the data directory DIR. A client without payroll\n"
    "files for that year gets them first, as Payroll Set-up starts them from\n"
    "scratch (with the company name NAME, 25 characters at most). --fresh removes\n"
    "the client's payroll files first (all years' code and account code files\n"
    "included). The file format is described at the top of payroll/employee_text.h\n"
    "and in data/demo/employees.txt. Nothing is written when the file has errors.\n"
    "Exit status: 0 done, 1 errors in the file, 2 wrong usage, 3 a file could not\n"
    "be written.\n";

int Usage(const std::string& problem) {
  return kp::cli::UsageError("payimport", problem, std::cerr);
}

// True only when every byte went in at offset 0 and the sync succeeded. A short write skips the
// sync, but the descriptor is closed either way.
bool WriteNew(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  PayrollIo& io = PosixPayrollIo();
  const int fd = io.CreateNew(path.string());
  if (fd < 0) return false;
  const bool ok =
      io.WriteAt(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
      io.Sync(fd) == 0;
  io.Close(fd);
  return ok;
}

// Keeps file order, since Import finds a code by its position. A file that cannot be opened gives
// an empty list, which Import replaces with the default codes.
std::vector<CodeRecord> ReadCodes(const fs::path& path) {
  std::vector<CodeRecord> codes;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> record(kCodeLength);
  // A last piece shorter than kCodeLength makes the read fail, so it ends the loop without
  // becoming a record.
  while (in.read(record.data(), kCodeLength)) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(record.data());
    // Two 0xFD bytes at the start of a record end the list; whatever follows them is not read.
    if (b[0] == 0xFD && b[1] == 0xFD) break;
    codes.push_back(CodeRecord{CodeRecord::From(b)});
  }
  return codes;
}

struct Options {
  std::string employees, client, period, to, company;
  bool fresh = false, quiet = false;
};

// 0 to go on, else the exit status (after --help, --version or a usage error).
int ParseArguments(int argc, char** argv, Options& o) {
  const std::optional<int> done = kp::cli::OptionParser("payimport", kUsage)
                                      .Value("--client", o.client, "--client needs a code")
                                      .Value("--period", o.period, "--period needs MMYY")
                                      .Value("--to", o.to, "--to needs a directory")
                                      .Value("--company", o.company, "--company needs a name")
                                      .Flag("--fresh", o.fresh)
                                      .Flag("--quiet", o.quiet)
                                      .Operand(o.employees, "one employee file only")
                                      .NoShortHelp()
                                      .Parse(argc, argv);
  // The parser's 0 means the run is finished, but 0 from this function means go on. It is passed
  // on as -1, which Import turns back into exit status 0.
  if (done) return *done == 0 ? -1 : *done;
  if (o.employees.empty() || o.client.empty() || o.period.empty() || o.to.empty()) {
    return Usage("EMPLOYEES, --client, --period and --to are needed");
  }
  // The code becomes part of every payroll file name, so it is checked before any path is built.
  // The dot is refused by a test of its own.
  if (o.client.size() > 2 || !kp::IsPlainFileName("C" + o.client) ||
      o.client.find('.') != std::string::npos) {
    return Usage("the client code is one or two letters or digits");
  }
  // A month out of 01 to 12 is a period typed the wrong way round ("2606"):
  // its year digits would name another year's files.
  if (o.period.size() != 4 || o.period.find_first_not_of("0123456789") != std::string::npos ||
      o.period.substr(0, 2) < "01" || o.period.substr(0, 2) > "12") {
    // The text comparisons order the months correctly because the length and digit tests come
    // first: "0326" gives "03" and passes, while "2606" gives "26", which is above "12", and ends
    // here.
    return Usage("the period is MMYY");
  }
  if (o.company.size() > 25) return Usage("the company name has 25 characters at most");
  std::error_code ec;
  if (!fs::is_directory(o.to, ec)) return Usage(o.to + " is not a directory");
  return 0;
}

// The files start from scratch writes, with the company name; a code file
// there is kept, as it serves every year of the client.
bool StartPayroll(const Options& o, const std::function<fs::path(PayrollFile)>& pathOf) {
  StartFiles files = DefaultStartFiles();
  if (!o.company.empty()) {
    // The name is set in a record built from the default master bytes, and the result is copied
    // back over them. Without --company the default bytes are written as they are.
    MasterRecord m(MasterBytes::From(files.master.data()));
    m.setCompanyName(o.company);
    files.master.assign(m.bytes.begin(), m.bytes.end());
  }
  std::error_code ec;
  fs::remove(pathOf(PayrollFile::kMaster), ec);  // an empty one counts as none
  const struct {
    PayrollFile file;
    const std::vector<std::uint8_t>* bytes;
  } writes[] = {{PayrollFile::kMaster, &files.master},
                {PayrollFile::kEmployeeData, &files.employeeData},
                {PayrollFile::kTax, &files.tax},
                {PayrollFile::kHistory, &files.history},
                {PayrollFile::kCode, &files.codes}};
  for (const auto& w : writes) {
    // After --fresh the code file is already gone, so this test lets the default one be written.
    if (w.file == PayrollFile::kCode && fs::exists(pathOf(w.file), ec)) continue;
    if (!WriteNew(pathOf(w.file), *w.bytes)) {
      std::fprintf(stderr, "payimport: cannot create %s: %s\n", pathOf(w.file).c_str(),
                   std::strerror(errno));
      return false;
    }
  }
  return true;
}

}  // namespace

static int Import(int argc, char** argv) {
  Options o;
  if (const int code = ParseArguments(argc, argv, o); code != 0) return code < 0 ? 0 : code;
  const fs::path dir(o.to);
  auto pathOf = [&](PayrollFile f) { return dir / PayrollFileName(f, o.client, o.period); };

  std::ifstream in(o.employees, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "payimport: cannot read %s: %s\n", o.employees.c_str(),
                 std::strerror(errno));
    return 3;
  }
  std::stringstream text;
  text << in.rdbuf();

  // The codes the employees may use: the client's, or a new payroll's.
  std::error_code ec;
  std::vector<CodeRecord> codes;
  // With --fresh the client's present code file is passed over, because it is removed further down
  // and the employees must fit the codes that replace it. A missing or empty code file leads to
  // the defaults as well.
  if (!o.fresh && fs::exists(pathOf(PayrollFile::kCode), ec))
    codes = ReadCodes(pathOf(PayrollFile::kCode));
  if (codes.empty()) codes = DefaultCodeFile();
  // Record numbers count from 1 and the vector from 0, so record 3 is codes[2]. A letter is
  // refused when its number is below 1 or past the end of the list, or when its code has type 'N'.
  const EmployeeText parsed = ParseEmployeeText(text.str(), [&codes](char letter) {
    const int r = CodeRecordOf(letter);
    return r > 0 && r <= static_cast<int>(codes.size()) &&
           codes[static_cast<std::size_t>(r - 1)].type() != 'N';
  });
  // Every error is printed with its line before the run ends, so one pass shows all that needs
  // correcting.
  for (const TextError& e : parsed.errors) {
    std::fprintf(stderr, "%s:%d: %s\n", o.employees.c_str(), e.line, e.message.c_str());
  }
  if (!parsed.errors.empty()) return 1;

  if (o.fresh) {
    for (PayrollFile f : {PayrollFile::kMaster, PayrollFile::kEmployeeData, PayrollFile::kTax,
                          PayrollFile::kCode, PayrollFile::kHistory, PayrollFile::kAccountCode}) {
      fs::remove(pathOf(f), ec);
    }
    // The journal's path comes from the master's alone here, the other two being left empty. It
    // goes too, so that no journal of the removed files stays beside the new ones.
    fs::remove(EmployeePaths{pathOf(PayrollFile::kMaster).string(), "", ""}.Journal(), ec);
  }
  // Taken before StartPayroll runs, as the closing message also uses it to choose between
  // "Existing" and "New".
  const bool started = fs::exists(pathOf(PayrollFile::kMaster), ec) &&
                       fs::file_size(pathOf(PayrollFile::kMaster), ec) > 0;
  if (!started && !StartPayroll(o, pathOf)) return 3;

  EmployeeFiles employees(PosixPayrollIo(),
                          {pathOf(PayrollFile::kMaster).string(),
                           pathOf(PayrollFile::kEmployeeData).string(),
                           pathOf(PayrollFile::kHistory).string()},
                          true);
  if (const FileStatus s = employees.Open(); !s) {
    std::fprintf(stderr, "payimport: %s\n", s.message.c_str());
    return 3;
  }
  int added = 0;
  for (const Employee& e : parsed.employees) {
    // A number on file is skipped without counting as an error, so running the same text again
    // adds only the employees still absent.
    if (employees.Find(e.master.number())) {
      std::fprintf(stderr, "payimport: employee %d is on file already; left as it is\n",
                   e.master.number());
      continue;
    }
    long record = 0;
    // The first failure ends the run; employees inserted before it are not taken back here.
    if (const FileStatus s = employees.Insert(e, record); !s) {
      std::fprintf(stderr, "payimport: %s\n", s.message.c_str());
      return 3;
    }
    ++added;
  }
  if (!o.quiet) {
    // The year is the period's last two digits: "0326" prints 26.
    std::printf("%s payroll files for client %s, year %s; %d employee%s added.\n",
                started ? "Existing" : "New", o.client.c_str(), o.period.substr(2).c_str(), added,
                added == 1 ? "" : "s");
  }
  return 0;
}

int main(int argc, char** argv) {
  try {
    return Import(argc, argv);
  } catch (const kp::RunError& e) {
    // A file that could not be read or written; what was changed is whole.
    std::fprintf(stderr, "payimport: %s\n", e.what());
    return 3;
  }
}
