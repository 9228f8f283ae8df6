#include "platform/data_directory.h"

#include <cstdlib>

#include "platform/executable_path.h"

namespace platform {

std::string DataDirectory() {
  if (const char* home = std::getenv(kDataDirectoryVariable); home != nullptr && *home != '\0') {
    std::string directory(home);
    if (directory.back() != '/') {
      directory += '/';
    }
    return directory;
  }
  const std::string program = ExecutablePath();
  const std::size_t slash = program.find_last_of('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

}  // namespace platform
