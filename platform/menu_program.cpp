#include "platform/menu_program.h"

#include <unistd.h>

#include "core/errors.h"
#include "platform/clients.h"

namespace kp::platform {

void MenuProgram::InitialValues() {
  installed_.clear();
  for (const SuiteProgram& p : SuitePrograms()) {
    kv().ResolvePath(1, drive(0) + "^" + p.name);
    if (kv().number() != 0 && !kv().text().empty() && ::access(kv().text().c_str(), X_OK) == 0)
      installed_.push_back(p);
  }
}

std::vector<std::string> MenuProgram::OptionLabels() const {
  std::vector<std::string> labels = {"Change Client/System Date"};
  for (const SuiteProgram& p : installed_) labels.emplace_back(p.label);
  labels.emplace_back("Exit");
  return labels;
}

void MenuProgram::RunOption(int option) {
  if (option == 1) {
    ChangeClient();
    return;
  }
  const std::size_t index = static_cast<std::size_t>(option - 2);
  if (index < installed_.size()) {
    kv().PutSharedValue(kValRunFlag, "66");
    throw HandOver{installed_[index].name};
  }
  // Exit: the session ends; programs need "kv start" again.
  kv().PutSharedValue(kValRunFlag, "");
  throw HandOver{""};
}

void MenuProgram::ChangeClient() {
  ReadSessionClient();
  const std::string before = clientCode();
  try {
    ClientDateDialog("");
  } catch (const BackToMenu&) {
    // Esc at the client list after "Choose another client" (which cleared
    // the client to ask for one): the session keeps the client it had.
    if (clientCode().empty() && !before.empty()) SetClientCode(before);
    throw;
  }
  TakeCompanyName();
}

void MenuProgram::TakeCompanyName() {
  // The session's client: a date change keeps it, a new one replaced it.
  ReadSessionClient();
  std::optional<std::string> name;
  if (!clientCode().empty()) {
    kv().ResolvePath(1, drive(1) + "^C" + clientCode() + PeriodCode() + ".GL1");
    if (kv().number() != 0) name = ChartCompanyName(kv().text());
  }
  // A client without a chart for the period has no company name yet.
  SetCompanyName(name.value_or(""));
}

}  // namespace kp::platform
