#include "forms/program_directory.h"

#include <utility>

#include "platform/data_directory.h"

namespace forms {

namespace {
std::optional<std::string>& Override() {
  static std::optional<std::string> directory;
  return directory;
}
}  // namespace

std::string ProgramDirectory() {
  if (Override())
    return *Override();
  // VELMORA_HOME, when set, stands in for the program directory.
  return platform::DataDirectory();
}

void SetProgramDirectoryOverride(std::optional<std::string> directory) {
  Override() = std::move(directory);
}

}  // namespace forms
