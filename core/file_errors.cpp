// The file layer's errors and what is in force for the thread: the handler
// that asks the user about a failure, and the file system the layer uses.
#include "core/file_layer.h"

#include <cerrno>
#include <cstring>

namespace kp {

namespace fs = std::filesystem;

// Several causes share one number: a full disk, an exceeded quota and a too large file all give
// 61. The errno itself is kept in FileError, where reason() still tells them apart.
int ErrorNumberFromErrno(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrDiskFull;
    case ENOENT: return kErrFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EAGAIN: return kErrPermissionDenied;
    case ENAMETOOLONG:
    case EINVAL: return kErrBadFileName;
    case EBADF: return kErrBadFileNumber;
    case ELOOP:
    case EISDIR:
    case EXDEV: return kErrPathAccess;
    case ENOTDIR: return 76;
    default: return kErrDeviceIo;
  }
}

namespace {

std::string Describe(int err, const fs::path& path, const std::string& operation,
                     const std::string& detail) {
  std::string text = "cannot " + operation + " " + path.string() + ": " + std::strerror(err);
  if (!detail.empty()) text += "; " + detail;
  return text;
}

// Each thread has a handler and a file system of its own, so a scope opened on one thread changes
// nothing on another.
thread_local ErrorHandler* handlerInForce = nullptr;
thread_local FileSystem* fileSystemInForce = nullptr;
thread_local FileFailure lastFailure;

}  // namespace

// The base class is built before the members, so Describe reads the operation before it is moved
// into operation_.
FileError::FileError(int systemError, const fs::path& path, std::string operation,
                     const std::string& detail)
    : RunError(ErrorNumberFromErrno(systemError), path.filename().string(),
               Describe(systemError, path, operation, detail)),
      systemError_(systemError),
      path_(path),
      operation_(std::move(operation)) {}

std::string FileError::reason() const { return std::strerror(systemError_); }

// A null handler is allowed and makes failures inside the scope throw. Nested scopes must end in
// reverse order, since each puts back what it found.
FileErrorScope::FileErrorScope(ErrorHandler* handler) : previous_(handlerInForce) {
  handlerInForce = handler;
}
FileErrorScope::~FileErrorScope() { handlerInForce = previous_; }

bool FileErrorScope::InForce() { return handlerInForce != nullptr; }

void RememberFileFailure(const FileError& error) {
  lastFailure.file = error.file();
  const std::string what = error.what();
  // Keeps what follows the first ": ", so "cannot open A.DAT: Permission denied" is stored as
  // "Permission denied", with any detail after it.
  const std::size_t reason = what.find(": ");
  lastFailure.reason = reason == std::string::npos ? error.reason() : what.substr(reason + 2);
}

bool RetryAfter(const FileError& error) {
  // Recorded before the throw or the question, so a handler can already read this failure through
  // LastFileFailure.
  RememberFileFailure(error);
  if (handlerInForce == nullptr) throw error;
  return handlerInForce->Handle(error.number(), error.file()) == ErrorChoice::kRetry;
}

FileFailure LastFileFailure() { return lastFailure; }

std::string Excerpt(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  return std::string(text.substr(0, limit)) + "... (" + std::to_string(text.size()) +
         " characters)";
}

FileSystem& CurrentFileSystem() {
  return fileSystemInForce != nullptr ? *fileSystemInForce : PosixFileSystem();
}

UseFileSystem::UseFileSystem(FileSystem& fs) : previous_(fileSystemInForce) {
  fileSystemInForce = &fs;
}
UseFileSystem::~UseFileSystem() { fileSystemInForce = previous_; }

}  // namespace kp
