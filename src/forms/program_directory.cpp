#include "forms/program_directory.h"

#include "platform/data_directory.h"

namespace forms {

std::string ProgramDirectory() {
  // VELMORA_HOME, when set, stands in for the program directory.
  return platform::DataDirectory();
}

}  // namespace forms
