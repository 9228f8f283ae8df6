// convert: a text collection into a binary one, by the Convert window's
// converter: the same bytes, the same refusals, the same replacement.
#pragma once

#include <optional>
#include <string>

#include "tool/context.h"
#include "tool/subcommand.h"

namespace tool {

// The name with its last three characters replaced by `ending`, as the
// Convert window names its output.
std::string ReplaceEnding(const std::string& name, const char* ending);

int RunConvert(const Context& context, const std::string& source,
               const std::optional<std::string>& target);

extern const Subcommand kConvertCommand;

}  // namespace tool
