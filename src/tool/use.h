// use: makes a collection of the directory the active one, writing the
// pointer file as the New Quote File window writes it.
#pragma once

#include <string>

#include "tool/context.h"
#include "tool/subcommand.h"

namespace tool {

int RunUse(const Context& context, const std::string& name);

extern const Subcommand kUseCommand;

}  // namespace tool
