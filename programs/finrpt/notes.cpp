// Notes to financial statements: a text file from a word processor, printed
// line by line as it stands. The file is named by a plain file name on one of
// the drives A to J, so a name can never reach outside that drive's
// directory.
#include <system_error>

#include "core/file_layer.h"
#include "core/paths.h"
#include "core/report.h"
#include "core/text.h"
#include "programs/finrpt/finrpt.h"

namespace kp {

namespace {

constexpr std::uint8_t kEndOfText = 26;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kTab = 9;
constexpr int kTabStop = 8;

// A folder as the screen has room for: its last part when it is long.
std::string Shortened(const std::string& folder, std::size_t width) {
  if (folder.size() <= width) return folder;
  return "..." + folder.substr(folder.size() - (width - 3));
}

}  // namespace

std::string Finrpt::ReadDriveLetter() {
  // A one-key answer: the read asks the service for one key (n 1), then the
  // answer is taken back as every one-key answer is.
  kv().ReadLine(1);
  TakeReply();
  kv().ReadKeyField();
  return TakeReply();
}

void Finrpt::ShowDriveFolders() {
  Print("The drives are these folders:");
  LineBreak();
  for (char letter = 'A'; letter <= 'J'; ++letter) {
    const std::string drive = std::string(1, letter) + ":";
    kv().ResolvePath(1, drive + "^X");
    if (kv().number() == 0 || kv().text().empty()) continue;
    const std::string folder = std::filesystem::path(kv().text()).parent_path().string();
    Print("  " + drive + " " + Shortened(folder, 72));
    LineBreak();
  }
  LineBreak();
}

void Finrpt::PrintNoteText(const std::vector<std::uint8_t>& bytes, std::size_t length) {
  // A line ends at a CR, at the LF of a file with Linux line ends, or both
  // together; a form feed starts a new page; a tab goes to the next stop.
  std::string line;
  bool afterCr = false;
  const auto endLine = [&] {
    printer().Text(line).EndLine();
    line.clear();
    LinePrinted(1);
  };
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t c = bytes[i];
    if (c == kEndOfText) break;
    const bool lfOfCrLf = c == kLineFeed && afterCr;
    afterCr = c == kCarriageReturn;
    if (lfOfCrLf) continue;
    if (c == kCarriageReturn || c == kLineFeed) {
      endLine();
    } else if (c == kFormFeed) {
      if (!line.empty()) endLine();
      printer().Text("\f");
    } else if (c == kTab) {
      line.append(static_cast<std::size_t>(kTabStop - static_cast<int>(line.size()) % kTabStop),
                  ' ');
    } else {
      AppendReportText(line, std::string_view(reinterpret_cast<const char*>(&c), 1));
    }
  }
  printer().Text(line).Text(" ").EndLine();
}

void Finrpt::PrintNotes() {
  for (;;) {
    kv().ClearScreen();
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
      if (RefuseCommandKey()) continue;
      if (name.empty() || name.size() > 12 || !IsPlainFileName(name)) {
        SignalInvalid();
        continue;
      }
      if (name.find('.') == std::string::npos && name.size() > 8) continue;
      break;
    }

    ShowDriveFolders();
    std::string drive;
    for (;;) {
      Print("What drive is " + name + " on ?");
      const std::string key = text::Upper(ReadDriveLetter());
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
        if (std::optional<std::vector<std::uint8_t>> read = ReadDriveFile(drive + ":", name))
          bytes = std::move(*read);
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

    // The notes go out as every report does: to the output the user
    // chooses, under the suite's page headings.
    StartReport("Notes to Financial Statements - " + name);
    PrintNoteText(bytes, length);
    EndReport();

    Print("Document printed. Press ENTER to print a different document :");
    ReadLine();
  }
}

}  // namespace kp
