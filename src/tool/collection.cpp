/*
 * Turns what the user typed (a path, a bare name, a directory or nothing) into Collection records
 * of path, name, kind and origin, and opens them for the subcommands. A single argument goes
 * through Found, which settles the path, and then Told, which settles the kind; directories go
 * through CollectionsIn. Further functions vet a file about to be written or a line about to be
 * stored. No state is kept between calls, so each answer reflects the file system at that moment,
 * and refusals are thrown as ToolError.
 */
#include "tool/collection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/binary_file.h"
#include "platform/directory_listing.h"
#include "platform/names.h"
#include "platform/program_path.h"
#include "platform/text_file.h"
#include "quotes/binary_quote_file.h"
#include "quotes/line_scrambler.h"
#include "quotes/quote_source.h"
#include "quotes/strfile_index.h"

namespace tool {
namespace {

// stat follows symbolic links, so a link to a regular file counts as a file. A path that cannot be
// examined counts as none.
bool IsFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Compares device and inode, not spelling, so a link and its target, or "a" and "./a", are the
// same entry. If either path cannot be examined the answer is false, even for two equal strings.
bool SameEntry(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Callers form paths as directory + name, which needs the slash. An empty string stays empty,
// since "/" would turn a relative path into one from the root.
std::string WithSlash(std::string directory) {
  if (!directory.empty() && directory.back() != '/') {
    directory += '/';
  }
  return directory;
}

// The collection at `path`, known as `name`, by what KindOfFile tells of it.
Collection Told(const std::string& path, const std::string& name, Origin origin) {
  if (const auto kind = quotes::KindOfFile(path, name)) {
    return Collection{path, name, *kind, origin};
  }
  if (quotes::IsStrfileIndex(path)) {
    // fortune's index stands for its cookie file, never for text of its own.
    const std::string cookie = quotes::CookieFileOfIndex(path);
    // The index is accepted only if the index path derived from the cookie file leads back to this
    // very entry; a cookie file that merely has a fitting name is not enough.
    if (!cookie.empty() && IsFile(cookie) && SameEntry(quotes::IndexPathOf(cookie), path)) {
      return Collection{cookie, quotes::CookieFileOfIndex(name), quotes::CollectionKind::Cookie,
                        origin};
    }
    throw ToolError(name, "strfile's index, not a collection, and its cookie file is missing");
  }
  throw ToolError(name, "not a collection (no DAT or BIN name, and no fortune cookie file)");
}

// A path as the shell gives it, else a bare name found in one of `places`.
std::optional<Collection> Found(const std::string& argument, const std::vector<Place>& places) {
  // An existing file at the path as typed wins over the same name in any place. The kind Text is
  // provisional: ResolveCollection passes the result to Told, which determines the real one, while
  // ResolveFile keeps Text.
  if (IsFile(argument)) {
    return Collection{argument, argument, quotes::CollectionKind::Text, Origin::Path};
  }
  // An argument with a slash is a path and nothing else, so "sub/x" is not looked for in the
  // places.
  if (argument.find('/') == std::string::npos) {
    for (const Place& place : places) {
      const auto found = NamingFailures(place.directory, [&] {
        return platform::FindIgnoringCase(place.directory + argument, kToolSite);
      });
      if (found && IsFile(*found)) {
        // The name is taken from the path found, so it has the spelling on disk rather than the
        // one typed. Without a slash, npos + 1 wraps to 0 and the whole path is the name.
        return Collection{*found, found->substr(found->find_last_of('/') + 1),
                          quotes::CollectionKind::Text, place.origin};
      }
    }
  }
  return std::nullopt;
}

// Consulted only when a directory is listed; such a file named outright is still looked up like
// any other.
bool IsProgramFile(std::string_view name) {
  return platform::EqualIgnoringCase(name, quotes::kPointerFileName) ||
         platform::EqualIgnoringCase(name, "quote.out");
}

// True when the file at `path` is a symbolic link into `directory`.
bool LinksInto(const std::string& path, const std::string& directory) {
  // lstat looks at the link itself, where stat would report its target and S_ISLNK would never
  // hold. realpath then follows the whole chain, so the directory compared is that of the final
  // file; its buffer is malloc'd and must be freed here.
  struct stat info {};
  if (directory.empty() || ::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    return false;
  }
  char* target = ::realpath(path.c_str(), nullptr);
  if (target == nullptr) {
    return false;
  }
  const std::string parent = platform::DirectoryPart(target);
  std::free(target);
  return SameDirectory(parent, directory);
}

}  // namespace

std::unique_ptr<quotes::Collection> Open(const Collection& collection) {
  return quotes::OpenCollection(collection.path, collection.kind);
}

Collection ResolveFile(const Context& context, const std::string& argument) {
  // Searches the user's directory alone, not the shipped one, and returns the file as Text without
  // asking what kind it is.
  if (const auto found = Found(argument, {{context.directory, Origin::User}})) {
    if (quotes::IsStrfileIndex(found->path)) {
      throw ToolError(found->name, "strfile's index, not a text collection");
    }
    return *found;
  }
  throw ToolError(argument, "no such collection");
}

Collection ResolveCollection(const Context& context, const std::string& argument) {
  // Tested first because Found accepts regular files only, and a directory would otherwise be
  // reported as missing.
  if (IsDirectory(argument)) {
    throw ToolError(argument, "a directory: name one of its collections");
  }
  if (const auto found = Found(argument, SearchPath(context.directory, context.shipped))) {
    return Told(found->path, found->name, found->origin);
  }
  throw ToolError(argument, "no such collection");
}

std::vector<Collection> ResolveCollections(const Context& context, const std::string& argument) {
  if (IsDirectory(argument)) {
    std::vector<Collection> collections = CollectionsIn(WithSlash(argument), Origin::Path);
    if (collections.empty()) {
      throw ToolError(argument, "no collection in this directory");
    }
    return collections;
  }
  return {ResolveCollection(context, argument)};
}

// `directory` must be empty or end in a slash, as names are appended to it directly. Entries that
// vanish or cannot be examined after the listing are passed over without an error.
std::vector<Collection> CollectionsIn(const std::string& directory, Origin origin,
                                      const std::string& shipped) {
  const std::vector<std::string> names =
      NamingFailures(directory, [&] { return platform::ListFiles(directory, "*", kToolSite); });
  std::vector<Collection> collections;
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (const std::string& name : names) {
    if (IsProgramFile(name)) {
      continue;
    }
    const std::string path = directory + name;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
      continue;
    }
    const std::pair<dev_t, ino_t> identity{info.st_dev, info.st_ino};
    if (std::find(seen.begin(), seen.end(), identity) != seen.end()) {
      continue;
    }
    const std::optional<quotes::CollectionKind> kind = quotes::KindOfListedFile(path, name);
    if (!kind) {
      continue;
    }
    // Recorded only once the kind is known. If two names link to one file and the first is not
    // recognised as a collection, the second still gets its chance; recording earlier would lose
    // the file altogether.
    seen.push_back(identity);
    const Origin from =
        origin == Origin::User && LinksInto(path, shipped) ? Origin::Shipped : origin;
    collections.push_back(Collection{path, name, *kind, from});
  }
  return collections;
}

std::string NamedTarget(const std::string& path) {
  return path;
}

std::string MadeTarget(const std::string& path) {
  return NamingFailures(path, [&] { return platform::PathForCreation(path, kToolSite); });
}

namespace {

// A bare "x.dat" has no directory part, and stat on an empty path fails, so the current directory
// is spelt out for SameEntry.
std::string DirectoryOf(const std::string& path) {
  const std::string directory = platform::DirectoryPart(path);
  return directory.empty() ? std::string(".") : directory;
}

// Bytes of a target looked at for binary data: strfile's index and a binary
// collection show it in their first few bytes.
constexpr std::size_t kBinaryProbe = 64 * 1024;

}  // namespace

// The second test covers a target that does not exist yet: "A.DAT" beside a source "a.dat" is not
// the same entry, but counts as the source because names are matched without regard to case.
bool NamesSource(const std::string& target, const std::string& source) {
  if (SameEntry(target, source)) {
    return true;
  }
  const platform::PathSplit a = platform::SplitAtLastSlash(target);
  const platform::PathSplit b = platform::SplitAtLastSlash(source);
  return platform::EqualIgnoringCase(a.name, b.name) &&
         SameEntry(DirectoryOf(target), DirectoryOf(source));
}

void RefuseBinaryTarget(const std::string& target) {
  struct stat info {};
  // A missing or empty file has no contents to lose, and anything but a regular file is not
  // probed.
  if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
    return;
  }
  // O_NONBLOCK keeps the open from hanging should the path have become a FIFO since the stat.
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // What cannot be read cannot be told from a text file.
    throw ToolError(target, std::string(std::strerror(errno)) + "; not replaced");
  }
  std::string bytes(kBinaryProbe, '\0');
  std::size_t got = 0;
  // read may deliver less than asked, so it is repeated until the probe is full or the file ends.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      // Saved before close, which may overwrite errno.
      const int error = errno;
      ::close(fd);
      throw ToolError(target, std::string(std::strerror(error)) + "; not replaced");
    }
    if (n == 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // The buffer began as all NULs. Without this cut, a 10-byte text file would leave 65526 of them
  // and be taken for binary.
  bytes.resize(got);
  if (bytes.find('\0') != std::string::npos || bytes.starts_with(quotes::kBinaryHeaderText)) {
    throw ToolError(target, "holds binary data, not text; not replaced");
  }
}

