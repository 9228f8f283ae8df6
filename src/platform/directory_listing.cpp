#include "platform/directory_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/names.h"
#include "platform/os_error.h"
#include "platform/program_path.h"

namespace platform {
namespace {

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Something other than a directory stands at the path: "FAM.DAT/" names a
// plain file as if it were a directory.
bool IsNoDirectory(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    return !S_ISDIR(info.st_mode);
  }
  return errno == ENOTDIR;
}

bool IsListedEntry(const std::string& directory_with_slash, const dirent& entry) {
  if (entry.d_name[0] == '.') {
    return false;  // hidden
  }
  if (entry.d_type == DT_REG) {
    return true;
  }
  if (entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN) {
    return IsRegularFile(directory_with_slash + entry.d_name);
  }
  return false;
}

std::string WithTrailingSlash(const std::string& directory) {
  if (directory.empty() || directory.back() == '/') {
    return directory;
  }
  return directory + '/';
}

}  // namespace

// Calls `take` with every entry of `directory`; a listing that breaks off
// fails at `site`.
template <class Take>
void ForEachEntry(const std::string& directory, Site site, Take take) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      throw Failure(msg::kPathNotFound, site);
    }
    ThrowForErrno(error, directory, site);
  }
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      break;
    }
    take(*entry);
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) {
    ThrowForErrno(error, directory, site);
  }
}

std::vector<std::string> ListFiles(const std::string& directory, std::string_view patterns,
                                   Site site) {
  const std::string resolved =
      directory.empty() ? directory : FindIgnoringCase(directory, site).value_or(directory);
  const std::string prefix = WithTrailingSlash(resolved);
  std::vector<std::string> names;
  ForEachEntry(resolved, site, [&](const dirent& entry) {
    if (MatchesAnyPattern(entry.d_name, patterns) && IsListedEntry(prefix, entry)) {
      names.emplace_back(entry.d_name);
    }
  });
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return ListingOrderLess(a, b); });
  return names;
}

std::optional<std::string> FirstListedFile(const std::string& path, Site site) {
  if (path.empty() || path.back() == '/') {
    const auto directory =
        path.empty() ? std::optional<std::string>(path) : FindIgnoringCase(path, site);
    if (!directory || (!directory->empty() && IsNoDirectory(*directory))) {
      return std::nullopt;
    }
    std::optional<std::string> first;
    ForEachEntry(*directory, site, [&](const dirent& entry) {
      if (IsListedEntry(*directory, entry) && (!first || ListingOrderLess(entry.d_name, *first))) {
        first = std::string(entry.d_name);
      }
    });
    return first;
  }
  // A plain file under the name as given answers in one call; only a name
  // that is not there (or names something else) is looked for entry by
  // entry without regard to case.
  std::optional<std::string> found;
  if (IsRegularFile(path)) {
    found = path;
  } else {
    found = FindIgnoringCase(path, site);
    if (!found || !IsRegularFile(*found)) {
      return std::nullopt;
    }
  }
  const std::string_view name = SplitAtLastSlash(*found).name;
  if (name.empty() || name[0] == '.') {
    return std::nullopt;
  }
  return std::string(name);
}

}  // namespace platform
