// Run-time errors and the ways control leaves an option.
#pragma once

#include <stdexcept>
#include <string>

namespace kp {

// A run-time error of the suite, with the BASIC-style error number the user
// sees (53 file not found, 61 disk full, 201 end-marker bytes in a record, ...).
class RunError : public std::runtime_error {
 public:
  RunError(int number, std::string file, const std::string& what)
      : std::runtime_error(what), number_(number), file_(std::move(file)) {}
  int number() const { return number_; }
  const std::string& file() const { return file_; }

 private:
  int number_;
  std::string file_;
};

// Unwinds to the menu loop: Esc, "back to the menu" at an error, a stopped
// report.
struct BackToMenu {};
// Ctrl+C at any entry: files closed, run flag cleared, program ends.
struct EmergencyStop {};
// Leaving the program by hand-over to the named program (empty: none).
struct HandOver {
  std::string next;
};

// What the user chose at a run-time error that lets the program go on.
enum class ErrorChoice { kRetry, kContinue };

// The one error handler of a program. Handle returns the user's choice, or
// throws BackToMenu when the user chose the menu.
class ErrorHandler {
 public:
  virtual ~ErrorHandler() = default;
  virtual ErrorChoice Handle(int number, const std::string& fileName) = 0;
};

// Error numbers used by the suite's own code.
enum ErrorNumber : int {
  kErrIllegalFunction = 5,
  kErrOverflow = 6,
  kErrSubscript = 9,
  kErrDivisionByZero = 11,
  kErrBadFileNumber = 52,
  kErrFileNotFound = 53,
  kErrDeviceIo = 57,
  kErrDiskFull = 61,
  kErrBadRecordNumber = 63,
  kErrBadFileName = 64,
  kErrPermissionDenied = 70,
  kErrPathAccess = 75,
  kErrEndMarkerRecord = 201,
};

// Meaning of an error number in words.
const char* ErrorText(int number);

}  // namespace kp
