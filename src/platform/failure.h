// A fatal failure: one of the program's own messages, the module in which it
// struck and a stable number for the place in the code. Every file operation
// that fails throws one; the entry catches it and writes the report.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// A module of the program as its failure reports name it: a number and a
// name of at most eight characters. Each unit that reports failures declares
// its own beside its sites (a window's in its own file); the platform knows
// only the entry's, which its own operations and the quote files report.
struct Module {
  std::uint16_t number;
  std::string_view name;
  friend constexpr bool operator==(const Module&, const Module&) = default;
};

inline constexpr Module kStartupModule{0x0001, "STARTUP"};

// Where an operation stands in the code: its module and a number that stays
// the same from build to build.
struct Site {
  Module module;
  std::uint16_t address;
};

class Failure : public std::runtime_error {
 public:
  Failure(std::string message, Site site) : std::runtime_error(std::move(message)), site_(site) {}
  Site site() const { return site_; }

 private:
  Site site_;
};

// The messages the program can meet.
namespace msg {
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kPathNotFound = "Path not found";
inline constexpr const char* kBadFileName = "Bad file name";
inline constexpr const char* kAccessError = "Path/File access error";
inline constexpr const char* kDiskFull = "Disk full";
inline constexpr const char* kInputPastEnd = "Input past end of file";
inline constexpr const char* kBadRecordNumber = "Bad record number";
inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kOverflow = "Overflow";
inline constexpr const char* kFileAlreadyOpen = "File already open";
// Conditions the DOS messages above do not cover.
inline constexpr const char* kDeviceIoError = "Device I/O error";
inline constexpr const char* kTooManyFiles = "Too many files";
inline constexpr const char* kFileTooLarge = "File too large";
inline constexpr const char* kOutOfMemory = "Out of memory";
}  // namespace msg

// The module name as the report spells it, padded with blanks to eight.
std::string ModuleName(Module module);

// "\r\n<message> in module <NAME    > at address 0001:00A0\r\n"
std::string FormatReport(const Failure& failure);

}  // namespace platform
