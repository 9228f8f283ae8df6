// velmora-tool: the collections of Velmora from the shell.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "tool/cli.h"

int main(int argc, char** argv) {
  // A closed pipe (velmora-tool pick | head -0) is a failed write, not a kill:
  // the subcommand ends as it chooses, quietly, with exit code 1.
  std::signal(SIGPIPE, SIG_IGN);
  // A write past the file-size limit (ulimit -f) is a failed write too,
  // reported as "File too large", never a death by SIGXFSZ without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  const int code = tool::RunTool(argc, argv, tool::Context{});
  if (std::fflush(stdout) != 0 && code == tool::kExitOk) {
    // What was still buffered (a usage, a short output) meets the failure here.
    if (!tool::IsClosedPipe(errno)) {
      std::fprintf(stderr, "velmora-tool: standard output: %s\n", std::strerror(errno));
    }
    return tool::kExitFailure;
  }
  return code;
}
