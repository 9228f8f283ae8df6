// init: a directory of the user's own, with copies of the shipped
// collections and a pointer file naming DEFAULT.DAT.
#pragma once

#include <optional>
#include <string>

#include "tool/context.h"
#include "tool/subcommand.h"

namespace tool {

// The default: $XDG_DATA_HOME/velmora when that is absolute, else
// ~/.local/share/velmora when HOME is absolute and not Debian's
// /nonexistent (which must never be made); otherwise a failure.
std::string DefaultUserDirectory(const char* xdg_data_home, const char* home);

// Copies from `program_directory` (where the executables and the shipped
// collections lie). A directory that is not there yet, or is empty, is made
// whole beside its place and renamed into it, so that it never appears half
// made, whatever stops init and however many run at once; one that holds
// files gets what it lacks, and no file that is there is overwritten.
// Prints the line that sets VELMORA_HOME to the directory, from the root.
int RunInit(const Context& context, const std::string& program_directory,
            const std::string& target);

extern const Subcommand kInitCommand;

}  // namespace tool
