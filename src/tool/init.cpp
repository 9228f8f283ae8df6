#include "tool/init.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/directory_listing.h"
#include "platform/ending_signals.h"
#include "platform/names.h"
#include "platform/program_path.h"
#include "platform/replacement_file.h"
#include "platform/text_file.h"
#include "quotes/collection.h"
#include "quotes/quote_source.h"
#include "tool/collection.h"
#include "tool/directory.h"
#include "tool/options.h"

namespace tool {
namespace {

// A directory that init is making bears this name beside its target until
// it is whole and takes the target's name.
constexpr std::string_view kUnfinishedPrefix = ".velmora-init-";

[[noreturn]] void FailWith(const std::string& name, int error) {
  throw ToolError(name, std::strerror(error));
}

// Makes the directory and the ones on the way to it. Each one made is
// entered in its parent for good, so that a power cut cannot take away a
// directory whose files were synced into it.
void MakeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty()) {
      if (::mkdir(part.c_str(), 0755) == 0) {
        NamingFailures(part,
                       [&] { platform::SyncDirectory(platform::DirectoryPart(part), kToolSite); });
      } else if (errno != EEXIST) {
        FailWith(part, errno);
      }
    }
    if (slash == std::string::npos) {
      return;
    }
  }
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

// The directory that holds `path`: "." for a bare name.
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool Exists(const std::string& directory, const std::string& name) {
  return platform::FindIgnoringCase(JoinPath(directory, name), kToolSite).has_value();
}

void CopyFile(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) {
    throw ToolError(from, std::strerror(errno));
  }
  try {
    platform::ReplacementFile out(to, kToolSite);
    char block[64 * 1024];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
      out.Write(block, got);
    }
    out.Commit();
  } catch (...) {
    std::fclose(in);
    throw;
  }
  std::fclose(in);
}

// Copies into `target` each shipped collection it lacks (names compared
// without regard to case), and a pointer file naming DEFAULT.DAT when it has
// none; never overwrites a file that is there.
void FillDirectory(const std::string& program_directory, const std::string& target) {
  for (const std::string& name :
       platform::ListFiles(program_directory, quotes::kCollectionPatterns, kToolSite)) {
    if (!Exists(target, name)) {
      CopyFile(program_directory + name, JoinPath(target, name));
    }
  }
  if (!Exists(target, quotes::kPointerFileName)) {
    platform::ReplaceTextFile(JoinPath(target, quotes::kPointerFileName),
                              {quotes::kDefaultQuoteFileName}, kToolSite);
  }
}

// The names in the directory open on `fd`, "." and ".." left out.
std::vector<std::string> NamesIn(int fd) {
  std::vector<std::string> names;
  const int own = ::dup(fd);
  DIR* directory = own < 0 ? nullptr : ::fdopendir(own);
  if (directory == nullptr) {
    if (own >= 0) {
      ::close(own);
    }
    return names;
  }
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      names.emplace_back(name);
    }
  }
  ::closedir(directory);
  return names;
}

std::vector<std::string> NamesIn(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return {};
  }
  std::vector<std::string> names = NamesIn(fd);
  ::close(fd);
  return names;
}

// Removes a directory that init began and did not finish: the files in it,
// then itself. A link is never followed, a directory inside never removed.
void RemoveUnfinished(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  for (const std::string& name : NamesIn(fd)) {
    ::unlinkat(fd, name.c_str(), 0);
  }
  ::close(fd);
  ::rmdir(path.c_str());
}

