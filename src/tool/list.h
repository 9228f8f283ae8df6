// list: the collections of the search path (or those named), with their
// kind, where each comes from, their number of quotations and their title;
// the active one is marked.
#pragma once

#include <string>
#include <vector>

#include "tool/context.h"
#include "tool/subcommand.h"

namespace tool {

struct ListOptions {
  std::vector<std::string> collections;  // files and directories; none: the search path
  bool json = false;
  bool names = false;  // only the names, each ended by a NUL byte
};

int RunList(const Context& context, const ListOptions& options);

extern const Subcommand kListCommand;

}  // namespace tool
