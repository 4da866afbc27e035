// Sets of files replaced together: each member written to a temporary, then
// one marker naming them all commits the set, then each takes its name. A
// set found with its marker (a replacement cut short) is finished first.
#include "core/file_layer.h"
#include "core/text.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "core/paths.h"

namespace kp {

namespace fs = std::filesystem;

namespace {

// One line per member: its temporary's name and its own, both in the set's
// directory.
constexpr std::string_view kMarkerHead = "KESTROVAN FILE SET 1\n";

struct MarkerEntry {
  std::string temp;
  std::string target;
};

// Entries of a marker; a line that is not a temporary of a plain name beside
// its target is ignored (a marker is file content, trusted no further).
std::vector<MarkerEntry> ParseMarker(std::string_view text) {
  std::vector<MarkerEntry> entries;
  if (!text.starts_with(kMarkerHead)) return entries;
  text.remove_prefix(kMarkerHead.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    MarkerEntry e{std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))};
    if (IsPlainFileName(e.temp) && IsPlainFileName(e.target) && IsTemporaryName(e.temp) &&
        e.temp.size() == e.target.size() + 8 && e.temp.starts_with(e.target)) {
      entries.push_back(std::move(e));
    }
  }
  return entries;
}

// Reads a marker without the error convention (cleanup never asks).
// nullopt when it cannot be read: never an empty marker, which would let
// the temporaries it names go and leave the set half replaced.
std::optional<std::string> ReadMarkerQuietly(FileSystem& fs, const std::string& path) {
  int fd = -1;
  if (fs.Open(path, OpenMode::kRead, fd) != 0) return std::nullopt;
  long long size = 0;
  std::string text;
  int err = fs.Size(fd, size);
  if (err == 0 && size >= 0 && size < (1 << 20)) {
    text.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    err = fs.ReadAt(fd, text.data(), text.size(), 0, done);
    text.resize(done);
  }
  fs.Close(fd);
  if (err != 0) return std::nullopt;
  return text;
}

bool IsMarkerName(std::string_view name) {
  return name.size() > 4 && name.substr(name.size() - 4) == ".SET";
}

}  // namespace

void RemoveStaleTemporaries(const fs::path& directory, std::string_view targetName) {
  FileSystem& fs = CurrentFileSystem();
  const std::string dir = directory.empty() ? std::string(".") : directory.string();
  std::vector<std::string> names;
  if (fs.List(dir, names) != 0) return;
  std::vector<std::string> candidates;
  std::set<std::string> committed;  // named by a set's marker: its next open puts them in place
  for (const std::string& name : names) {
    if (IsMarkerName(name)) {
      const std::string path = (directory / name).string();
      if (std::optional<std::string> text = ReadMarkerQuietly(fs, path)) {
        for (MarkerEntry& e : ParseMarker(*text)) committed.insert(std::move(e.temp));
      } else if (FileKind kind = FileKind::kNone;
                 fs.Kind(path, kind) != 0 || kind == FileKind::kRegular) {
        return;  // a marker not read could name any of them: none is removed
      }
    } else if (IsTemporaryName(name) &&
               (targetName.empty() ||
                (name.size() == targetName.size() + 8 && name.starts_with(targetName)))) {
      candidates.push_back(name);
    }
  }
  for (const std::string& name : candidates) {
    if (committed.count(name) != 0) continue;
    const std::string path = (directory / name).string();
    FileKind kind = FileKind::kNone;
    if (fs.Kind(path, kind) != 0) continue;
    if (kind != FileKind::kRegular) {
      if (kind == FileKind::kLink) fs.Remove(path);  // planted: never ours
      continue;
    }
    int fd = -1;
    if (fs.Open(path, OpenMode::kReadWrite, fd) != 0) continue;
    // Its writer holds it locked while it lives.
    if (fs.Lock(fd, LockMode::kExclusive, 0, 0, false) == 0) fs.Remove(path);
    fs.Close(fd);
  }
}

// --- sets -------------------------------------------------------------------------

