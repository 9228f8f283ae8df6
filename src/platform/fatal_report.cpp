#include "platform/fatal_report.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/ending_signals.h"
#include "platform/write_all.h"

namespace platform {
namespace {

// One key, read without echo and without waiting for Enter.
void AwaitOneKey() {
  termios saved{};
  const bool have_settings = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (have_settings) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Ctrl+C still works here; its handler puts the settings back.
    RememberTerminalSettings(STDIN_FILENO, saved);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  char key;
  while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  if (have_settings) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    ForgetTerminalSettings();
  }
}

// Someone is there to press a key only when the terminal is ours: a run in the
// background would be stopped by the terminal the moment it touched it.
bool SomeoneToPressAKey() {
  return ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO) &&
         ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

}  // namespace

void ReportFatalAndExit(const Failure& failure) {
  const std::string report = FormatReport(failure);
  // A write that fails has nowhere left to report to; the exit goes on, and
  // a closed pipe must not end it by a signal instead of the exit code.
  IgnoreBrokenPipeSignal();
  WriteAll(STDERR_FILENO, report);
  if (SomeoneToPressAKey()) {
    WriteAll(STDERR_FILENO, kPressAnyKey);
    AwaitOneKey();
    WriteAll(STDERR_FILENO, "\r\n");
  }
  std::exit(kFatalExitCode);
}

}  // namespace platform
