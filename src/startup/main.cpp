// The entry: "/F" writes one quotation to quote.out and ends; --help, -h and
// --version print and end; anything else starts the windowed mode.
#include <unistd.h>
#include <cerrno>
#include <new>
#include <span>
#include <string>

#include "forms/windowed_mode.h"
#include "platform/ending_signals.h"
#include "platform/failure.h"
#include "platform/fatal_report.h"
#include "platform/os_error.h"
#include "platform/write_all.h"
#include "startup/command_line.h"
#include "startup/file_output.h"

namespace {

constexpr platform::Site kOutOfMemory{platform::kStartupModule, 0x0001};
constexpr platform::Site kWriteUsage{platform::kStartupModule, 0x0002};

// The usage or the version on standard output; a write that fails (a full
// disk, a closed pipe) is a failure like any other.
void Print(const std::string& text) {
  if (!platform::WriteAll(STDOUT_FILENO, text)) {
    platform::ThrowForErrno(errno, "", kWriteUsage);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::span<const char* const> arguments(argv + 1, argc > 1 ? argc - 1 : 0);
    const startup::RunMode mode = startup::ChooseRunMode(arguments);
    switch (mode) {
      case startup::RunMode::FileOutput:
        // The file-size limit must come back as an error to report; this
        // mode writes to no pipe but its failure report, which sees to
        // SIGPIPE. quote.out's temporary file has a name only while the
        // ending signals are held; what else needs a handler (a temporary
        // file with a name where the file system makes none without, the
        // settings of the failure report's key wait) installs the handlers
        // itself.
        platform::IgnoreFileSizeSignal();
        startup::WriteQuoteFile();
        return 0;
      case startup::RunMode::Usage:
      case startup::RunMode::Version:
        // A closed pipe comes back as an error to report.
        platform::IgnoreSignalsThatBecomeErrors();
        Print(startup::ChooseRunMode(arguments) == startup::RunMode::Usage
                  ? startup::UsageText()
                  : startup::VersionText());
        return 0;
      case startup::RunMode::Windowed:
        break;
    }
    // A full pipe or the file-size limit must come back as an error to
    // report. The windows' handlers, installed later, chain to these, so
    // that no signal ends the program with a temporary file left.
    platform::IgnoreSignalsThatBecomeErrors();
    platform::InstallCleanupOnEndingSignals();
    return forms::RunWindowedMode();
  } catch (const platform::Failure& failure) {
    platform::ReportFatalAndExit(failure);
  } catch (const std::bad_alloc&) {
    platform::ReportFatalAndExit(platform::Failure(platform::msg::kOutOfMemory, kOutOfMemory));
  }
}
