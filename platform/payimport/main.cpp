// payimport: sets a client's payroll up from a text file of employees (the
// demo client's is data/demo/employees.txt): starts the payroll of the year
// from scratch when the client has none, then adds the employees in number
// order, each with its three records written as one.
#include <cerrno>
#include <iostream>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/paths.h"
#include "payroll/code_file.h"
#include "payroll/employee_files.h"
#include "payroll/employee_text.h"
#include "payroll/payroll_files.h"
#include "payroll/start_files.h"

namespace {

namespace fs = std::filesystem;
using namespace kp::payroll;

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

int Usage(const std::string& problem) { return kp::cli::UsageError("payimport", problem, std::cerr); }

bool WriteNew(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  PayrollIo& io = PosixPayrollIo();
  const int fd = io.CreateNew(path.string());
  if (fd < 0) return false;
  const bool ok = io.WriteAt(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) && io.Sync(fd) == 0;
  io.Close(fd);
  return ok;
}

std::vector<CodeRecord> ReadCodes(const fs::path& path) {
  std::vector<CodeRecord> codes;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> record(kCodeLength);
  while (in.read(record.data(), kCodeLength)) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(record.data());
    if (b[0] == 0xFD && b[1] == 0xFD) break;
    codes.push_back(CodeRecord{CodeRecord::From(b)});
  }
  return codes;
}

}  // namespace

int main(int argc, char** argv) {
  std::string employeesPath, client, period, to, company;
  bool fresh = false, quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "--client") {
      if (!value(client)) return Usage("--client needs a code");
    } else if (a == "--period") {
      if (!value(period)) return Usage("--period needs MMYY");
    } else if (a == "--to") {
      if (!value(to)) return Usage("--to needs a directory");
    } else if (a == "--company") {
      if (!value(company)) return Usage("--company needs a name");
    } else if (a == "--fresh") {
      fresh = true;
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("%s\n", kp::cli::VersionLine("payimport", kp::cli::kSuiteRelease).c_str());
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unknown option \"" + a + "\"");
    } else if (employeesPath.empty()) {
      employeesPath = a;
    } else {
      return Usage("one employee file only");
    }
  }
  if (employeesPath.empty() || client.empty() || period.empty() || to.empty()) {
    return Usage("EMPLOYEES, --client, --period and --to are needed");
  }
  if (client.size() > 2 || !kp::IsPlainFileName("C" + client) || client.find('.') != std::string::npos) {
    return Usage("the client code is one or two letters or digits");
  }
  if (period.size() != 4 || period.find_first_not_of("0123456789") != std::string::npos) {
    return Usage("the period is MMYY");
  }
  if (company.size() > 25) return Usage("the company name has 25 characters at most");
  const fs::path dir(to);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return Usage(to + " is not a directory");

  auto pathOf = [&](PayrollFile f) { return dir / PayrollFileName(f, client, period); };
  if (fresh) {
    for (PayrollFile f : {PayrollFile::kMaster, PayrollFile::kEmployeeData, PayrollFile::kTax, PayrollFile::kCode,
                          PayrollFile::kHistory, PayrollFile::kAccountCode}) {
      fs::remove(pathOf(f), ec);
    }
    EmployeePaths p{pathOf(PayrollFile::kMaster).string(), "", ""};
    fs::remove(p.Journal(), ec);
  }

  std::ifstream in(employeesPath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "payimport: cannot read %s: %s\n", employeesPath.c_str(), std::strerror(errno));
    return 3;
  }
  std::stringstream text;
  text << in.rdbuf();

  const bool started = fs::exists(pathOf(PayrollFile::kMaster), ec) && fs::file_size(pathOf(PayrollFile::kMaster), ec) > 0;
  std::vector<CodeRecord> codes = fs::exists(pathOf(PayrollFile::kCode), ec) ? ReadCodes(pathOf(PayrollFile::kCode))
                                                                              : DefaultCodeFile();
  if (codes.empty()) codes = DefaultCodeFile();
  const EmployeeText parsed = ParseEmployeeText(text.str(), [&codes](char letter) {
    const int r = CodeRecordOf(letter);
    return r > 0 && r <= static_cast<int>(codes.size()) && codes[static_cast<std::size_t>(r - 1)].type() != 'N';
  });
  for (const TextError& e : parsed.errors) {
    std::fprintf(stderr, "%s:%d: %s\n", employeesPath.c_str(), e.line, e.message.c_str());
  }
  if (!parsed.errors.empty()) return 1;

  if (!started) {
    StartFiles files = DefaultStartFiles();
    if (!company.empty()) {
      MasterRecord m(MasterBytes::From(files.master.data()));
      m.setCompanyName(company);
      files.master.assign(m.bytes.begin(), m.bytes.end());
    }
    fs::remove(pathOf(PayrollFile::kMaster), ec);  // an empty one counts as none
    const struct {
      PayrollFile file;
      const std::vector<std::uint8_t>* bytes;
    } writes[] = {{PayrollFile::kMaster, &files.master},
                  {PayrollFile::kEmployeeData, &files.employeeData},
                  {PayrollFile::kTax, &files.tax},
                  {PayrollFile::kHistory, &files.history}};
    for (const auto& w : writes) {
      if (!WriteNew(pathOf(w.file), *w.bytes)) {
        std::fprintf(stderr, "payimport: cannot create %s: %s\n", pathOf(w.file).c_str(), std::strerror(errno));
        return 3;
      }
    }
    // The code file serves every year of the client: one there is kept.
    if (!fs::exists(pathOf(PayrollFile::kCode), ec) && !WriteNew(pathOf(PayrollFile::kCode), files.codes)) {
      std::fprintf(stderr, "payimport: cannot create %s: %s\n", pathOf(PayrollFile::kCode).c_str(), std::strerror(errno));
      return 3;
    }
  }

  EmployeeFiles employees(PosixPayrollIo(),
                          {pathOf(PayrollFile::kMaster).string(), pathOf(PayrollFile::kEmployeeData).string(),
                           pathOf(PayrollFile::kHistory).string()},
                          true);
  if (const FileStatus s = employees.Open(); !s) {
    std::fprintf(stderr, "payimport: %s\n", s.message.c_str());
    return 3;
  }
  int added = 0;
  for (const Employee& e : parsed.employees) {
    if (employees.Find(e.master.number())) {
      std::fprintf(stderr, "payimport: employee %d is on file already; left as it is\n", e.master.number());
      continue;
    }
    long record = 0;
    if (const FileStatus s = employees.Insert(e, record); !s) {
      std::fprintf(stderr, "payimport: %s\n", s.message.c_str());
      return 3;
    }
    ++added;
  }
  if (!quiet) {
    std::printf("%s payroll files for client %s, year %s; %d employee%s added.\n", started ? "Existing" : "New",
                client.c_str(), period.substr(2).c_str(), added, added == 1 ? "" : "s");
  }
  return 0;
}
