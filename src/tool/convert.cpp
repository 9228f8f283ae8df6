#include "tool/convert.h"

#include <CLI/CLI.hpp>
#include "quotes/converter.h"
#include "tool/collection.h"
#include "tool/options.h"
#include "tool/progress_bar.h"

namespace tool {

std::string ReplaceEnding(const std::string& name, const char* ending) {
  return name.substr(0, name.size() >= 3 ? name.size() - 3 : 0) + ending;
}

int RunConvert(const Context& context, const std::string& source,
               const std::optional<std::string>& target) {
  const Collection text = ResolveFile(context, source);
  const std::string binary =
      target ? NamedTarget(*target) : MadeTarget(ReplaceEnding(text.path, "BIN"));
  const std::string binary_name = target ? *target : ReplaceEnding(text.name, "BIN");
  if (NamesSource(binary, text.path)) {
    throw ToolError(text.name, "File already open");
  }
  ProgressBar bar(context.err);
  quotes::ConvertProgress progress;
  progress.counted = [&text](std::int64_t lines) {
    // The windows' converter writes a file without lines as a header and a
    // count of 0, which no reader takes (list and check refuse it, a pick
    // ends with "Bad record number"); velmora-tool refuses to write it. A
    // title alone is converted: the binary file holds what the text one
    // does, and check names the same problem in both.
    if (lines == 0) {
      throw ToolError(text.name, "empty, no title and no quotation: nothing written");
    }
  };
  progress.percent_shown = [&bar](int percent) { bar.Show(percent); };
  progress.finished = [&bar] { bar.Clear(); };
  try {
    quotes::ConvertToBinary(text.path, binary, progress, kToolReplacement);
  } catch (const platform::Failure& failure) {
    // The message names the file that failed: a full disk or a refused
    // target is the binary file's, a missing or unreadable source the text's.
    throw ToolError(quotes::FailedOnBinaryFile(failure) ? binary_name : text.name, failure.what());
  }
  return kExitOk;
}

// The subcommand: its options, and the run that takes what they held.
namespace {

SubcommandRun DeclareConvert(CLI::App& command) {
  auto files = std::make_shared<std::pair<std::string, std::string>>();
  command.add_option("SOURCE", files->first, "the text collection")->required();
  command.add_option("TARGET", files->second, "the binary file (default: SOURCE ending in BIN)");
  return [files](const Context& context) {
    return RunConvert(context, files->first, Given(files->second));
  };
}

}  // namespace

const Subcommand kConvertCommand{"convert", "a text collection into a binary one", DeclareConvert};

}  // namespace tool
