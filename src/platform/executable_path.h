// The full path of the running program's file.
#pragma once

#include <string>

namespace platform {

// From /proc/self/exe; empty when the system cannot say.
std::string ExecutablePath();

}  // namespace platform
