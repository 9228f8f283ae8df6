// Turns an operating-system error number into one of the program's failures.
#pragma once

#include <string>

#include "platform/failure.h"

namespace platform {

// The failure for errno `error` met while working on `path`. ENOENT tells a
// missing directory on the way ("Path not found") from a missing file.
Failure FailureForErrno(int error, const std::string& path, Site site);

[[noreturn]] void ThrowForErrno(int error, const std::string& path, Site site);

}  // namespace platform
