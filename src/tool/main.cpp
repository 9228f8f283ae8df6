// velmora-tool: the collections of Velmora from the shell.
#include <csignal>
#include <cstdio>

#include "tool/cli.h"

int main(int argc, char** argv) {
  // A closed pipe (velmora-tool pick | head -0) is a failed write, not a kill.
  std::signal(SIGPIPE, SIG_IGN);
  const int code = tool::RunTool(argc, argv, tool::Context{});
  if (std::fflush(stdout) != 0 && code == tool::kExitOk) {
    std::fputs("velmora-tool: standard output: write failed\n", stderr);
    return tool::kExitFailure;
  }
  return code;
}
