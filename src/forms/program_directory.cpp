#include "forms/program_directory.h"

#include <utility>

#include "startup/path_helpers.h"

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
  return startup::ProgramDirectory();
}

void SetProgramDirectoryOverride(std::optional<std::string> directory) {
  Override() = std::move(directory);
}

}  // namespace forms
