/*
 * Reads its answers from the environment, with the program's own directory as the fallback.
 */
#include "platform/data_directory.h"

#include <cstdlib>

#include "platform/program_path.h"

namespace platform {

std::string DataDirectory() {
  // The test for an empty value also keeps back() below off an empty string.
  if (const char* home = std::getenv(kDataDirectoryVariable); home != nullptr && *home != '\0') {
    std::string directory(home);
    if (directory.back() != '/') {
      directory += '/';
    }
    return directory;
  }
  return ProgramDirectory();
}

bool DataDirectoryIsReadOnly() {
  const char* value = std::getenv(kReadOnlyVariable);
  return value != nullptr && *value != '\0';
}

}  // namespace platform
