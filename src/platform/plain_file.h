// Opening a file for reading that must be a plain file: a FIFO, a device or a
// directory under a collection's name is refused at once, before a read could
// wait for ever or never end.
#pragma once

#include <string>

namespace platform {

// The descriptor of `path` opened for reading, or -1 with errno set: the
// system's reason, or EACCES (reported as "Path/File access error", as for a
// directory) when `path` names no plain file.
int OpenPlainFileForReading(const std::string& path);

}  // namespace platform
