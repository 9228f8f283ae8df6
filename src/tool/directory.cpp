#include "tool/directory.h"

// The one unit of the tool that chooses the directory it acts on.
#include "platform/program_path.h"

namespace tool {
namespace {

std::string WithSlash(std::string directory) {
  if (!directory.empty() && directory.back() != '/') {
    directory += '/';
  }
  return directory;
}

}  // namespace

std::string ExecutableDirectory() {
  return platform::ProgramDirectory();
}

std::string ChooseDirectory(const std::optional<std::string>& option, const char* velmora_home) {
  if (option) {
    return WithSlash(option->empty() ? std::string("./") : *option);
  }
  if (velmora_home != nullptr && *velmora_home != '\0') {
    return WithSlash(velmora_home);
  }
  return ExecutableDirectory();
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  return platform::JoinPath(directory, name);
}

}  // namespace tool
