// The end of the program after a failure: the report on standard error, the
// "Press any key" prompt when someone is there to press one, exit code 255.
#pragma once

#include "platform/failure.h"

namespace platform {

inline constexpr int kFatalExitCode = 255;
inline constexpr const char* kPressAnyKey = "Press any key to return to system";

// Writes FormatReport(failure) to standard error. Only when standard input and
// standard error are both terminals, and the program runs in the terminal's
// foreground, it then shows kPressAnyKey and waits for one key. Ends the program with
// kFatalExitCode. Whoever owns the terminal gives it back before calling this.
[[noreturn]] void ReportFatalAndExit(const Failure& failure);

}  // namespace platform
