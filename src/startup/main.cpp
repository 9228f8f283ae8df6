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
  // A full pipe or the file-size limit must come back as an error to report,
  // and no other signal may end the program with a temporary file left.
  platform::IgnoreSignalsThatBecomeErrors();
  platform::InstallCleanupOnEndingSignals();
  try {
    const std::span<const char* const> arguments(argv + 1, argc > 1 ? argc - 1 : 0);
    switch (startup::ChooseRunMode(arguments)) {
      case startup::RunMode::FileOutput:
        startup::WriteQuoteFile();
        return 0;
      case startup::RunMode::Usage:
        Print(startup::UsageText());
        return 0;
      case startup::RunMode::Version:
        Print(startup::VersionText());
        return 0;
      case startup::RunMode::Windowed:
        break;
    }
    return forms::RunWindowedMode();
  } catch (const platform::Failure& failure) {
    platform::ReportFatalAndExit(failure);
  } catch (const std::bad_alloc&) {
    platform::ReportFatalAndExit(platform::Failure(platform::msg::kOutOfMemory, kOutOfMemory));
  }
}
