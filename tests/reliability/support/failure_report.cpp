/*
 * Splits a failure report into its fields with one regular expression, and checks a message
 * against a fixed list by exact comparison.
 */
#include "failure_report.h"

#include <regex>

namespace reliability {

std::optional<FailureReport> ParseFailureReport(const std::string& err) {
  // The module must fill eight places with capitals or blanks, so its padding stays in the result,
  // and the address accepts only upper-case hex digits.
  static const std::regex k_report(
      "\r\n([^\r\n]+) in module ([A-Z ]{8}) at address ([0-9A-F]{4}:[0-9A-F]{4})\r\n");
  std::smatch m;
  if (!std::regex_match(err, m, k_report))
    return std::nullopt;
  return FailureReport{m[1], m[2], m[3]};
}

bool IsProgramMessage(const std::string& message) {
  static const char* const k_messages[] = {
      "File not found", "Path not found",         "Bad file name",     "Path/File access error",
      "Disk full",      "Input past end of file", "Bad record number", "Illegal function call",
      "Overflow",       "File already open",      "Device I/O error",  "Too many files",
      "File too large", "Out of memory"};
  for (const char* m : k_messages)
    if (message == m)
      return true;
  return false;
}

}  // namespace reliability
