#include "platform/executable_path.h"

#include <unistd.h>

#include <cerrno>

#include "platform/os_error.h"

namespace platform {

std::string ExecutablePath(Site site) {
  std::string path(256, '\0');
  while (true) {
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) {
      // A path too long for the system to give is still a path: taking the
      // current directory for the program's would read and write elsewhere.
      if (errno == ENAMETOOLONG) {
        ThrowForErrno(errno, "/proc/self/exe", site);
      }
      return std::string();
    }
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace platform
