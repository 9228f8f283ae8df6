#include "tool/check.h"

#include <CLI/CLI.hpp>

#include "tool/collection.h"
#include "tool/options.h"
#include "tool/output.h"

namespace tool {

int RunCheck(const Context& context, const std::vector<std::string>& files) {
  int exit_code = kExitOk;
  for (const std::string& argument : files) {
    std::vector<Collection> collections;
    try {
      collections = ResolveCollections(context, argument);
    } catch (const ToolError& error) {
      Complain(context, error.what());
      exit_code = kExitFailure;
      continue;
    }
    for (const Collection& collection : collections) {
      std::vector<std::string> problems;
      try {
        problems = NamingFailures(collection.name, [&] { return Open(collection)->Problems(); });
      } catch (const ToolError& error) {
        // Not a problem of the file's contents: the file cannot be checked.
        Complain(context, error.what());
        exit_code = kExitFailure;
        continue;
      }
      // The problems are the subcommand's findings, so they go to standard
      // output, one line each, for a script to read.
      for (const std::string& problem : problems) {
        WriteOut(context.out, ShowText(collection.name, context.raw) + ": " + problem + "\n");
      }
      if (!problems.empty()) {
        exit_code = kExitFailure;
      }
    }
  }
  return exit_code;
}

// The subcommand: its options, and the run that takes what they held.
namespace {

SubcommandRun DeclareCheck(CLI::App& command) {
  auto files = std::make_shared<std::vector<std::string>>();
  command.add_option("FILE", *files, "collections, cookie files and directories to check")
      ->required();
  return [files](const Context& context) { return RunCheck(context, *files); };
}

}  // namespace

const Subcommand kCheckCommand{"check", "report every problem of collections", DeclareCheck};

}  // namespace tool