bool FileSetLock::Take(const FileSet& set, LockMode mode, bool wait) {
  Release();
  const fs::path lockPath = set.LockPath();
  for (;;) {
    int err = 0;
    if (mode == LockMode::kShared) {
      // A reader never creates the lock file: without one no replacement
      // was ever begun here (and a drive that cannot be written reads on).
      err = file_.TryOpen(lockPath, OpenMode::kRead);
      if (err == ENOENT) {
        held_ = true;
        return true;
      }
      if (err == 0) err = file_.TryLock(LockMode::kShared, 0, 0, wait);
      if (err == 0 && FileExists(set.MarkerPath())) {
        // A replacement was cut short: finished (or rolled back) under the
        // exclusive lock, then the shared lock is taken afresh.
        err = file_.TryOpen(lockPath, OpenMode::kReadWrite);
        if (err == 0) err = file_.TryLock(LockMode::kExclusive, 0, 0, wait);
        if (err == 0 && !RecoverFileSet(set)) {
          file_.Close();
          return false;
        }
        if (err == 0) err = file_.TryLock(LockMode::kShared, 0, 0, wait);
      } else if (err == 0) {
        RemoveStaleTemporaries(set.directory);  // what a failed writer could not remove
      }
    } else {
      err = file_.TryOpen(lockPath, OpenMode::kReadWriteCreate);
      if (err == 0) err = file_.TryLock(LockMode::kExclusive, 0, 0, wait);
      if (err == 0 && FileExists(set.MarkerPath()) && !RecoverFileSet(set)) {
        file_.Close();
        return false;
      }
    }
    if (err == 0) {
      held_ = true;
      return true;
    }
    file_.Close();
    if (!RetryAfter(FileError(err, lockPath, "lock",
                              err == EAGAIN ? "another station is using these files" : ""))) {
      return false;
    }
  }
}

void FileSetLock::Release() {
  file_.Close();
  held_ = false;
}

namespace {

struct Temporary {
  std::string name;  // the member's own name
  std::string temp;  // its temporary's path
  int fd = -1;
};

void Discard(FileSystem& fs, std::vector<Temporary>& temps) {
  for (Temporary& t : temps) {
    if (t.fd >= 0) fs.Close(t.fd);
    if (!t.temp.empty()) fs.Remove(t.temp);
  }
  temps.clear();
}

// A streamed member's failure, carried out of its writer.
struct SinkFailed {
  int err;
};

class TemporarySink : public FileSink {
 public:
  TemporarySink(FileSystem& fs, int fd) : fs_(fs), fd_(fd) {}
  void Append(std::span<const std::uint8_t> bytes) override { WriteAt(bytes, end_); }
  void WriteAt(std::span<const std::uint8_t> bytes, std::uint64_t offset) override {
    if (const int err =
            fs_.WriteAt(fd_, bytes.data(), bytes.size(), static_cast<long long>(offset))) {
      throw SinkFailed{err};
    }
    end_ = std::max(end_, offset + bytes.size());
  }
  void ReadAt(std::span<std::uint8_t> bytes, std::uint64_t offset) override {
    std::size_t done = 0;
    if (const int err =
            fs_.ReadAt(fd_, bytes.data(), bytes.size(), static_cast<long long>(offset), done)) {
      throw SinkFailed{err};
    }
    if (done != bytes.size()) throw SinkFailed{EIO};
  }

 private:
  FileSystem& fs_;
  int fd_;
  std::uint64_t end_ = 0;
};

// A member written to a new temporary beside `path` (synced with the others
// before the commit); the temporary joins `temps` even when that fails, so
// that it is discarded.
int WriteTemporary(FileSystem& fs, const SetMember& f, const fs::path& path,
                   std::vector<Temporary>& temps) {
  Temporary t{f.name, {}, -1};
  int err = fs.CreateTemporary(path.string(), t.temp, t.fd);
  temps.push_back(t);
  if (err == 0 && f.write) {
    TemporarySink sink(fs, t.fd);
    try {
      f.write(sink);
    } catch (const SinkFailed& e) {
      err = e.err;
    } catch (...) {
      Discard(fs, temps);
      throw;
    }
  } else if (err == 0) {
    err = fs.WriteAt(t.fd, f.bytes.data(), f.bytes.size(), 0);
  }
  return err;
}

// The commit: the marker, naming every temporary, takes its name.
int WriteMarker(FileSystem& fs, const std::string& markerPath, const std::vector<Temporary>& temps,
                bool& committed) {
  std::string marker(kMarkerHead);
  for (const Temporary& t : temps)
    marker += fs::path(t.temp).filename().string() + "\t" + t.name + "\n";
  std::string markerTemp;
  int markerFd = -1;
  int err = fs.CreateTemporary(markerPath, markerTemp, markerFd);
  if (err == 0) err = fs.WriteAt(markerFd, marker.data(), marker.size(), 0);
  if (err == 0) err = fs.Sync(markerFd);
  if (err == 0) {
    err = fs.Rename(markerTemp, markerPath);
    committed = err == 0;
  }
  if (markerFd >= 0) fs.Close(markerFd);
  if (!committed && !markerTemp.empty()) fs.Remove(markerTemp);
  return err;
}

}  // namespace

