// The full path of the running program's file.
#pragma once

#include <string>

#include "platform/failure.h"

namespace platform {

// From /proc/self/exe; empty when the system cannot say. A path longer than
// the system gives fails with "Bad file name" at `site`.
std::string ExecutablePath(Site site);

}  // namespace platform
