/*
 * Turns the words after "run", and the job file they may name, into one Settings. ReadArguments
 * gathers both sources apart and merges them at the end, so command line options win wherever
 * --job stands among them. Dates, client codes and the output are still plain text at that point;
 * Run applies CheckDate, ClientCode and ParseOutput to the merged result. Wrong input leaves by
 * throwing Usage, an unreadable job file by throwing Trouble.
 */
#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/text.h"
#include "platform/cp437.h"
#include "platform/kv_run_parts.h"

namespace kp::platform::kv_run {

// Empty parts are kept, so n separators give n + 1 parts: "A,,B" gives "A", "" and "B", and an
// empty text gives one empty part. In a --choose list such a part is the ENTER answer.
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
  if (c.empty() || c.size() > 2)
    throw Usage{"a client code has 1 or 2 characters: \"" + code + "\""};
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
  // ok comes first in the test, so digit does not index past a text of the wrong length, such as
  // "3/31/95" with 7 characters. The form must be settled before stoi below, which throws on text
  // without digits.
  for (std::size_t i : {0, 1, 3, 4, 6, 7}) ok = ok && digit(i);
  if (!ok) throw Usage{"the date must have the form MM/DD/YY: \"" + d + "\""};
  const int month = std::stoi(d.substr(0, 2)), day = std::stoi(d.substr(3, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) throw Usage{"no such date: \"" + d + "\""};
}

namespace {

void AddChoices(std::vector<JobAnswer>& answers, const std::string& list) {
  for (const std::string& word : Split(list, ','))
    answers.push_back(ParseJobAnswer(Utf8ToCp437(word)));
}

Settings ReadJobFile(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw Trouble{"cannot read the job file " + file + ": " + std::strerror(errno)};
  Settings s;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Lets job files with CR LF line ends read the same; otherwise the CR would stick to the
    // value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const std::size_t blank = line.find(' ', start);
    const std::string word =
        line.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
    // The value is everything after the first blank, further blanks included, so an answer can
    // begin with a blank.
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
      // choose and answer lines add to the same list, so their order in the file is the order of
      // the answers.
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

}  // namespace

Settings ReadArguments(const std::vector<std::string>& words, std::optional<std::string>& home) {
  Settings job, line;
  std::optional<std::vector<JobAnswer>> answers;
  bool allClients = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    // Taking a value moves i on, so the loop does not see it again as an option or a program name.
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
  // Naming clients on the command line cancels an all-clients line of the job file, and
  // --all-clients below drops its client list.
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
  // The whole list is replaced, not extended, so answers from the job file do not mix with those
  // given as options.
  if (answers) s.answers = answers;
  s.trace = s.trace || line.trace;
  // Only a job file that holds both settings gets here with both set, as each option above clears
  // the other one.
  if (s.clients && s.allClients) throw Usage{"give a client list or --all-clients, not both"};
  return s;
}

// Only the first colon splits: "PDF:out/{client}.pdf" gives the entry pdf and the place
// "out/{client}.pdf". "text" alone leaves where empty, while "text:" is refused.
Destination ParseOutput(const std::string& text) {
  const std::size_t colon = text.find(':');
  const std::string name = text::Lower(text.substr(0, colon));
  for (const JobOutputDevice& d : JobOutputDevices()) {
    if (d.name != name) continue;
    Destination dest{&d, colon == std::string::npos ? "" : text.substr(colon + 1)};
    if (colon != std::string::npos && dest.where.empty())
      throw Usage{"--output " + text + ": nothing after the colon"};
    return dest;
  }
  std::string names;
  for (const JobOutputDevice& d : JobOutputDevices()) names += (names.empty() ? "" : ", ") + d.name;
  throw Usage{"no output device \"" + name + "\" (there are: " + names + ")"};
}

}  // namespace kp::platform::kv_run
