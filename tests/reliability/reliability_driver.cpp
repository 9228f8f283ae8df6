// Runs one file-writing job of the windows without a terminal, so that faults
// can be injected into it and its failure report read back:
//
//   velmora_reliability_driver convert <text path> <binary path>
//       converts as the Convert window's "Convert" button does
//   velmora_reliability_driver pointer <directory> <file name>
//       records the choice as the New quote file window's "OK" does
//
// A failure ends the driver exactly as it ends the program.
#include <cstdio>
#include <new>
#include <string>

#include "platform/failure.h"
#include "platform/fatal_report.h"
#include "quotes/converter.h"
#include "quotes/quote_source.h"

// The windows' modules, as their failure reports name them.
constexpr platform::Module kNewFileModule{0x0003, "NEWFILE"};

namespace {

constexpr platform::Site kPointerFile{kNewFileModule, 0x0F01};
constexpr platform::Site kOutOfMemory{platform::kStartupModule, 0x0F02};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s convert <text> <binary> | pointer <directory> <name>\n",
                 argv[0]);
    return 2;
  }
  const std::string job = argv[1];
  try {
    if (job == "convert") {
      quotes::ConvertToBinary(argv[2], argv[3]);
    } else if (job == "pointer") {
      quotes::WritePointerFile(argv[2], argv[3], kPointerFile);
    } else {
      std::fprintf(stderr, "unknown job %s\n", job.c_str());
      return 2;
    }
  } catch (const platform::Failure& failure) {
    platform::ReportFatalAndExit(failure);
  } catch (const std::bad_alloc&) {
    platform::ReportFatalAndExit(platform::Failure(platform::msg::kOutOfMemory, kOutOfMemory));
  }
  return 0;
}
