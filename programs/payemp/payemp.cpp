#include "programs/payemp/payemp.h"

#include <filesystem>
#include <system_error>

#include "core/basic_forms.h"

namespace kp::payroll {

std::vector<std::string> Payemp::OptionLabels() const {
  return {"Change Client/System Date", "Add New Employees",      "Change Employee Records",
          "Inquire Employee Records",  "Print Employee Listing", "Print Time-Card Labels",
          "Return to Program Menu"};
}

void Payemp::RunOption(int option) {
  // The employee files are this option's: closed, with their locks, however
  // it ends.
  struct Closer {
    Payemp* p;
    ~Closer() { p->CloseEmployees(); }
  } closer{this};
  switch (option) {
    case kOptionChangeClient: ChangeClientDate(); break;
    case kOptionAdd: Add(); break;
    case kOptionChange: Change(); break;
    case kOptionInquire: Inquire(); break;
    case kOptionListing: Listing(); break;
    case kOptionLabels: Labels(); break;
    default: ReturnToProgramMenu();
  }
}

EmployeeFiles& Payemp::Employees() {
  if (employees_) return *employees_;
  EnsurePayroll();
  EmployeePaths paths{PathOf(PayrollFile::kMaster), PathOf(PayrollFile::kEmployeeData),
                      PathOf(PayrollFile::kHistory)};
  for (;;) {
    employees_ = std::make_unique<EmployeeFiles>(io_, paths, multiUser());
    const FileStatus s = employees_->Open();
    if (s) break;
    employees_.reset();
    if (!Failed(s)) throw BackToMenu{};
  }
  return *employees_;
}

bool Payemp::Failed(const FileStatus& s) {
  Tell(s.message);
  return Handle(s.error, s.file) == ErrorChoice::kRetry;
}

void Payemp::LoadCodes() {
  codes_.clear();
  // A code file that is not there is not made here (an empty one would
  // stand for the client's codes); the codes page says why no code is taken.
  std::error_code ec;
  if (std::filesystem::file_size(PathOf(PayrollFile::kCode), ec) == 0 || ec) return;
  OpenFile(PayrollFile::kCode);
  for (long r = 1; r <= files().Count(4); ++r) {
    files().Read(4, r);
    codes_.push_back(CodeRecord{CodeRecord::From(files().Buffer(4).data())});
  }
  files().Close(4);
}

bool Payemp::CodeUsable(char letter) const {
  const int record = CodeRecordOf(letter);
  return record > 0 && record <= static_cast<int>(codes_.size()) &&
         codes_[static_cast<std::size_t>(record - 1)].type() != 'N';
}

std::string RateText(double rate) { return FormatUsing("##,###.###", rate); }
std::string HoursText(float hours) { return FormatUsingSingle("#,###.##", hours); }

}  // namespace kp::payroll
