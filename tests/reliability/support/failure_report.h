// Reading the program's fatal failure report back from its standard error.
#pragma once

#include <optional>
#include <string>

namespace reliability {

struct FailureReport {
  std::string message;  // "Disk full"
  std::string module;   // "STARTUP " (padded to eight)
  std::string address;  // "0001:00A0"
};

// The report when `err` holds exactly one, nothing before or after it.
std::optional<FailureReport> ParseFailureReport(const std::string& err);

// True when `message` is one the program may end with.
bool IsProgramMessage(const std::string& message);

}  // namespace reliability
