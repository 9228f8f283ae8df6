#include "tool/cli.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "text/terminal_safe.h"
#include "tool/directory.h"
#include "tool/output.h"
#include "tool/subcommand.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace tool {
namespace {

// The options before the subcommand, which every subcommand takes.
struct GlobalOptions {
  std::optional<std::string> directory;
  bool raw = false;
};

// The usage shows "--short [=N]", not the flag's default as CLI11 spells it
// ("--short{160}").
class UsageFormatter : public CLI::Formatter {
 public:
  std::string make_option_name(const CLI::Option* option, bool is_positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, is_positional);
    for (std::size_t open = name.find('{'); open != std::string::npos; open = name.find('{')) {
      const std::size_t close = name.find('}', open);
      name.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
    }
    return name;
  }
};

// The program's options, and of the subcommands every one, or only `only`.
// The runs of those declared go to `runs`, by name.
void Describe(CLI::App& app, GlobalOptions& global, const Subcommand* only,
              std::map<std::string, SubcommandRun, std::less<>>& runs) {
  app.formatter(std::make_shared<UsageFormatter>());
  app.set_version_flag("--version", std::string("velmora-tool ") + VELMORA_VERSION);
  app.require_subcommand(1);
  app.fallthrough();
  app.add_option("--dir", global.directory,
                 "the directory of the collections (default: VELMORA_HOME, else the "
                 "program's own directory)");
  app.add_flag("--raw", global.raw, "write every byte as stored, control characters included");
  for (const Subcommand* subcommand : Subcommands()) {
    if (only == nullptr || only == subcommand) {
      CLI::App* command =
          app.add_subcommand(std::string(subcommand->name), subcommand->description);
      runs.emplace(subcommand->name, subcommand->declare(*command));
    }
  }
}

// The subcommand that the command line seems to name: its first word that is
// neither an option nor the directory after --dir.
const Subcommand* Named(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--dir") {
      ++i;
      continue;
    }
    if (word.starts_with('-')) {
      continue;
    }
    for (const Subcommand* subcommand : Subcommands()) {
      if (subcommand->name == word) {
        return subcommand;
      }
    }
    return nullptr;
  }
  return nullptr;
}

// Runs the one subcommand that `app` parsed.
int Run(const CLI::App& app, const GlobalOptions& global,
        const std::map<std::string, SubcommandRun, std::less<>>& runs, Context context) {
  if (app.get_subcommands().empty()) {
    return kExitUsage;
  }
  const auto run = runs.find(app.get_subcommands().front()->get_name());
  if (run == runs.end()) {
    return kExitUsage;
  }
  context.raw = global.raw;
  context.directory = ChooseDirectory(global.directory);
  context.shipped = ShippedDirectory(global.directory, context.directory);
  try {
    return run->second(context);
  } catch (const OutputClosed&) {
    return kExitFailure;
  } catch (const ToolError& error) {
    Complain(context, error.what());
    return kExitFailure;
  } catch (const platform::Failure& failure) {
    Complain(context, failure.what());
    return kExitFailure;
  } catch (const std::exception& error) {
    Complain(context, error.what());
    return kExitFailure;
  }
}

constexpr const char* kAbout = "velmora-tool: Velmora's collections from the shell";

}  // namespace

int RunTool(int argc, char** argv, Context context) {
  // Setting up the options of all ten subcommands costs a pick five times
  // what the pick itself does, so the subcommand that the command line names
  // is parsed alone first. When that parse does not go through (help, the
  // version, any usage error) or ends in another subcommand, the command line
  // is parsed again with every subcommand, so that what it prints is the
  // whole program's.
  if (const Subcommand* named = Named(argc, argv)) {
    GlobalOptions global;
    std::map<std::string, SubcommandRun, std::less<>> runs;
    CLI::App app{kAbout, "velmora-tool"};
    Describe(app, global, named, runs);
    bool parsed = false;
    try {
      app.parse(argc, argv);
      parsed = true;
    } catch (const CLI::Error&) {
    }
    if (parsed && app.get_subcommands().size() == 1 &&
        app.get_subcommands().front()->get_name() == named->name) {
      return Run(app, global, runs, context);
    }
  }

  GlobalOptions global;
  std::map<std::string, SubcommandRun, std::less<>> runs;
  CLI::App app{kAbout, "velmora-tool"};
  Describe(app, global, nullptr, runs);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    CLI::App* asked = &app;
    for (CLI::App* sub : app.get_subcommands()) {
      asked = sub;
    }
    std::fputs(asked->help().c_str(), context.out);
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), context.out);
    return kExitOk;
  } catch (const CLI::CallForVersion& version) {
    std::fprintf(context.out, "%s\n", version.what());
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    CLI::App* failed = &app;
    for (CLI::App* sub : app.get_subcommands()) {
      failed = sub;
    }
    // CLI11's message quotes the words it could not take, as typed.
    const std::string message = text::ToTerminalLine(error.what());
    std::fprintf(context.err, "velmora-tool: %s\n%s", message.c_str(), failed->help().c_str());
    return kExitUsage;
  }
  return Run(app, global, runs, context);
}

}  // namespace tool
