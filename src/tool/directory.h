// The directory the tool acts on, and the program's own directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// The directory of the tool's own executable, ending with '/', where the
// programs and the shipped collections lie; empty when the system cannot say.
std::string ExecutableDirectory();

// The directory every subcommand acts on, ending with '/': `option` (from
// --dir) when given, else the one velmora itself uses (VELMORA_HOME when set
// and not empty, else the executable's own directory).
std::string ChooseDirectory(const std::optional<std::string>& option);

// Where the shipped collections lie when the search path holds them: the
// executable's own directory, unless --dir named the directory (`option`),
// which then is the only place, or the user's directory `chosen` is that
// directory itself. Empty when there is no second place.
std::string ShippedDirectory(const std::optional<std::string>& option, const std::string& chosen);

// Where a collection was found: the search path's two places, or a path
// named on the command line, which is read where it is.
enum class Origin {
  User,     // the user's directory: --dir, VELMORA_HOME, else the program's own
  Shipped,  // the package's collections, read-only, after the user's own
  Path,     // named by a path
};

// "user", "shipped" or "path".
const char* OriginName(Origin origin);

struct Place {
  std::string directory;  // ends with '/'
  Origin origin;
};

// The one search order of the tool: the user's directory, then the shipped
// collections.
std::vector<Place> SearchPath(const std::string& directory, const std::string& shipped);

// True when both paths name one existing directory.
bool SameDirectory(const std::string& a, const std::string& b);

// directory + "/" + name, with one '/' between them.
std::string JoinPath(std::string_view directory, std::string_view name);

}  // namespace tool
