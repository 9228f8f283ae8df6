// check: validates collections without changing them and reports every
// problem with its line or entry number.
#pragma once

#include <string>
#include <vector>

#include "tool/context.h"
#include "tool/subcommand.h"

namespace tool {

// Exit 0 when every file is clean, 1 otherwise.
int RunCheck(const Context& context, const std::vector<std::string>& files);

extern const Subcommand kCheckCommand;

}  // namespace tool
