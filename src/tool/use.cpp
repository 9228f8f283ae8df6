#include "tool/use.h"

#include <CLI/CLI.hpp>
#include "platform/names.h"
#include "platform/text_file.h"
#include "quotes/collection.h"
#include "quotes/quote_source.h"
#include "tool/collection.h"
#include "tool/directory.h"
#include "tool/options.h"

namespace tool {

int RunUse(const Context& context, const std::string& name) {
  if (!quotes::KindOfCollection(name)) {
    throw ToolError(name, "not a collection (the name ends in neither DAT nor BIN)");
  }
  // Only a listed collection: the window offers nothing else, and the
  // pointer file holds the name as the listing spells it.
  for (const Collection& collection : DirectoryCollections(context)) {
    if (platform::EqualIgnoringCase(collection.name, name)) {
      if (!quotes::PointerFileCanHold(collection.name)) {
        // Written as it is, the pointer file would name another file.
        throw ToolError(collection.name,
                        "the pointer file cannot hold this name (a carriage return, line feed "
                        "or end-of-file byte in it); rename the file");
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
  command.add_option("NAME", *name, "a collection of the directory")->required();
  return [name](const Context& context) { return RunUse(context, *name); };
}

}  // namespace

const Subcommand kUseCommand{"use", "make a collection the active one", DeclareUse};

}  // namespace tool
