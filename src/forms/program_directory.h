// The directory in which the windows look for the program's files. It is the
// program's own directory, or VELMORA_HOME when that is set; the tests point
// the windows at a directory of their own instead, since their executable
// does not live beside the files.
#pragma once

#include <optional>
#include <string>

namespace forms {

// The program directory as the windows use it: ends with its separator, or
// is empty when the program's own path cannot be read.
std::string ProgramDirectory();

// Points the windows at another directory (it should end with '/'); nullopt
// goes back to the program's own directory.
void SetProgramDirectoryOverride(std::optional<std::string> directory);

}  // namespace forms
