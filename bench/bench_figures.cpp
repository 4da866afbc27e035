/*
 * Turns text from measured processes and the command line into numbers, and numbers into the short
 * texts of the tables. Parsing is lenient: text that holds no number becomes 0 or is dropped, with
 * no error raised. ParseSizes builds on SplitList and ParseSize; Time, Mb and Ratio build on
 * Fixed.
 */
#include "bench/bench_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kp::bench {

namespace fs = std::filesystem;

std::map<std::string, std::string> KeyValues(const std::string& text) {
  std::map<std::string, std::string> kv;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The first '=' splits the line, so a value may hold further ones; a repeated key keeps its
    // last value.
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return kv;
}

double Number(const std::map<std::string, std::string>& kv, const std::string& key) {
  auto it = kv.find(key);
  return it == kv.end() ? 0 : std::strtod(it->second.c_str(), nullptr);
}

long ParseSize(const std::string& text) {
  // strtod stops at the suffix: "1.5M" gives 1.5 and a scale of 1e6, hence 1500000. Text without a
  // number gives 0, which ParseSizes drops.
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  double scale = 1;
  if (end != nullptr && (*end == 'k' || *end == 'K')) scale = 1e3;
  if (end != nullptr && (*end == 'm' || *end == 'M')) scale = 1e6;
  return static_cast<long>(std::llround(v * scale));
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream s(text);
  std::string item;
  while (std::getline(s, item, ',')) {
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

std::vector<long> ParseSizes(const std::string& text) {
  std::vector<long> sizes;
  for (const std::string& item : SplitList(text)) {
    const long n = ParseSize(item);
    if (n > 0) sizes.push_back(n);
  }
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

std::string Fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string Time(double seconds) {
  if (seconds < 0.01) return Fixed(seconds * 1000, 2) + " ms";
  if (seconds < 1) return Fixed(seconds * 1000, 0) + " ms";
  return Fixed(seconds, 2) + " s";
}

std::string Mb(long kb) {
  if (kb >= 1024 * 1024) return Fixed(static_cast<double>(kb) / 1024.0 / 1024.0, 2) + " GB";
  return Fixed(static_cast<double>(kb) / 1024.0, 1) + " MB";
}

std::string Lines(long n) {
  // Only whole multiples are shortened: 1500000 becomes "1500k" and 1234 stays as it is.
  if (n >= 1000000 && n % 1000000 == 0) return std::to_string(n / 1000000) + "M";
  if (n >= 1000 && n % 1000 == 0) return std::to_string(n / 1000) + "k";
  return std::to_string(n);
}

std::string Ratio(double r) { return Fixed(r, r < 10 ? 2 : 1) + "x"; }

// Sorts its own copy, so the caller's values keep their order. For an even count the middle two
// are averaged: 1, 2, 4, 9 gives 3.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long AvailableMemoryKb() {
  std::ifstream f("/proc/meminfo");
  std::string key;
  long value = 0;
  std::string unit;
  while (f >> key >> value >> unit) {
    if (key == "MemAvailable:") return value;
  }
  return 0;
}

std::string Digest(const std::vector<fs::path>& files) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
  };
  std::vector<char> buffer(1 << 20);
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    // One unreadable file voids the whole digest, so a partial set does not pass for a complete
    // one.
    if (!in) return "";
    // Only the name goes in, not the directory, so the same outputs under another work directory
    // give the same digest. The extra byte is the string's closing NUL, which keeps the name apart
    // from the contents.
    const std::string name = f.filename().string();
    mix(name.data(), name.size() + 1);
    // A short last block makes read fail but still leaves gcount above 0, so the tail is mixed in
    // too: 2.5 MiB goes in as 1, 1 and 0.5 MiB.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      mix(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
  }
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::map<std::string, std::string> ReadDigests(const fs::path& path) {
  std::map<std::string, std::string> d;
  std::ifstream in(path);
  std::string op, digest;
  while (in >> op >> digest) d[op] = digest;
  return d;
}

}  // namespace kp::bench
