// The entry: "/F" writes one quotation to quote.out and ends; anything else
// starts the windowed mode.
#include <new>
#include <span>

#include "forms/windowed_mode.h"
#include "platform/ending_signals.h"
#include "platform/failure.h"
#include "platform/fatal_report.h"
#include "startup/command_line.h"
#include "startup/file_output.h"

namespace {

constexpr platform::Site kOutOfMemory{platform::kStartupModule, 0x0001};

}  // namespace

int main(int argc, char** argv) {
  // A full pipe or the file-size limit must come back as an error to report,
  // and no other signal may end the program with a temporary file left.
  platform::IgnoreSignalsThatBecomeErrors();
  platform::InstallCleanupOnEndingSignals();
  try {
    const std::span<const char* const> arguments(argv + 1, argc > 1 ? argc - 1 : 0);
    const std::string text = startup::PrepareCommandLine(arguments);
    if (startup::ChooseRunMode(text) == startup::RunMode::FileOutput) {
      startup::WriteQuoteFile();
      return 0;
    }
    return forms::RunWindowedMode();
  } catch (const platform::Failure& failure) {
    platform::ReportFatalAndExit(failure);
  } catch (const std::bad_alloc&) {
    platform::ReportFatalAndExit(platform::Failure(platform::msg::kOutOfMemory, kOutOfMemory));
  }
}
