/*
 * Finds the program's directory from its executable path and joins file names to directories by
 * plain string work on "/".
 */
#include "startup/path_helpers.h"

#include "platform/executable_path.h"

namespace startup {
namespace {

constexpr platform::Site kProgramPath{platform::Module::Startup, 0x0021};

}  // namespace

std::string ProgramPath() {
  return platform::ExecutablePath(kProgramPath);
}

std::string ProgramDirectory() {
  return DirectoryPart(ProgramPath());
}

std::string DirectoryPart(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) {
    return std::string();
  }
  // The slash stays: "/opt/velmora" gives "/opt/", and "/velmora" gives "/".
  return std::string(path.substr(0, slash + 1));
}

std::string JoinPath(std::string_view directory, std::string_view file_name) {
  std::string joined(directory);
  // The empty test comes first because back() needs at least one character.
  if (joined.empty() || joined.back() != '/') {
    joined += '/';
  }
  joined.append(file_name);
  return joined;
}

}  // namespace startup
