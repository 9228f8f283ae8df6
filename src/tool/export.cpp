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
  // One form wherever the cookies go, standard output or a file: as pick
  // shows them (UTF-8, control characters left out), or with --raw the bytes
  // as stored, which import takes back unchanged.
  const auto cookie = [&context](const std::string& bytes) {
    return ShowText(bytes, context.raw) + "\n%\n";
  };
  if (!target) {
    std::string out;
    ForEachEntry(collection, [&](std::int64_t entry, const std::string& bytes) {
      if (entry > 1) {
        out += cookie(bytes);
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
    platform::ReplacementFile file(path, kToolSite, platform::Durability::Synced, kToolReplacement);
    ForEachEntry(collection, [&](std::int64_t entry, const std::string& bytes) {
      if (entry > 1) {
        file.Write(cookie(bytes));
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
