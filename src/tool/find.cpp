#include "tool/find.h"

#include <CLI/CLI.hpp>
#include <vector>

#include "tool/collection.h"
#include "tool/filter.h"
#include "tool/options.h"

namespace tool {

int RunFind(const Context& context, const FindOptions& options) {
  const Pattern pattern(options.expression, options.ignore_case);
  const std::vector<Collection> collections = CollectionsNamed(context, options.collections);
  ShowOptions show = options.show;
  WrapToTerminal(context.out, show);
  std::uint64_t matches = 0;
  int exit_code = kExitOk;
  for (const Collection& collection : collections) {
    try {
      ForEachEntry(collection, [&](std::int64_t entry, const std::string& bytes) {
        if (entry > 1 && pattern.Matches(bytes)) {
          ++matches;
          WriteOut(context.out, "(" + ShowText(collection.name, context.raw) + ", entry " +
                                    std::to_string(entry) + ")\n" + ShowQuotation(bytes, show) +
                                    "%\n");
        }
        return true;
      });
    } catch (const ToolError& error) {
      if (options.collections.size() == 1 && collections.size() == 1) {
        throw;
      }
      // One collection of the directory that cannot be read (an empty .BIN
      // that a crash left) is named, as list names it, and the search goes
      // on through the others; the exit code is 1.
      Complain(context, error.what());
      exit_code = kExitFailure;
    }
  }
  if (matches == 0) {
    Complain(context, "no quotation matches " + ShowText(options.expression, false));
    return kExitFailure;
  }
  return exit_code;
}

// The subcommand: its options, and the run that takes what they held.
namespace {

SubcommandRun DeclareFind(CLI::App& command) {
  struct Parsed {
    FindOptions options;
  };
  auto p = std::make_shared<Parsed>();
  command.add_option("REGEX", p->options.expression, "an extended regular expression")
      ->required()
      ->check(Matchable());
  command.add_option("COLLECTION", p->options.collections,
                     "search only these collections, cookie files and directories");
  command.add_flag("-i,--ignore-case", p->options.ignore_case, "match without regard to case");
  AddShowOptions(command, p->options.show);
  return [p](const Context& context) {
    p->options.show.raw = context.raw;
    return RunFind(context, p->options);
  };
}

}  // namespace

const Subcommand kFindCommand{"find", "every quotation that matches", DeclareFind};

}  // namespace tool