bool ReplaceFileSet(const FileSet& set, const std::vector<SetMember>& files, FileSetLock* held) {
  for (const SetMember& f : files) {
    if (!IsPlainFileName(f.name))
      throw FileError(EINVAL, set.directory / f.name, "write", "not a plain file name");
  }
  FileSetLock own;
  if (held == nullptr || !held->held()) {
    if (!own.Take(set, LockMode::kExclusive)) return false;
  }
  FileSystem& fs = CurrentFileSystem();
  const std::string dir = set.directory.empty() ? std::string(".") : set.directory.string();
  const std::string markerPath = set.MarkerPath().string();
  for (;;) {
    std::vector<Temporary> temps;
    int err = 0;
    fs::path failed;
    std::string operation = "write";
    for (const SetMember& f : files) {
      failed = set.directory / f.name;
      err = WriteTemporary(fs, f, failed, temps);
      if (err != 0) break;
    }
    if (err == 0) {
      std::vector<int> fds;
      fds.reserve(temps.size());
      for (const Temporary& t : temps) fds.push_back(t.fd);
      failed = set.directory;
      err = fs.SyncAll(fds);
    }
    // The commit: the marker, naming every temporary, takes its name.
    bool committed = false;
    if (err == 0) {
      failed = set.MarkerPath();
      err = WriteMarker(fs, markerPath, temps, committed);
      if (committed) err = fs.SyncDirectory(dir);
    }
    if (!committed) {
      Discard(fs, temps);
      if (!RetryAfter(FileError(err, failed, operation,
                                "nothing was replaced: the " + text::Count(files.size(), "file") +
                                    " of the set are as they were"))) {
        return false;
      }
      continue;
    }
    // Committed: from here on the new set wins, whatever happens.
    std::size_t placed = 0;
    for (Temporary& t : temps) {
      if (err != 0) break;
      failed = set.directory / t.name;
      err = fs.Rename(t.temp, failed.string());
      if (err == 0) ++placed;
    }
    if (err == 0) {
      failed = set.directory;
      err = fs.SyncDirectory(dir);
    }
    if (err == 0) {
      failed = set.MarkerPath();
      err = fs.Remove(markerPath);
    }
    if (err == 0) err = fs.SyncDirectory(dir);
    for (Temporary& t : temps) {
      if (t.fd >= 0) fs.Close(t.fd);
    }
    if (err == 0) return true;
    if (!RetryAfter(FileError(
            err, failed, placed < temps.size() ? "replace" : "finish the replacement of",
            "the new set is committed: " + std::to_string(placed) + " of " +
                text::Count(files.size(), "file") +
                " are in place, the rest are put in place when the files are next opened"))) {
      return false;
    }
    return RecoverFileSet(set);
  }
}

bool RecoverFileSet(const FileSet& set) {
  FileSystem& fs = CurrentFileSystem();
  const std::string dir = set.directory.empty() ? std::string(".") : set.directory.string();
  const fs::path markerPath = set.MarkerPath();
  for (;;) {
    int err = 0;
    fs::path failed = markerPath;
    FileKind kind = FileKind::kNone;
    err = fs.Kind(markerPath.string(), kind);
    if (err == 0 && kind == FileKind::kLink) {
      err = fs.Remove(markerPath.string());  // planted: never ours
    } else if (err == 0 && kind == FileKind::kRegular) {
      std::optional<std::string> text = ReadMarkerQuietly(fs, markerPath.string());
      if (!text) err = EIO;
      for (const MarkerEntry& e : text ? ParseMarker(*text) : std::vector<MarkerEntry>{}) {
        const std::string temp = (set.directory / e.temp).string();
        FileKind tempKind = FileKind::kNone;
        err = fs.Kind(temp, tempKind);
        if (err == 0 && tempKind == FileKind::kRegular) {
          failed = set.directory / e.target;
          err = fs.Rename(temp, failed.string());
        }
        if (err != 0) break;
      }
      if (err == 0) err = fs.SyncDirectory(dir);
      if (err == 0) {
        failed = markerPath;
        err = fs.Remove(markerPath.string());
      }
      if (err == 0) err = fs.SyncDirectory(dir);
    }
    if (err == 0) {
      RemoveStaleTemporaries(set.directory);
      return true;
    }
    if (!RetryAfter(FileError(
            err, failed, "finish the replacement of",
            "the set's new files are committed and are put in place when this succeeds"))) {
      return false;
    }
  }
}

}  // namespace kp
