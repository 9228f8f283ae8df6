/*
 * Works out which directories are searched for collections and in what order. The --dir option,
 * when given, decides alone; otherwise the platform's data directory comes first and the program's
 * own directory follows, unless both are the same place. An empty string stands for no second
 * place, and SearchPath then leaves it out.
 */
#include "tool/directory.h"

// The one unit of the tool that chooses the directories it acts on.
#include <sys/stat.h>

#include "platform/data_directory.h"
#include "platform/program_path.h"

namespace tool {
namespace {

std::string WithSlash(std::string directory) {
  if (!directory.empty() && directory.back() != '/') {
    directory += '/';
  }
  return directory;
}

}  // namespace

std::string ExecutableDirectory() {
  return platform::ProgramDirectory();
}

std::string ChooseDirectory(const std::optional<std::string>& option) {
  if (option) {
    // An empty option becomes "./" here, because WithSlash leaves an empty string as it is.
    return WithSlash(option->empty() ? std::string("./") : *option);
  }
  // The same rule as velmora's, so that both programs see the same files.
  return platform::DataDirectory();
}

bool SameDirectory(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  // Device and inode are compared rather than spellings, so links and relative paths match; a path
  // that cannot be examined equals nothing.
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         S_ISDIR(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string ShippedDirectory(const std::optional<std::string>& option, const std::string& chosen) {
  if (option) {
    return "";
  }
  const std::string shipped = ExecutableDirectory();
  // An empty choice is compared as ".", since stat fails on an empty path.
  if (shipped.empty() || SameDirectory(shipped, chosen.empty() ? "." : chosen)) {
    return "";
  }
  return shipped;
}

const char* OriginName(Origin origin) {
  switch (origin) {
    case Origin::User:
      return "user";
    case Origin::Shipped:
      return "shipped";
    case Origin::Path:
      return "path";
  }
  return "";
}

std::vector<Place> SearchPath(const std::string& directory, const std::string& shipped) {
  std::vector<Place> places{{directory, Origin::User}};
  if (!shipped.empty()) {
    places.push_back({shipped, Origin::Shipped});
  }
  return places;
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  return platform::JoinPath(directory, name);
}

}  // namespace tool
