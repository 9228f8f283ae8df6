// A front end to the file-output mode for the benchmark only: one pick from
// the collection that DIRECTORY's QUOTE.FIL names into DIRECTORY's quote.out,
// as `velmora /F` does, with quote.out written as it ships (unsynced) or
// synced as the files that hold the user's choice are. Timed side by side,
// the two tell what a synced quote.out would cost every run.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/failure.h"
#include "platform/fatal_report.h"
#include "platform/random_pick.h"
#include "platform/replacement_file.h"
#include "startup/file_output.h"

int main(int argc, char** argv) {
  const bool known =
      argc == 3 && (std::strcmp(argv[1], "synced") == 0 || std::strcmp(argv[1], "unsynced") == 0);
  if (!known) {
    std::fputs("usage: velmora_bench_quote_out synced|unsynced DIRECTORY\n", stderr);
    return 2;
  }
  const platform::Durability durability = std::strcmp(argv[1], "synced") == 0
                                              ? platform::Durability::Synced
                                              : platform::Durability::Unsynced;
  std::string directory = argv[2];
  if (directory.empty() || directory.back() != '/') {
    directory += '/';
  }
  try {
    startup::WriteQuoteFile(directory, platform::DefaultUniformSource(), durability);
  } catch (const platform::Failure& failure) {
    platform::ReportFatalAndExit(failure);
  }
  return 0;
}
