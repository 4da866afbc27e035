/*
 * Maps an error number to a fixed English text through one switch, without any state; the texts
 * are string literals, so the returned pointer stays valid for the whole run and is not the
 * caller's to free.
 */
#include "core/errors.h"

namespace kp {

const char* ErrorText(int number) {
  switch (number) {
    case 5: return "Illegal function call";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 11: return "Division by zero";
    case 24: return "Device timeout";
    case 25: return "Device fault";
    case 27: return "Out of paper";
    case 52: return "Bad file number";
    case 53: return "File not found";
    case 54: return "Bad file mode";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 62: return "Input past end";
    case 63: return "Bad record number";
    case 64: return "Bad file name";
    case 67: return "Too many files";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 75: return "Path/file access error";
    case 76: return "Path not found";
    case 201: return "Record begins with the end-marker bytes";
    // Numbers with no case, such as 8, end here, so the result is never null.
    default: return "Unprintable error";
  }
}

}  // namespace kp
