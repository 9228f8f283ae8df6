#include "tool/cli.h"

#include <CLI/CLI.hpp>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>

#include "text/terminal_safe.h"
#include "tool/check.h"
#include "tool/collection.h"
#include "tool/convert.h"
#include "tool/directory.h"
#include "tool/export.h"
#include "tool/extract.h"
#include "tool/find.h"
#include "tool/import.h"
#include "tool/init.h"
#include "tool/list.h"
#include "tool/output.h"
#include "tool/pick.h"
#include "tool/use.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace tool {
namespace {

struct Arguments {
  std::optional<std::string> directory;
  bool raw = false;

  PickOptions pick;
  std::string short_length;
  std::string long_length;
  std::string match;
  bool match_ignore_case = false;
  std::string pick_collection;

  FindOptions find;
  std::string find_collection;

  ListOptions list;
  std::string use_name;

  std::string source;
  std::string target;

  std::vector<std::string> files;
  ImportOptions import;
  std::string import_target;
  std::string import_title;

  std::string export_target;
  std::string init_directory;
};

// A number on the command line is decimal digits and nothing else, from
// `least` to `most`: "12abc", "1e5", "0x10", "50.9", "-5", "+5" and a number
// past the range are refused whole, never read in part.
std::optional<std::int64_t> WholeNumber(std::string_view text, std::int64_t least,
                                        std::int64_t most) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const int digit = c - '0';
    if (value > (most - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  if (value < least) {
    return std::nullopt;
  }
  return value;
}

// The check behind every numeric option: a refusal is one short line that
// names the option, the value as typed (cut short and safe for the
// terminal) and the range.
CLI::Validator NumberFrom(std::int64_t least, std::int64_t most) {
  CLI::Validator check(
      [least, most](std::string& text) -> std::string {
        if (WholeNumber(text, least, most)) {
          return "";
        }
        constexpr std::size_t kShown = 24;
        std::string shown = ShowText(text.substr(0, kShown), false);
        if (text.size() > kShown) {
          shown += "...";
        }
        return "\"" + shown + "\" is not a whole number from " + std::to_string(least) + " to " +
               std::to_string(most);
      },
      "");
  return check;
}

constexpr std::int64_t kMostBytes = INT64_MAX;
constexpr std::int64_t kMostPicks = INT64_MAX;
constexpr std::int64_t kMostColumns = INT_MAX;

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

void AddShowOptions(CLI::App& command, ShowOptions& show) {
  command
      .add_option_function<std::string>(
          "--width",
          [&show](const std::string& text) {
            show.width = static_cast<int>(*WholeNumber(text, 1, kMostColumns));
          },
          "wrap at N terminal cells, between words")
      ->type_name("N")
      ->check(NumberFrom(1, kMostColumns));
  command.add_flag("--one-line", show.one_line, "line breaks become \" / \"");
}

void AddPickOptions(CLI::App& pick, Arguments& a) {
  pick.add_option("COLLECTION", a.pick_collection,
                  "a collection of the directory or a file (default: the active one)");
  // Flags with a default value: "--short" means 160, "--short=N" N, and a
  // word after "--short" stays the collection's name.
  pick.add_flag("--short{160}", a.short_length, "only quotations of at most N bytes (160)")
      ->option_text("[=N]")
      ->check(NumberFrom(0, kMostBytes));
  pick.add_flag("--long{160}", a.long_length, "only quotations of more than N bytes (160)")
      ->option_text("[=N]")
      ->check(NumberFrom(0, kMostBytes));
  pick.add_option("--match", a.match, "only quotations that match the extended regex");
  pick.add_flag("-i,--ignore-case", a.match_ignore_case, "--match without regard to case");
  pick.add_flag("--all", a.pick.all, "pick among the quotations of every collection");
  pick.add_option_function<std::string>(
          "--count",
          [&a](const std::string& text) { a.pick.count = *WholeNumber(text, 1, kMostPicks); },
          "N picks, separated by lines holding %")
      ->type_name("N")
      ->check(NumberFrom(1, kMostPicks));
  pick.add_flag("--daily", a.pick.daily, "the same quotation all day, another the next");
  AddShowOptions(pick, a.pick.show);
  pick.get_option("--all")->excludes(pick.get_option("COLLECTION"));
}

void AddFindOptions(CLI::App& find, Arguments& a) {
  find.add_option("REGEX", a.find.expression, "an extended regular expression")->required();
  find.add_option("COLLECTION", a.find_collection, "search only this collection");
  find.add_flag("-i,--ignore-case", a.find.ignore_case, "match without regard to case");
  AddShowOptions(find, a.find.show);
}

void AddListOptions(CLI::App& list, Arguments& a) {
  list.add_flag("--json", a.list.json, "as JSON, for scripts");
  list.add_flag("--names", a.list.names,
                "only the names, each ended by a NUL byte, for scripts and the completion")
      ->excludes("--json");
}

void AddUseOptions(CLI::App& use, Arguments& a) {
  use.add_option("NAME", a.use_name, "a collection of the directory")->required();
}

void AddConvertOptions(CLI::App& convert, Arguments& a) {
  convert.add_option("SOURCE", a.source, "the text collection")->required();
  convert.add_option("TARGET", a.target, "the binary file (default: SOURCE ending in BIN)");
}

void AddExtractOptions(CLI::App& extract, Arguments& a) {
  extract.add_option("SOURCE", a.source, "the binary collection")->required();
  extract.add_option("TARGET", a.target, "the text file (default: SOURCE ending in DAT)");
}

void AddCheckOptions(CLI::App& check, Arguments& a) {
  check.add_option("FILE", a.files, "collections to check")->required();
}

// A title is a line of the collection: one that would end early, hide what
// follows or not fit is a usage error.
std::string CheckTitle(std::string& title) {
  return WhyNotATitle(title);
}

void AddImportOptions(CLI::App& import, Arguments& a) {
  import.add_option("FILE", a.files, "fortune cookie files (or text files with --lines)")
      ->required();
  import.add_option("-o,--output", a.import_target, "one merged collection");
  import.add_option("--title", a.import_title, "the collection's title")
      ->check(CLI::Validator(CheckTitle, ""));
  import.add_flag("--lines", a.import.lines, "one quotation per line");
  import.add_flag("--rot13", a.import.rot13, "decode rot13-encoded cookies");
}

void AddExportOptions(CLI::App& exporting, Arguments& a) {
  exporting.add_option("COLLECTION", a.source, "the collection")->required();
  exporting.add_option("-o,--output", a.export_target, "the file (default: standard output)");
}

void AddInitOptions(CLI::App& init, Arguments& a) {
  init.add_option("DIR", a.init_directory,
                  "the directory (default: $XDG_DATA_HOME/velmora or ~/.local/share/velmora)");
}

struct Subcommand {
  std::string_view name;
  const char* description;
  void (*add_options)(CLI::App&, Arguments&);
};

// In the order of the usage.
constexpr Subcommand kSubcommands[] = {
    {"pick", "one quotation at random to standard output", AddPickOptions},
    {"find", "every quotation that matches", AddFindOptions},
    {"list", "the collections of the directory", AddListOptions},
    {"use", "make a collection the active one", AddUseOptions},
    {"convert", "a text collection into a binary one", AddConvertOptions},
    {"extract", "a binary collection into a text one", AddExtractOptions},
    {"check", "report every problem of collections", AddCheckOptions},
    {"import", "cookie files or text files as collections", AddImportOptions},
    {"export", "a collection as a fortune cookie file", AddExportOptions},
    {"init", "a collection directory of your own", AddInitOptions},
};

// The program's options, and of the subcommands every one, or only `only`.
void Describe(CLI::App& app, Arguments& a, const Subcommand* only) {
  app.formatter(std::make_shared<UsageFormatter>());
  app.set_version_flag("--version", std::string("velmora-tool ") + VELMORA_VERSION);
  app.require_subcommand(1);
  app.fallthrough();
  app.add_option("--dir", a.directory,
                 "the directory of the collections (default: VELMORA_HOME, else the "
                 "program's own directory)");
  app.add_flag("--raw", a.raw, "write every byte as stored, control characters included");
  for (const Subcommand& subcommand : kSubcommands) {
    if (only == nullptr || only == &subcommand) {
      CLI::App* command = app.add_subcommand(std::string(subcommand.name), subcommand.description);
      subcommand.add_options(*command, a);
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
    for (const Subcommand& subcommand : kSubcommands) {
      if (subcommand.name == word) {
        return &subcommand;
      }
    }
    return nullptr;
  }
  return nullptr;
}

// Runs the one subcommand that `app` parsed.
int Run(const CLI::App& app, Arguments& a, Context context) {
  if (app.get_subcommands().empty()) {
    return kExitUsage;
  }
  const CLI::App* command = app.get_subcommands().front();
  const std::string& name = command->get_name();
  context.raw = a.raw;
  context.directory = ChooseDirectory(a.directory);
  auto text_of = [](const std::string& value) {
    return value.empty() ? std::optional<std::string>() : std::optional<std::string>(value);
  };
  try {
    if (name == "pick") {
      PickOptions& options = a.pick;
      options.collection = text_of(a.pick_collection);
      if (command->count("--short") > 0) {
        options.filter.at_most = WholeNumber(a.short_length, 0, kMostBytes);
      }
      if (command->count("--long") > 0) {
        options.filter.more_than = WholeNumber(a.long_length, 0, kMostBytes);
      }
      if (!a.match.empty()) {
        options.filter.pattern = std::make_shared<Pattern>(a.match, a.match_ignore_case);
      }
      options.show.raw = a.raw;
      return RunPick(context, options);
    }
    if (name == "find") {
      a.find.collection = text_of(a.find_collection);
      a.find.show.raw = a.raw;
      return RunFind(context, a.find);
    }
    if (name == "list") {
      return RunList(context, a.list);
    }
    if (name == "use") {
      return RunUse(context, a.use_name);
    }
    if (name == "convert") {
      return RunConvert(context, a.source, text_of(a.target));
    }
    if (name == "extract") {
      return RunExtract(context, a.source, text_of(a.target));
    }
    if (name == "check") {
      return RunCheck(context, a.files);
    }
    if (name == "import") {
      a.import.files = a.files;
      a.import.target = text_of(a.import_target);
      a.import.title = text_of(a.import_title);
      return RunImport(context, a.import);
    }
    if (name == "export") {
      return RunExport(context, a.source, text_of(a.export_target));
    }
    if (name == "init") {
      const std::string target =
          a.init_directory.empty()
              ? DefaultUserDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))
              : a.init_directory;
      return RunInit(context, ExecutableDirectory(), target);
    }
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
  return kExitUsage;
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
    Arguments a;
    CLI::App app{kAbout, "velmora-tool"};
    Describe(app, a, named);
    bool parsed = false;
    try {
      app.parse(argc, argv);
      parsed = true;
    } catch (const CLI::Error&) {
    }
    if (parsed && app.get_subcommands().size() == 1 &&
        app.get_subcommands().front()->get_name() == named->name) {
      return Run(app, a, context);
    }
  }

  Arguments a;
  CLI::App app{kAbout, "velmora-tool"};
  Describe(app, a, nullptr);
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
  return Run(app, a, context);
}

}  // namespace tool
