// Directory listings the way the program's file lists and lookups see them:
// regular files only (a symbolic link counts as what it points to), never
// directories, devices, sockets or hidden files (names starting with a dot).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"

namespace platform {

// The files of `directory` that match one of the `;`-separated `patterns`
// (`*` and `?`, without regard to case), in listing order (ASCII letters
// without regard to case, other bytes by value). An empty directory means the
// current one; a trailing `/` is optional. A missing directory fails with
// "Path not found" at `site`.
std::vector<std::string> ListFiles(const std::string& directory, std::string_view patterns,
                                   Site site);

// The name of the first listed file that `path` names: when `path` ends at a
// directory separator (or is empty), the first file of that directory;
// otherwise the file itself, its name matched without regard to case. Empty
// when no such file exists, the directory included. A directory that exists
// but cannot be listed fails at `site`.
std::optional<std::string> FirstListedFile(const std::string& path, Site site);

}  // namespace platform