// Returns the first obstacle as the tail of a message, or an empty string when the line can be
// stored. "a\rb" is refused, while "a\n\rb" passes because its carriage return follows a line
// feed.
std::string WhyNotATextLine(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    switch (bytes[i]) {
      case '\0':
        return "holds a NUL byte, which the reader drops";
      case '\x1a':
        return "holds an end-of-file mark (byte 26), where the reader stops";
      case '\r':
        // Data only right after a line feed that is data itself.
        if (i == 0 || bytes[i - 1] != '\n') {
          return "holds a carriage return, which ends a line";
        }
        break;
      default:
        break;
    }
  }
  if (!bytes.empty() && bytes.back() == '\n') {
    // The carriage return of the line end would count as data after it.
    return "ends with a line feed, which would take the line end as data";
  }
  return "";
}

std::vector<Collection> DirectoryCollections(const Context& context) {
  std::vector<Collection> collections;
  for (const Place& place : SearchPath(context.directory, context.shipped)) {
    for (Collection& collection : CollectionsIn(place.directory, place.origin, context.shipped)) {
      const bool hidden =
          std::any_of(collections.begin(), collections.end(), [&](const Collection& earlier) {
            // The earlier place in the search path wins, whatever the case of the names. The
            // comparison also covers names from the same directory, so of "A.DAT" and "a.dat" only
            // the first listed stays.
            return platform::EqualIgnoringCase(earlier.name, collection.name);
          });
      if (!hidden) {
        collections.push_back(std::move(collection));
      }
    }
  }
  return collections;
}

