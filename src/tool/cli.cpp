#include "tool/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "text/terminal_safe.h"
#include "tool/directory.h"
#include "tool/output.h"
#include "tool/subcommand.h"
#include "tool/suggestion.h"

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

// The first word of the command line that is neither an option nor the
// directory after --dir: the subcommand as the user typed it.
std::optional<std::string_view> FirstWord(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--dir") {
      ++i;
      continue;
    }
    if (!word.starts_with('-')) {
      return word;
    }
  }
  return std::nullopt;
}

// The subcommand that the command line seems to name.
const Subcommand* Named(int argc, char** argv) {
  const std::optional<std::string_view> word = FirstWord(argc, argv);
  if (!word) {
    return nullptr;
  }
  for (const Subcommand* subcommand : Subcommands()) {
    if (subcommand->name == *word) {
      return subcommand;
    }
  }
  return nullptr;
}

// Every spelling of the options `command` takes, the program's own included.
std::vector<std::string> OptionSpellings(const CLI::App& program, const CLI::App& command) {
  std::vector<std::string> spellings;
  for (const CLI::App* app : {&command, &program}) {
    for (const CLI::Option* option : app->get_options()) {
      if (!option->nonpositional()) {
        continue;
      }
      for (const std::string& name : option->get_lnames()) {
        spellings.push_back("--" + name);
      }
      for (const std::string& name : option->get_snames()) {
        spellings.push_back("-" + name);
      }
    }
    if (app == &program) {
      break;
    }
  }
  return spellings;
}

// A word as typed, in quotes, cut short so that the message stays one line
// a reader takes in at a glance.
std::string Quoted(std::string_view word) {
  constexpr std::size_t kShown = 40;
  if (word.size() <= kShown) {
    return "\"" + std::string(word) + "\"";
  }
  // Not inside a UTF-8 character.
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return "\"" + std::string(word.substr(0, cut)) + "...\"";
}

std::string MaybeMeant(std::string_view typed, const std::vector<std::string>& candidates) {
  const std::vector<std::string> close = Suggestions(typed, candidates);
  return close.empty() ? "" : "; did you mean " + OneOf(close) + "?";
}

// A long option typed with one dash ("-short") would be read as a bundle of
// the short flags it happens to spell (-s -h -o ...), and -h among them would
// print the help: the word is taken for the long option it spells, and is a
// usage error that names it.
std::optional<std::string> LongOptionWithOneDash(const CLI::App& program, const CLI::App& command,
                                                 int argc, char** argv) {
  const std::vector<std::string> spellings = OptionSpellings(program, command);
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") {
      break;
    }
    if (word.size() <= 2 || word[0] != '-' || word[1] == '-') {
      continue;
    }
    const std::string name(word.substr(0, word.find('=')));
    if (std::ranges::find(spellings, "-" + name) != spellings.end()) {
      return "unknown option " + Quoted(name) + "; did you mean -" + name + "?";
    }
  }
  return std::nullopt;
}

// What went wrong, in one line as people say it: the word not understood and
// the one probably meant, the option that lacks its value, the value out of
// its range.
std::string UsageProblem(const CLI::ParseError& error, const CLI::App& program,
                         const CLI::App& command, int argc, char** argv) {
  const std::string what = error.what();
  if (&command == &program) {
    const std::optional<std::string_view> word = FirstWord(argc, argv);
    if (!word) {
      if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        return "no subcommand given";
      }
    } else if (Named(argc, argv) == nullptr) {
      std::vector<std::string> names;
      for (const Subcommand* subcommand : Subcommands()) {
        names.emplace_back(subcommand->name);
      }
      return "unknown subcommand " + Quoted(*word) + MaybeMeant(*word, names);
    }
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    std::vector<std::string> extras = command.remaining();
    if (&command != &program) {
      for (const std::string& word : program.remaining()) {
        extras.push_back(word);
      }
    }
    for (const std::string& word : extras) {
      if (word.starts_with('-') && word.size() > 1) {
        const std::string name = word.substr(0, word.find('='));
        return "unknown option " + Quoted(name) +
               MaybeMeant(name, OptionSpellings(program, command));
      }
    }
    if (!extras.empty()) {
      return "unexpected argument " + Quoted(extras.front());
    }
  }
  // CLI11 says "NAME: MESSAGE"; the checks of values phrase their messages
  // to follow the option's name ("--count must be at least 1").
  const std::size_t colon = what.find(": ");
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr && colon != std::string::npos) {
    return what.substr(0, colon) + " " + what.substr(colon + 2);
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && colon != std::string::npos &&
      what.find("missing", colon) != std::string::npos) {
    return what.substr(0, colon) + " needs a value";
  }
  return what;
}

// A usage error ends with the command's usage line and where to read more,
// never the whole help.
std::string ShortUsage(const CLI::App& program, const CLI::App& command) {
  std::string out;
  if (&command == &program) {
    out = UsageFormatter().make_usage(&program, "velmora-tool");
    std::vector<std::string> names;
    for (const Subcommand* subcommand : Subcommands()) {
      names.emplace_back(subcommand->name);
    }
    out += "Subcommands: " + CLI::detail::join(names, ", ") + "\n";
    out += "Run 'velmora-tool --help' for more.\n";
  } else {
    const std::string name = "velmora-tool " + command.get_name();
    out = UsageFormatter().make_usage(&command, name);
    out += "Run '" + name + " --help' for more.\n";
  }
  return out;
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
    // The subcommand named is the one described.
    if (!LongOptionWithOneDash(app, *app.get_subcommand(std::string(named->name)), argc, argv)) {
      try {
        app.parse(argc, argv);
        parsed = true;
      } catch (const CLI::Error&) {
      }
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
  if (const Subcommand* named = Named(argc, argv)) {
    const CLI::App& command = *app.get_subcommand(std::string(named->name));
    if (const std::optional<std::string> problem =
            LongOptionWithOneDash(app, command, argc, argv)) {
      std::fprintf(context.err, "velmora-tool: %s\n%s", text::ToTerminalLine(*problem).c_str(),
                   ShortUsage(app, command).c_str());
      return kExitUsage;
    }
  }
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
    const CLI::App* failed = &app;
    for (const CLI::App* sub : app.get_subcommands()) {
      failed = sub;
    }
    // The words quoted are as typed: made safe for the terminal.
    const std::string problem = text::ToTerminalLine(UsageProblem(error, app, *failed, argc, argv));
    std::fprintf(context.err, "velmora-tool: %s\n%s", problem.c_str(),
                 ShortUsage(app, *failed).c_str());
    return kExitUsage;
  }
  return Run(app, global, runs, context);
}

}  // namespace tool
