// extract: a binary collection back into a text collection, every entry
// decoded, the title first, each line ended by CR LF.
#pragma once

#include <optional>
#include <string>

#include "tool/context.h"
#include "tool/subcommand.h"

namespace tool {

int RunExtract(const Context& context, const std::string& source,
               const std::optional<std::string>& target);

extern const Subcommand kExtractCommand;

}  // namespace tool
