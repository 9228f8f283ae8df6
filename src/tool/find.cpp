#include "tool/find.h"

#include <CLI/CLI.hpp>
#include <vector>

#include "tool/collection.h"
#include "tool/filter.h"
#include "tool/options.h"

namespace tool {

int RunFind(const Context& context, const FindOptions& options) {
  const Pattern pattern(options.expression, options.ignore_case);
  const std::vector<Collection> collections =
      options.collection ? std::vector<Collection>{ResolveCollection(context, *options.collection)}
                         : DirectoryCollections(context);
  std::uint64_t matches = 0;
  for (const Collection& collection : collections) {
    ForEachEntry(collection, [&](std::int64_t entry, const std::string& bytes) {
      if (entry > 1 && pattern.Matches(bytes)) {
        ++matches;
        WriteOut(context.out, "(" + ShowText(collection.name, context.raw) + ", entry " +
                                  std::to_string(entry) + ")\n" +
                                  ShowQuotation(bytes, options.show) + "%\n");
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
    std::string collection;
  };
  auto p = std::make_shared<Parsed>();
  command.add_option("REGEX", p->options.expression, "an extended regular expression")
      ->required()
      ->check(Matchable());
  command.add_option("COLLECTION", p->collection, "search only this collection");
  command.add_flag("-i,--ignore-case", p->options.ignore_case, "match without regard to case");
  AddShowOptions(command, p->options.show);
  return [p](const Context& context) {
    p->options.collection = Given(p->collection);
    p->options.show.raw = context.raw;
    return RunFind(context, p->options);
  };
}

}  // namespace

const Subcommand kFindCommand{"find", "every quotation that matches", DeclareFind};

}  // namespace tool
