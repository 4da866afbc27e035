// Reading the lines a measured process prints ("key=value"), and writing
// the figures: sizes, times, memory, ratios, medians, digests of outputs.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kp::bench {

// The "key=value" lines of a process's output.
std::map<std::string, std::string> KeyValues(const std::string& text);
// The number under `key`, 0 when there is none.
double Number(const std::map<std::string, std::string>& kv, const std::string& key);
// "10000", "10k", "1M".
long ParseSize(const std::string& text);
// The items of a comma-separated list, empty ones left out.
std::vector<std::string> SplitList(const std::string& text);
// The sizes of a list, smallest first.
std::vector<long> ParseSizes(const std::string& text);

std::string Fixed(double v, int decimals);
// "0.52 ms", "12 ms", "3.40 s".
std::string Time(double seconds);
// "12.3 MB", "1.20 GB" from kB.
std::string Mb(long kb);
// "10k", "1M", else the number.
std::string Lines(long n);
// "2.31x".
std::string Ratio(double r);
double Median(std::vector<double> v);

// kB of memory the machine can give now (MemAvailable).
long AvailableMemoryKb();
// FNV-1a (64 bits) over the files in order, each name included: a digest of
// an operation's outputs, to compare runs without keeping their files.
std::string Digest(const std::vector<std::filesystem::path>& files);
// "op digest" lines of a digests file; empty when there is none.
std::map<std::string, std::string> ReadDigests(const std::filesystem::path& path);

}  // namespace kp::bench
