// A front end to the converter for the benchmark only: converts the text quote
// file argv[1] into the binary quote file argv[2] as the Convert window does,
// without the window, so the conversion can be timed on its own.
#include <cstdio>

#include "platform/failure.h"
#include "platform/fatal_report.h"
#include "quotes/converter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: velmora_bench_convert TEXT_FILE BINARY_FILE\n", stderr);
    return 2;
  }
  try {
    quotes::ConvertToBinary(argv[1], argv[2]);
  } catch (const platform::Failure& failure) {
    platform::ReportFatalAndExit(failure);
  }
  return 0;
}
