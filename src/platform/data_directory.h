// The directory that holds the program's files: the pointer file, the
// collections and quote.out.
#pragma once

#include <string>

namespace platform {

// The environment variable that moves the program's files out of the
// program's own directory, so that an install nobody may write to still
// gives each user a directory of their own.
inline constexpr const char* kDataDirectoryVariable = "VELMORA_HOME";

// VELMORA_HOME when it is set and not empty, with a trailing '/' added when
// it has none; otherwise the directory of the program's own file, up to and
// including its last '/' (empty when the program's path is unknown). Read
// afresh on every call. Callers append a file name directly.
std::string DataDirectory();

// The environment variable by which the launchers say that the user has no
// directory of their own (no HOME that names one): both programs then read
// the shipped collections where they lie, and write nothing there, not even
// for root, who could.
inline constexpr const char* kReadOnlyVariable = "VELMORA_READ_ONLY";

// True when VELMORA_READ_ONLY is set and not empty. Read afresh on every call.
bool DataDirectoryIsReadOnly();

}  // namespace platform
