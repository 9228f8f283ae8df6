// The command line of velmora-tool: its subcommands and options, parsed
// with CLI11, and the exit codes 0, 1 and 2.
#pragma once

#include "tool/context.h"

namespace tool {

// Runs velmora-tool with argv; `context` gives the streams, the generator
// and the clock (its directory is chosen here).
int RunTool(int argc, char** argv, Context context);

}  // namespace tool