// One init at a time makes a directory in `parent`: the lock of the parent,
// held while the object lives. Where the file system takes no such lock,
// none is held.
class MakingLock {
 public:
  explicit MakingLock(const std::string& parent)
      : fd_(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    int locked = -1;
    while (fd_ >= 0 && (locked = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (fd_ >= 0 && locked != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~MakingLock() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  MakingLock(const MakingLock&) = delete;
  MakingLock& operator=(const MakingLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// What an init killed half-way left in `parent`. Only under the lock, when
// no other init can be making one there.
void RemoveLeftovers(const std::string& parent) {
  for (const std::string& name : NamesIn(parent)) {
    if (name.starts_with(kUnfinishedPrefix)) {
      RemoveUnfinished(JoinPath(parent, name));
    }
  }
}

// Flushes a directory's entries to the disk, so that a power cut keeps a
// rename done in it; a failure names `name`.
void SyncDirectory(const std::string& path, const std::string& name) {
  NamingFailures(name, [&] { platform::SyncDirectory(path, kToolSite); });
}

mode_t ModeOfANewDirectory() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0755 & ~mask;
}

enum class Found { Nothing, EmptyDirectory, Directory };

// What stands at `target`, its status in `info`: nothing; an empty directory
// of this user's, made by hand or by a first run stopped half-way by an
// earlier launcher; or a directory to fill where it stands (one with files,
// someone else's, or a link to one, which stays a link).
Found Inspect(const std::string& target, struct stat& info) {
  if (::lstat(target.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      return Found::Nothing;
    }
    FailWith(target, errno);
  }
  if (S_ISLNK(info.st_mode)) {
    struct stat linked {};
    if (::stat(target.c_str(), &linked) != 0 || !S_ISDIR(linked.st_mode)) {
      FailWith(target, ENOTDIR);
    }
    return Found::Directory;
  }
  if (!S_ISDIR(info.st_mode)) {
    FailWith(target, ENOTDIR);
  }
  return info.st_uid == ::geteuid() && NamesIn(target).empty() ? Found::EmptyDirectory
                                                               : Found::Directory;
}

// Makes the directory whole under a name of its own beside `target`, then
// renames it into place (over an empty directory too), so that whenever init
// is stopped the directory is there with all its files or not at all. False
// when a directory with files took the name meanwhile (another first run was
// quicker), or when nothing can be made beside an empty one.
bool MakeBeside(const std::string& program_directory, const std::string& parent,
                const std::string& target, const struct stat* empty) {
  // A signal waits until the directory is whole or gone again; init takes
  // a moment, and nothing half-made may outlive it.
  platform::EndingSignalsHeld held;
  std::string unfinished = JoinPath(parent, std::string(kUnfinishedPrefix) + "XXXXXX");
  if (::mkdtemp(unfinished.data()) == nullptr) {
    if (empty != nullptr) {
      return false;  // no room beside it: the empty one is filled where it stands
    }
    FailWith(target, errno);
  }
  try {
    const mode_t mode = empty != nullptr ? empty->st_mode & 07777 : ModeOfANewDirectory();
    if (::chmod(unfinished.c_str(), mode) != 0) {
      FailWith(target, errno);
    }
    NamingFailures(target, [&] { FillDirectory(program_directory, unfinished); });
    SyncDirectory(unfinished, target);
  } catch (...) {
    RemoveUnfinished(unfinished);
    throw;
  }
  if (::rename(unfinished.c_str(), target.c_str()) != 0) {
    const int error = errno;
    RemoveUnfinished(unfinished);
    if (error == ENOTEMPTY || error == EEXIST) {
      return false;
    }
    FailWith(target, error);
  }
  SyncDirectory(parent, target);
  return true;
}

// The directory as the shell profile should name it: from the root, so that
// it means the same from every current directory.
std::string Absolute(const std::string& directory) {
  if (directory.starts_with('/')) {
    return directory;
  }
  char* resolved = ::realpath(directory.c_str(), nullptr);
  if (resolved == nullptr) {
    return directory;
  }
  std::string absolute(resolved);
  std::free(resolved);
  return absolute;
}

bool IsUsableHome(const char* home) {
  if (home == nullptr || *home != '/') {
    return false;  // unset, empty or relative: not a place of the user's own
  }
  // Debian's home for users who have none, which must never be made.
  return WithoutTrailingSlashes(home) != "/nonexistent";
}

}  // namespace

std::string DefaultUserDirectory(const char* xdg_data_home, const char* home) {
  if (xdg_data_home != nullptr && *xdg_data_home == '/') {
    return JoinPath(xdg_data_home, "velmora");
  }
  if (!IsUsableHome(home)) {
    throw ToolError("",
                    "neither XDG_DATA_HOME nor HOME names a directory of your own: name the "
                    "directory");
  }
  return JoinPath(home, ".local/share/velmora");
}

int RunInit(const Context& context, const std::string& program_directory,
            const std::string& directory) {
  const std::string target = WithoutTrailingSlashes(directory);
  const std::string parent = ParentOf(target);
  MakeDirectories(parent);
  {
    MakingLock lock(parent);
    if (lock.held()) {
      RemoveLeftovers(parent);
    }
    struct stat info {};
    const Found found = Inspect(target, info);
    const bool made =
        found != Found::Directory && MakeBeside(program_directory, parent, target,
                                                found == Found::EmptyDirectory ? &info : nullptr);
    if (!made) {
      NamingFailures(target, [&] { FillDirectory(program_directory, target); });
    }
  }
  WriteOut(context.out, "Put this line in your shell profile (~/.profile or ~/.bashrc):\n");
  std::string quoted;
  for (const char c : Absolute(target)) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  WriteOut(context.out, "export VELMORA_HOME='" + quoted + "'\n");
  return kExitOk;
}

// The subcommand: its options, and the run that takes what they held.
namespace {

SubcommandRun DeclareInit(CLI::App& command) {
  auto directory = std::make_shared<std::string>();
  command.add_option("DIR", *directory,
                     "the directory (default: $XDG_DATA_HOME/velmora or ~/.local/share/velmora)");
  return [directory](const Context& context) {
    const std::string target =
        directory->empty() ? DefaultUserDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))
                           : *directory;
    return RunInit(context, ExecutableDirectory(), target);
  };
}

}  // namespace

const Subcommand kInitCommand{"init", "a collection directory of your own", DeclareInit};

}  // namespace tool
