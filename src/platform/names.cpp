/*
 * Compares names and patterns with ASCII case folded, and searches directories for the entry that
 * a differently cased path means. FindIgnoringCase tries the path exactly as given and lists
 * directories only for components that fail an exact lookup; PathForCreation builds on it. Nothing
 * is cached between calls, so an answer describes the file system only as it was during the call.
 */
#include "platform/names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/os_error.h"
#include "platform/program_path.h"

namespace platform {
namespace {

// lstat does not follow links, so a link whose target is missing still counts as an entry.
bool EntryExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The first entry of `directory` (in byte order) whose name equals `name`
// without regard to case. A directory that is not there holds no entry.
std::optional<std::string> FindEntryIgnoringCase(const std::string& directory,
                                                 std::string_view name, Site site) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return std::nullopt;
    }
    ThrowForErrno(errno, directory, site);
  }
  std::optional<std::string> best;
  while (true) {
    // readdir returns null both at the end and on failure; only an errno cleared beforehand tells
    // the two apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      break;
    }
    const std::string_view candidate(entry->d_name);
    // readdir gives no fixed order, so the smallest match is kept: of Quote.fil and QUOTE.FIL the
    // second wins, as 'U' is less than 'u'.
    if (EqualIgnoringCase(candidate, name) && (!best || candidate < std::string_view(*best))) {
      best = std::string(candidate);
    }
  }
  // Saved at once, since closedir may change errno.
  const int error = errno;
  ::closedir(dir);
  if (error != 0) {
    ThrowForErrno(error, directory, site);
  }
  return best;
}

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool ListingOrderLess(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    // Unsigned, so bytes above 0x7F sort after all ASCII.
    const unsigned char x = FoldCase(static_cast<unsigned char>(a[i]));
    const unsigned char y = FoldCase(static_cast<unsigned char>(b[i]));
    if (x != y) {
      return x < y;
    }
  }
  // With equal folded prefixes the shorter name comes first.
  if (a.size() != b.size()) {
    return a.size() < b.size();
  }
  return a < b;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // Greedy matching with one backtrack point: the last `*` seen.
  std::size_t n = 0;
  std::size_t p = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for nothing; a later mismatch lengthens its run.
      star = p++;
      star_name = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldCase(static_cast<unsigned char>(pattern[p])) ==
                                         FoldCase(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Lets the star swallow one more byte and retries behind it. For "aab" against "*ab", the
      // 'b' fails at the second 'a', so matching resumes there and succeeds.
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  // Trailing stars may match nothing: "a*" matches "a".
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

bool MatchesAnyPattern(std::string_view name, std::string_view patterns) {
  std::size_t start = 0;
  while (true) {
    const std::size_t end = patterns.find(';', start);
    const std::string_view one = patterns.substr(
        start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Empty pieces are skipped, so an empty list matches nothing, not even an empty name.
    if (!one.empty() && MatchesPattern(name, one)) {
      return true;
    }
    if (end == std::string_view::npos) {
      return false;
    }
    start = end + 1;
  }
}

std::optional<std::string> FindIgnoringCase(const std::string& path, Site site) {
  if (path.empty()) {
    return std::nullopt;
  }
  if (EntryExists(path)) {
    return path;
  }
  std::string resolved;
  std::size_t start = 0;
  if (path[0] == '/') {
    resolved = "/";
    start = 1;
  }
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    const std::string_view component = std::string_view(path).substr(start, end - start);
    const bool last = end == path.size();
    // These are kept as written, without a lookup, so doubled slashes and ".." survive in the
    // result.
    if (component.empty() || component == "." || component == "..") {
      resolved.append(component);
    } else {
      std::string candidate = resolved;
      candidate.append(component);
      // An exact component wins and is never reconsidered: if "data" exists without the file, a
      // "DATA" that holds it is not tried.
      if (EntryExists(candidate)) {
        resolved = std::move(candidate);
      } else if (auto entry = FindEntryIgnoringCase(resolved, component, site)) {
        // Here `resolved` is empty or ends with '/', so the entry is appended directly:
        // Data/quote.fil becomes data/QUOTE.FIL when those are the entries on disk.
        resolved += *entry;
      } else {
        return std::nullopt;
      }
    }
    if (last) {
      break;
    }
    resolved += '/';
    start = end + 1;
  }
  return resolved;
}

std::string PathForCreation(const std::string& path, Site site) {
  if (auto existing = FindIgnoringCase(path, site)) {
    return *existing;
  }
  const PathSplit split = SplitAtLastSlash(path);
  // In the current directory or the root there is no directory to look up.
  if (split.directory.empty() || split.directory == "/") {
    return path;
  }
  // Drops the trailing '/', so that the last component is a name to match, not an empty one.
  const std::string directory(split.directory.substr(0, split.directory.size() - 1));
  if (auto found = FindIgnoringCase(directory, site)) {
    return *found + '/' + std::string(split.name);
  }
  return path;
}

}  // namespace platform
