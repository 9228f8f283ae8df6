// The directory the tool acts on, and the program's own directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tool {

// The directory of the tool's own executable, ending with '/', where the
// programs and the shipped collections lie; empty when the system cannot say.
std::string ExecutableDirectory();

// The directory every subcommand acts on, ending with '/': `option` (from
// --dir) when given, else the one velmora itself uses (VELMORA_HOME when set
// and not empty, else the executable's own directory).
std::string ChooseDirectory(const std::optional<std::string>& option);

// directory + "/" + name, with one '/' between them.
std::string JoinPath(std::string_view directory, std::string_view name);

}  // namespace tool
