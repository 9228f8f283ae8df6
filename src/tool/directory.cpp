#include "tool/directory.h"

// The one unit of the tool that chooses the directory it acts on.
#include "platform/data_directory.h"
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

std::string ChooseDirectory(const std::optional<std::string>& option) {
  if (option) {
    return WithSlash(option->empty() ? std::string("./") : *option);
  }
  // The same rule as velmora's, so that both programs see the same files.
  return platform::DataDirectory();
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  return platform::JoinPath(directory, name);
}

}  // namespace tool
