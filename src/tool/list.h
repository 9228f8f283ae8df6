// list: the collections of the directory, with their kind, their number of
// quotations and their title; the active one is marked.
#pragma once

#include "tool/context.h"
#include "tool/subcommand.h"

namespace tool {

struct ListOptions {
  bool json = false;
  bool names = false;  // only the names, each ended by a NUL byte
};

int RunList(const Context& context, const ListOptions& options);

extern const Subcommand kListCommand;

}  // namespace tool
