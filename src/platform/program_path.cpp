#include "platform/program_path.h"

#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/os_error.h"

namespace platform {
namespace {

constexpr Site kProgramPath{platform::kStartupModule, 0x0021};

}  // namespace

std::string ProgramPath() {
  // The kernel gives the link's target without its length up front, so the
  // buffer grows until the whole path fits.
  std::string path(256, '\0');
  while (true) {
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) {
      // A path too long for the system to give is still a path: taking the
      // current directory for the program's would read and write elsewhere.
      if (errno == ENAMETOOLONG) {
        ThrowForErrno(errno, "/proc/self/exe", kProgramPath);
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

std::string ProgramDirectory() {
  return DirectoryPart(ProgramPath());
}

PathSplit SplitAtLastSlash(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) {
    return {.directory = {}, .name = path};
  }
  return {.directory = path.substr(0, slash + 1), .name = path.substr(slash + 1)};
}

std::string DirectoryPart(std::string_view path) {
  return std::string(SplitAtLastSlash(path).directory);
}

std::string JoinPath(std::string_view directory, std::string_view file_name) {
  std::string joined(directory);
  if (joined.empty() || joined.back() != '/') {
    joined += '/';
  }
  joined.append(file_name);
  return joined;
}

}  // namespace platform