Collection ActiveCollection(const Context& context) {
  const auto name = NamingFailures(quotes::kPointerFileName,
                                   [&] { return quotes::ActiveQuoteFileName(context.directory); });
  if (!name) {
    throw ToolError("", "no active collection: run velmora-tool use NAME");
  }
  const auto found = NamingFailures(
      *name, [&] { return platform::FindIgnoringCase(context.directory + *name, kToolSite); });
  if (!found) {
    throw ToolError(*name, "no such collection");
  }
  // Judged by the name alone, unlike Told, which also looks at the path. The record keeps the name
  // as the pointer file gives it, while its path has the spelling found on disk.
  const std::optional<quotes::CollectionKind> kind = quotes::KindOfCollection(*name);
  if (!kind) {
    throw ToolError(*name, "not a collection (the name ends in neither DAT nor BIN)");
  }
  return Collection{*found, *name, *kind, Origin::User};
}

void ForEachEntry(const Collection& collection, const EntryVisitor& visit) {
  // The opened collection is a temporary that lives until the visit is over, so it is closed on
  // return. The visitor runs inside NamingFailures, and what it throws passes through there too.
  NamingFailures(collection.name, [&] { Open(collection)->ForEachEntry(visit); });
}

void ForEachLength(const Collection& collection, const LengthVisitor& visit) {
  NamingFailures(collection.name, [&] { Open(collection)->ForEachLength(visit); });
}

// Without arguments this means every collection on the search path. With them, order is kept and
// nothing is merged: a file named twice appears twice. The first argument that fails to resolve
// ends the whole call.
std::vector<Collection> CollectionsNamed(const Context& context,
                                         const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    return DirectoryCollections(context);
  }
  std::vector<Collection> collections;
  for (const std::string& argument : arguments) {
    for (Collection& collection : ResolveCollections(context, argument)) {
      collections.push_back(std::move(collection));
    }
  }
  return collections;
}

}  // namespace tool
