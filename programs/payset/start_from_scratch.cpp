// "Start Client Payroll File from Scratch": the five payroll files of a new
// client designation, from the templates on the program drive when they are
// there and from the suite's defaults otherwise.
#include <filesystem>
#include <system_error>

#include "core/paths.h"
#include "core/text.h"
#include "payroll/employee_data.h"
#include "programs/payset/payset.h"

namespace kp::payroll {
namespace {

std::uintmax_t SizeOf(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

}  // namespace

void Payset::StartFromScratch() {
  // The session's client stands for "??" while the new one is asked for; it
  // comes back when none is given (ENTER, Esc, Ctrl+C), so the session is
  // never left with "??" as its client.
  kv().GetSharedValue(kValClientCode);
  const std::string before = kv().text();
  // A refused designation asks for another; a fixed client has no other,
  // so it goes back to the menu.
  for (;;) {
    if (programNameAnswer() == 1) return;
    if (!AskNewClient(before)) continue;
    if (NewClientFree()) break;
    if (clientFixed()) return;
  }
  CreateFiles();

  SetPayrollLoaded(true);
  SetClientState(1);
  PrintAt(0, 10, "The system will now allow you to change Master File Data.");
  PrintAt(0, 11, "You should change the Company Name, and possibly other information.");
  PrintAt(0, 12, "You should also check the Tax Tables (see Menu Option #3).");
  PrintAt(0, 14, "The current password is \"(none)\".");
  PrintAt(0, 16, "Press ENTER to continue : ");
  ReadLine();
  MasterData();
}

bool Payset::AskNewClient(const std::string& before) {
  SetPayrollLoaded(false);
  kv().PutSharedValue(kValClientCode, "??");
  if (clientFixed()) {
    kv().PutSharedValue(kValClientCode, clientCode());
    return true;
  }
  kv().ReadClientCode(2, "");
  try {
    TakeReply();
  } catch (...) {
    kv().PutSharedValue(kValClientCode, before);
    throw;
  }
  const std::string code = text::Upper(TrimRight(reply()));
  if (code == "@" || code == "*") return false;  // F1 or F2: ask again
  if (code.empty() || code == "??") {
    kv().PutSharedValue(kValClientCode, before);
    throw BackToMenu{};
  }
  if (!IsPlainFileName("C" + code) || code.find('.') != std::string::npos) {
    SignalInvalid();
    return false;
  }
  SetClientCode(code);
  return true;
}

bool Payset::NewClientFree() {
  // A master file that holds records belongs to a client already.
  const std::string masterPath = PathOf(PayrollFile::kMaster);
  const std::uintmax_t size = SizeOf(masterPath);
  if (size > 0 && size < static_cast<std::uintmax_t>(kMasterLength)) {
    Tell(FileName(PayrollFile::kMaster) +
         " is damaged (shorter than one record).  It is left as it is.");
    return false;
  }
  if (size >= static_cast<std::uintmax_t>(kMasterLength)) {
    OpenFile(PayrollFile::kMaster);
    files().Read(1, 1);
    const MasterRecord existing(MasterBytes::From(files().Buffer(1).data()));
    files().Close(1);
    MessageReply("{12}>>> Payroll files already exist for " + existing.companyName() +
                 "  You must use a NEW designation.");
    return false;
  }
  return YearFilesFree();
}

bool Payset::YearFilesFree() {
  // Files of the year that lie about without a master file would be taken
  // as this client's: they are neither used nor overwritten.
  for (PayrollFile f : {PayrollFile::kEmployeeData, PayrollFile::kTax, PayrollFile::kHistory}) {
    if (SizeOf(PathOf(f)) > 0) {
      MessageReply("{12}>>> " + FileName(f) +
                   " already exists without a master file.  You must use a NEW designation.");
      return false;
    }
  }
  return true;
}

void Payset::CreateFiles() {
  ScreenTitle("Creating Payroll Files from Scratch");
  PrintAt(0, 3, "Creating Master File ...");
  OpenFile(PayrollFile::kMaster);
  const MasterRecord m = MasterRecord::Initial();
  files().Buffer(1).assign(m.bytes.begin(), m.bytes.end());
  files().Write(1, 1);
  files().Close(1);
  SetMaster(m);

  PrintAt(0, 4, "Creating Employee Data Files ...");
  OpenFile(PayrollFile::kEmployeeData);
  const EmployeeData placeholder = EmployeeData::Placeholder();
  files().Buffer(2).assign(placeholder.bytes.begin(), placeholder.bytes.end());
  files().Write(2, 1);
  files().Close(2);

  PrintAt(0, 5, "Creating Tax File ...");
  CreateTaxFile();
  PrintAt(0, 6, "Creating Code File ...");
  CreateCodeFile();

  PrintAt(0, 7, "Creating Earnings History File ...");
  OpenFile(PayrollFile::kHistory);
  files().Buffer(5).assign(kHistoryLength, 0);
  files().Write(5, 1);
  files().Close(5);
}

bool Payset::CopyTemplate(PayrollFile templ, int file) {
  // A template that is not there is not created: the program drive stays
  // as it was.
  const std::string path = PathOf(templ);
  if (SizeOf(path) == 0) return false;
  const PayrollFileLayout& layout = LayoutOf(templ);
  OpenOnDrive(drive(0), FileName(templ), layout.fileNumber, layout.recordLength);
  const long count = files().Count(layout.fileNumber);
  for (long r = 1; r <= count; ++r) {
    files().Read(layout.fileNumber, r);
    files().Buffer(file) = files().Buffer(layout.fileNumber);
    files().Write(file, r);
  }
  files().Close(layout.fileNumber);
  return count > 0;
}

void Payset::CreateTaxFile() {
  OpenFile(PayrollFile::kTax);
  if (!CopyTemplate(PayrollFile::kTemplateTax, 3)) {
    const TaxTable t = TaxTable::Defaults();
    for (int row = 0; row < kTaxRows; ++row) {
      files().Buffer(3) = t.Record(row);
      files().Write(3, row + 1);
    }
  }
  files().Close(3);
}

void Payset::CreateCodeFile() {
  // The code file serves every year of the client: one that holds records
  // keeps the client's codes.
  OpenFile(PayrollFile::kCode);
  if (files().Count(4) == 0 && !CopyTemplate(PayrollFile::kTemplateCode, 4)) {
    for (const CodeWrite& w : DefaultCodeWrites()) {
      files().Buffer(4).assign(w.bytes.bytes.begin(), w.bytes.bytes.end());
      files().Write(4, w.record);
    }
  }
  files().Close(4);
}

}  // namespace kp::payroll
