// init: a directory of the user's own, with copies of the shipped
// collections and a pointer file naming DEFAULT.DAT.
#pragma once

#include <optional>
#include <string>

#include "tool/context.h"

namespace tool {

// The default: $XDG_DATA_HOME/velmora, else ~/.local/share/velmora.
std::string DefaultUserDirectory(const char* xdg_data_home, const char* home);

// Copies from `program_directory` (where the executables and the shipped
// collections lie); never overwrites a file that is there.
int RunInit(const Context& context, const std::string& program_directory,
            const std::string& target);

}  // namespace tool
