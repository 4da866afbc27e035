#include <system_error>

#include "platform/kv_run_parts.h"
#include "platform/session_store.h"

namespace kp::platform::kv_run {

namespace fs = std::filesystem;

namespace {

std::string Substitute(std::string text, const std::string& client, const std::string& period) {
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"{client}", client}, {"{period}", period}}) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

// The file is whole or absent: written beside the target, then renamed.
void Replace(const fs::path& from, const fs::path& to) {
  const std::optional<std::string> bytes = ReadFileText(from);
  if (!bytes) throw Trouble{"the report file " + from.string() + " is gone"};
  if (std::string error = WriteFileAtomically(to, *bytes); !error.empty()) {
    throw Trouble{"cannot write " + to.string() + ": " + error};
  }
}

// The next report starts a new page of the same file.
void Append(const fs::path& from, const fs::path& to) {
  const std::optional<std::string> bytes = ReadFileText(from);
  const std::optional<std::string> before = ReadFileText(to);
  if (!bytes || !before) throw Trouble{"the report file " + from.string() + " is gone"};
  if (std::string error = WriteFileAtomically(to, *before + "\f" + *bytes); !error.empty()) {
    throw Trouble{"cannot write " + to.string() + ": " + error};
  }
}

}  // namespace

fs::path Delivery::Deliver(const JobReport& report, const std::string& client,
                           const std::string& period) {
  if (d_.where.empty()) return report.path;  // stays in the spool
  const std::string where = Substitute(d_.where, client, period);
  std::error_code ec;
  fs::path target = where;
  const bool folder = where.back() == '/' || fs::is_directory(target, ec);
  if (folder) target /= report.stem + d_.device->extension;
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec)
      throw Trouble{"cannot create the folder " + target.parent_path().string() + ": " +
                    ec.message()};
  }
  // The first report of the run replaces what the file held; later ones
  // of the same name follow it.
  if (written_.count(fs::absolute(target, ec)) == 0) {
    Replace(report.path, target);
  } else if (d_.device->appends) {
    Append(report.path, target);
  } else {
    throw Trouble{"a second report for " + target.string() +
                  ": give a folder (ending in /) or {client} in the name"};
  }
  written_.insert(fs::absolute(target, ec));
  fs::remove(report.path, ec);
  return target;
}

}  // namespace kp::platform::kv_run
