#include "tool/export.h"

#include <CLI/CLI.hpp>
#include "platform/replacement_file.h"
#include "tool/collection.h"
#include "tool/options.h"
#include "tool/output.h"

namespace tool {

int RunExport(const Context& context, const std::string& argument,
              const std::optional<std::string>& target) {
  const Collection collection = ResolveCollection(context, argument);
  if (!target) {
    // On standard output the quotations are shown as pick shows them.
    std::string out;
    ForEachEntry(collection, [&](std::int64_t entry, const std::string& bytes) {
      if (entry > 1) {
        out += ShowText(bytes, context.raw);
        out += "\n%\n";
        if (out.size() >= 64 * 1024) {
          WriteOut(context.out, out);
          out.clear();
        }
      }
      return true;
    });
    WriteOut(context.out, out);
    return kExitOk;
  }
  const std::string path = NamedTarget(*target);
  if (NamesSource(path, collection.path)) {
    throw ToolError(collection.name, "File already open");
  }
  RefuseBinaryTarget(path);
  NamingFailures(path, [&] {
    // A file gets the bytes as stored: the cookies go back as they came.
    platform::ReplacementFile file(path, kToolSite, platform::Durability::Synced, kToolReplacement);
    ForEachEntry(collection, [&](std::int64_t entry, const std::string& bytes) {
      if (entry > 1) {
        file.Write(bytes);
        file.Write("\n%\n");
      }
      return true;
    });
    file.Commit();
  });
  return kExitOk;
}

// The subcommand: its options, and the run that takes what they held.
namespace {

SubcommandRun DeclareExport(CLI::App& command) {
  auto files = std::make_shared<std::pair<std::string, std::string>>();
  command.add_option("COLLECTION", files->first, "the collection")->required();
  command.add_option("-o,--output", files->second, "the file (default: standard output)");
  return [files](const Context& context) {
    return RunExport(context, files->first, Given(files->second));
  };
}

}  // namespace

const Subcommand kExportCommand{"export", "a collection as a fortune cookie file", DeclareExport};

}  // namespace tool
