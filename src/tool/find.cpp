#include "tool/find.h"

#include <vector>

#include "tool/collection.h"
#include "tool/filter.h"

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

}  // namespace tool
