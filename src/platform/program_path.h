// Every file of the program lies beside the program's own file, never in the
// current directory. These helpers name that directory and take paths apart
// at their last `/`.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The full path of the running program's file; empty when the system records
// none. A path longer than the system can give fails with "Bad file name".
std::string ProgramPath();

// The directory part of ProgramPath() with its trailing `/`, or empty. Callers
// append a file name to it directly.
std::string ProgramDirectory();

// A path cut after its last `/`: `directory` keeps that `/` (empty when the
// path holds none), `name` is the rest (empty when the path ends with `/`).
// directory + name is the path again.
struct PathSplit {
  std::string_view directory;
  std::string_view name;
};
PathSplit SplitAtLastSlash(std::string_view path);

// `path` up to and including its last `/`; empty when it holds none.
std::string DirectoryPart(std::string_view path);

// directory + "/" + fileName, or directory + fileName when directory already
// ends with `/`. An empty directory gives "/" + fileName.
std::string JoinPath(std::string_view directory, std::string_view file_name);

}  // namespace platform
