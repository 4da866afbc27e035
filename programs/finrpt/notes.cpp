// Notes to financial statements: a text file from a word processor, sent to
// the printer as it stands. The file is named by a plain file name on one of
// the drives A to J, so a name can never reach outside that drive's
// directory.
#include <system_error>

#include "core/paths.h"
#include "core/file_layer.h"
#include "programs/finrpt/finrpt.h"

namespace kp {

namespace {

constexpr std::uint8_t kEndOfText = 26;
constexpr std::uint8_t kLineFeed = 10;

}  // namespace

void Finrpt::PrintNotes() {
  for (;;) {
    kv.ClearScreen();
    Home();
    PrintAt(10, 0, "*** PRINT NOTES TO FINANCIAL STATEMENTS ***");
    LineBreak();
    LineBreak();
    Print("This routine allows you to print text files created by word processing");
    LineBreak();
    Print("programs such as Wordstar, Volkswriter or Quillmark.");
    LineBreak();
    LineBreak();

    std::string name;
    for (;;) {
      Print("What is the file name ?");
      name = ReadLine();
      LineBreak();
      if (name.empty() || name.size() > 12 || !IsPlainFileName(name)) {
        SignalInvalid();
        continue;
      }
      if (name.find('.') == std::string::npos && name.size() > 8) continue;
      break;
    }

    std::string drive;
    for (;;) {
      Print("What drive is " + name + " on ?");
      const std::string key = UpperCase(ReadOneKey());
      LineBreak();
      if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'J') {
        drive = key;
        break;
      }
      SignalInvalid();
    }

    std::vector<std::uint8_t> bytes;
    if (std::optional<std::filesystem::path> path = PathOf(drive + ":", name)) {
      // A link inside the drive's directory must not lead out of it either.
      std::error_code ec;
      const std::filesystem::path real = std::filesystem::canonical(*path, ec);
      const std::filesystem::path dir = std::filesystem::canonical(path->parent_path(), ec);
      if (!ec && real.parent_path() == dir && std::filesystem::is_regular_file(real, ec)) {
        if (std::optional<std::vector<std::uint8_t>> read = ReadDriveFile(drive + ":", name)) bytes = std::move(*read);
      }
    }
    // Read as two-byte records: an odd last byte is not part of the file.
    const std::size_t length = bytes.size() / 2 * 2;
    if (length == 0) {
      Print(">>> File " + name + " not found on drive " + drive + " <<<");
      LineBreak();
      Print("Press ENTER to try again :");
      ReadLine();
      continue;
    }

    std::string run;
    for (std::size_t i = 0; i < length; ++i) {
      const std::uint8_t c = bytes[i];
      if (c == kEndOfText) break;
      if (c != kLineFeed) run += static_cast<char>(c);
    }
    printer.Text(run).Text(" ").EndLine();

    Print("Document printed. Press ENTER to print a different document :");
    ReadLine();
  }
}

}  // namespace kp
