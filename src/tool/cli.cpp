#include "tool/cli.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <functional>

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
  std::int64_t short_length = 0;
  std::int64_t long_length = 0;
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
  command.add_option("--width", show.width, "wrap at N columns, between words")
      ->check(CLI::PositiveNumber);
  command.add_flag("--one-line", show.one_line, "line breaks become \" / \"");
}

}  // namespace

int RunTool(int argc, char** argv, Context context) {
  Arguments a;
  CLI::App app{"velmora-tool: Velmora's collections from the shell", "velmora-tool"};
  app.formatter(std::make_shared<UsageFormatter>());
  app.set_version_flag("--version", std::string("velmora-tool ") + VELMORA_VERSION);
  app.require_subcommand(1);
  app.fallthrough();
  app.add_option("--dir", a.directory,
                 "the directory of the collections (default: VELMORA_HOME, else the "
                 "program's own directory)");
  app.add_flag("--raw", a.raw, "write every byte as stored, control characters included");

  CLI::App* pick = app.add_subcommand("pick", "one quotation at random to standard output");
  pick->add_option("COLLECTION", a.pick_collection,
                   "a collection of the directory or a file (default: the active one)");
  // Flags with a default value: "--short" means 160, "--short=N" N, and a
  // word after "--short" stays the collection's name.
  pick->add_flag("--short{160}", a.short_length, "only quotations of at most N bytes (160)")
      ->option_text("[=N]");
  pick->add_flag("--long{160}", a.long_length, "only quotations of more than N bytes (160)")
      ->option_text("[=N]");
  pick->add_option("--match", a.match, "only quotations that match the extended regex");
  pick->add_flag("-i,--ignore-case", a.match_ignore_case, "--match without regard to case");
  pick->add_flag("--all", a.pick.all, "pick among the quotations of every collection");
  pick->add_option("--count", a.pick.count, "N picks, separated by lines holding %")
      ->check(CLI::PositiveNumber);
  pick->add_flag("--daily", a.pick.daily, "the same quotation all day, another the next");
  AddShowOptions(*pick, a.pick.show);
  pick->get_option("--all")->excludes(pick->get_option("COLLECTION"));

  CLI::App* find = app.add_subcommand("find", "every quotation that matches");
  find->add_option("REGEX", a.find.expression, "an extended regular expression")->required();
  find->add_option("COLLECTION", a.find_collection, "search only this collection");
  find->add_flag("-i,--ignore-case", a.find.ignore_case, "match without regard to case");
  AddShowOptions(*find, a.find.show);

  CLI::App* list = app.add_subcommand("list", "the collections of the directory");
  list->add_flag("--json", a.list.json, "as JSON, for scripts");

  CLI::App* use = app.add_subcommand("use", "make a collection the active one");
  use->add_option("NAME", a.use_name, "a collection of the directory")->required();

  CLI::App* convert = app.add_subcommand("convert", "a text collection into a binary one");
  convert->add_option("SOURCE", a.source, "the text collection")->required();
  convert->add_option("TARGET", a.target, "the binary file (default: SOURCE ending in BIN)");

  CLI::App* extract = app.add_subcommand("extract", "a binary collection into a text one");
  extract->add_option("SOURCE", a.source, "the binary collection")->required();
  extract->add_option("TARGET", a.target, "the text file (default: SOURCE ending in DAT)");

  CLI::App* check = app.add_subcommand("check", "report every problem of collections");
  check->add_option("FILE", a.files, "collections to check")->required();

  CLI::App* import = app.add_subcommand("import", "cookie files or text files as collections");
  import->add_option("FILE", a.files, "fortune cookie files (or text files with --lines)")
      ->required();
  import->add_option("-o,--output", a.import_target, "one merged collection");
  import->add_option("--title", a.import_title, "the collection's title");
  import->add_flag("--lines", a.import.lines, "one quotation per line");
  import->add_flag("--rot13", a.import.rot13, "decode rot13-encoded cookies");

  CLI::App* exporting = app.add_subcommand("export", "a collection as a fortune cookie file");
  exporting->add_option("COLLECTION", a.source, "the collection")->required();
  exporting->add_option("-o,--output", a.export_target, "the file (default: standard output)");

  CLI::App* init = app.add_subcommand("init", "a collection directory of your own");
  init->add_option("DIR", a.init_directory,
                   "the directory (default: $XDG_DATA_HOME/velmora or ~/.local/share/velmora)");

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
    std::string message = error.what();
    std::fprintf(context.err, "velmora-tool: %s\n%s", message.c_str(), failed->help().c_str());
    return kExitUsage;
  }

  context.raw = a.raw;
  context.directory = ChooseDirectory(a.directory);
  auto text_of = [](const std::string& value) {
    return value.empty() ? std::optional<std::string>() : std::optional<std::string>(value);
  };
  try {
    if (pick->parsed()) {
      PickOptions& options = a.pick;
      options.collection = text_of(a.pick_collection);
      if (pick->count("--short") > 0) {
        options.filter.at_most = a.short_length;
      }
      if (pick->count("--long") > 0) {
        options.filter.more_than = a.long_length;
      }
      if (!a.match.empty()) {
        options.filter.pattern = std::make_shared<Pattern>(a.match, a.match_ignore_case);
      }
      options.show.raw = a.raw;
      return RunPick(context, options);
    }
    if (find->parsed()) {
      a.find.collection = text_of(a.find_collection);
      a.find.show.raw = a.raw;
      return RunFind(context, a.find);
    }
    if (list->parsed()) {
      return RunList(context, a.list);
    }
    if (use->parsed()) {
      return RunUse(context, a.use_name);
    }
    if (convert->parsed()) {
      return RunConvert(context, a.source, text_of(a.target));
    }
    if (extract->parsed()) {
      return RunExtract(context, a.source, text_of(a.target));
    }
    if (check->parsed()) {
      return RunCheck(context, a.files);
    }
    if (import->parsed()) {
      a.import.files = a.files;
      a.import.target = text_of(a.import_target);
      a.import.title = text_of(a.import_title);
      return RunImport(context, a.import);
    }
    if (exporting->parsed()) {
      return RunExport(context, a.source, text_of(a.export_target));
    }
    if (init->parsed()) {
      const std::string target =
          a.init_directory.empty()
              ? DefaultUserDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))
              : a.init_directory;
      return RunInit(context, ExecutableDirectory(), target);
    }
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

}  // namespace tool
