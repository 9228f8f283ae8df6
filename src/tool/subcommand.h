// A subcommand of velmora-tool is one unit: its name, its line in the usage,
// and a function that declares its options and arguments on its own CLI11
// command and gives back its run, which acts on what they held once the
// command line is parsed. The table of them all is Subcommands(); the usage,
// the dispatch and the completion's test all read it from there.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "tool/context.h"

namespace CLI {  // NOLINT(readability-identifier-naming): CLI11's own name
class App;
}

namespace tool {

using SubcommandRun = std::function<int(const Context& context)>;

struct Subcommand {
  std::string_view name;
  const char* description;
  SubcommandRun (*declare)(CLI::App& command);
};

// Every subcommand, in the order of the usage.
std::span<const Subcommand* const> Subcommands();

}  // namespace tool
