// export: a collection as fortune's cookie file, ready for strfile: every
// quotation followed by a line holding only "%".
#pragma once

#include <optional>
#include <string>

#include "tool/context.h"
#include "tool/subcommand.h"

namespace tool {

int RunExport(const Context& context, const std::string& collection,
              const std::optional<std::string>& target);

extern const Subcommand kExportCommand;

}  // namespace tool
