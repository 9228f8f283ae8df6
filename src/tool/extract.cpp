#include "tool/extract.h"

#include <CLI/CLI.hpp>
#include "platform/replacement_file.h"
#include "tool/collection.h"
#include "tool/convert.h"
#include "tool/options.h"

namespace tool {

int RunExtract(const Context& context, const std::string& source,
               const std::optional<std::string>& target) {
  const Collection binary = ResolveCollection(context, source);
  if (binary.kind != quotes::CollectionKind::Binary) {
    throw ToolError(binary.name, "not a binary collection");
  }
  const std::string text =
      target ? NamedTarget(*target) : MadeTarget(ReplaceEnding(binary.path, "DAT"));
  if (NamesSource(text, binary.path)) {
    throw ToolError(binary.name, "File already open");
  }
  RefuseBinaryTarget(text);
  NamingFailures(text, [&] {
    // Every problem is found before the target is touched: ForEachEntry
    // refuses a broken index, and a line that cannot be stored stops the
    // job before Commit, leaving an earlier file of the target's name whole
    // (never rewritten in place, where such a stop would leave it mixed).
    platform::ReplacementFile file(text, kToolSite, platform::Durability::Synced, kToolReplacement);
    ForEachEntry(binary, [&](std::int64_t entry, const std::string& bytes) {
      if (const std::string why = WhyNotATextLine(bytes); !why.empty()) {
        throw ToolError(binary.name, "entry " + std::to_string(entry) + " " + why);
      }
      file.Write(bytes);
      file.Write("\r\n");
      return true;
    });
    file.Commit();
  });
  return kExitOk;
}

// The subcommand: its options, and the run that takes what they held.
namespace {

SubcommandRun DeclareExtract(CLI::App& command) {
  auto files = std::make_shared<std::pair<std::string, std::string>>();
  command.add_option("SOURCE", files->first, "the binary collection")->required();
  command.add_option("TARGET", files->second, "the text file (default: SOURCE ending in DAT)");
  return [files](const Context& context) {
    return RunExtract(context, files->first, Given(files->second));
  };
}

}  // namespace

const Subcommand kExtractCommand{"extract", "a binary collection into a text one", DeclareExtract};

}  // namespace tool
