#include "tool/use.h"

#include <sys/stat.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cerrno>

#include "platform/names.h"
#include "platform/os_error.h"
#include "platform/replacement_file.h"
#include "platform/text_file.h"
#include "quotes/collection.h"
#include "quotes/quote_source.h"
#include "tool/collection.h"
#include "tool/directory.h"
#include "tool/options.h"

namespace tool {

namespace {

// A shipped collection made the user's own without a copy: a symbolic link
// in the user's directory under the collection's name, pointing at it where
// it lies. The windows and /F read only their own directory, and read the
// link as the file it points to; the pointer file names the link, a name of
// the directory like any other. A link that a later package leaves pointing
// nowhere is a missing file to them, and DEFAULT.DAT stands in.
void LinkShipped(const Context& context, const Collection& collection) {
  const std::string link = JoinPath(context.directory, collection.name);
  int result = ::symlink(collection.path.c_str(), link.c_str());
  struct stat info {};
  if (result != 0 && errno == EEXIST && ::lstat(link.c_str(), &info) == 0 &&
      S_ISLNK(info.st_mode)) {
    // A link that leads nowhere (the search path found no file there): one a
    // package that dropped the collection left, which the new one replaces.
    if (::unlink(link.c_str()) == 0) {
      result = ::symlink(collection.path.c_str(), link.c_str());
    }
  }
  if (result != 0) {
    platform::ThrowForErrno(errno, link, kToolSite);
  }
  platform::SyncDirectory(context.directory, kToolSite);
}

}  // namespace

int RunUse(const Context& context, const std::string& name) {
  if (!quotes::KindOfCollection(name)) {
    throw ToolError(name, "not a collection (the name ends in neither DAT nor BIN)");
  }
  // Only a listed collection: the window offers nothing else, and the
  // pointer file holds the name as the listing spells it.
  for (const Collection& collection : DirectoryCollections(context)) {
    if (platform::EqualIgnoringCase(collection.name, name)) {
      if (collection.path != JoinPath(context.directory, collection.name)) {
        NamingFailures(collection.name, [&] { LinkShipped(context, collection); });
      }
      NamingFailures(quotes::kPointerFileName, [&] {
        platform::ReplaceTextFile(JoinPath(context.directory, quotes::kPointerFileName),
                                  {collection.name}, kToolSite);
      });
      return kExitOk;
    }
  }
  throw ToolError(name, "no such collection in " + context.directory);
}

// The subcommand: its options, and the run that takes what they held.
namespace {

SubcommandRun DeclareUse(CLI::App& command) {
  auto name = std::make_shared<std::string>();
  command
      .add_option("NAME", *name,
                  "a collection of the directory or a shipped one (linked, not copied)")
      ->required();
  return [name](const Context& context) { return RunUse(context, *name); };
}

}  // namespace

const Subcommand kUseCommand{"use", "make a collection the active one", DeclareUse};

}  // namespace tool
