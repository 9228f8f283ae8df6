// The program's four windows, made known to an application by their names.
#pragma once

#include <string>

#include "toolkit/toolkit.h"

namespace forms {

// `program_directory` is where the windows look for the program's files: it
// ends with '/', or is empty for the current directory.
void RegisterWindows(toolkit::Application& app, const std::string& program_directory);

}  // namespace forms
