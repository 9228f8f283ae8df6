#include "platform/fatal_report.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ending_signals.h"

namespace platform {
namespace {

void WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;  // nowhere left to report to
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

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
  WriteAll(STDERR_FILENO, report.data(), report.size());
  if (SomeoneToPressAKey()) {
    WriteAll(STDERR_FILENO, kPressAnyKey, std::strlen(kPressAnyKey));
    AwaitOneKey();
    WriteAll(STDERR_FILENO, "\r\n", 2);
  }
  std::exit(kFatalExitCode);
}

}  // namespace platform
