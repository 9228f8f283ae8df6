#include "tool/find.h"

#include <CLI/CLI.hpp>
#include <vector>

#include "tool/collection.h"
#include "tool/filter.h"
#include "tool/options.h"

namespace tool {

int RunFind(const Context& context, const FindOptions& options) {
  const Pattern pattern(options.expression, options.ignore_case);
  std::vector<Collection> collections;
  for (const std::string& argument : options.collections) {
    for (Collection& collection : ResolveCollections(context, argument)) {
      collections.push_back(std::move(collection));
    }
  }
  if (options.collections.empty()) {
    collections = DirectoryCollections(context);
  }
  ShowOptions show = options.show;
  WrapToTerminal(context.out, show);
  std::uint64_t matches = 0;
  for (const Collection& collection : collections) {
    ForEachEntry(collection, [&](std::int64_t entry, const std::string& bytes) {
      if (entry > 1 && pattern.Matches(bytes)) {
        ++matches;
        WriteOut(context.out, "(" + ShowText(collection.name, context.raw) + ", entry " +
                                  std::to_string(entry) + ")\n" + ShowQuotation(bytes, show) +
                                  "%\n");
      }
      return true;
    });
  }
  if (matches == 0) {
    Complain(context, "no quotation matches " + ShowText(options.expression, false));
    return kExitFailure;
  }
  return kExitOk;
}

// The subcommand: its options, and the run that takes what they held.
namespace {

SubcommandRun DeclareFind(CLI::App& command) {
  struct Parsed {
    FindOptions options;
  };
  auto p = std::make_shared<Parsed>();
  command.add_option("REGEX", p->options.expression, "an extended regular expression")->required();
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
