// The directory in which the windows look for the program's files: the
// program's own directory, or VELMORA_HOME when that is set. The windowed mode
// hands it to the windows when it makes them, so tests can give them a
// directory of their own instead.
#pragma once

#include <string>

namespace forms {

// The program directory as the windows use it: ends with its separator, or
// is empty when the program's own path cannot be read.
std::string ProgramDirectory();

}  // namespace forms
