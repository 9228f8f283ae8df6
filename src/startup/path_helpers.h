// Every file of the program lies beside the program's own file, never in the
// current directory. These helpers name that directory.
#pragma once

#include <string>
#include <string_view>

namespace startup {

// The full path of the running program's file; empty when the system records
// none.
std::string ProgramPath();

// The directory part of ProgramPath() with its trailing `/`, or empty. Callers
// append a file name to it directly.
std::string ProgramDirectory();

// `path` up to and including its last `/`; empty when it holds none.
std::string DirectoryPart(std::string_view path);

// directory + "/" + fileName, or directory + fileName when directory already
// ends with `/`. An empty directory gives "/" + fileName.
std::string JoinPath(std::string_view directory, std::string_view file_name);

}  // namespace startup
