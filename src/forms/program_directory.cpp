#include "forms/program_directory.h"

#include "platform/program_path.h"

namespace forms {

std::string ProgramDirectory() {
  return platform::ProgramDirectory();
}

}  // namespace forms
