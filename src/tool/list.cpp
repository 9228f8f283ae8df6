#include "tool/list.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/names.h"
#include "quotes/quote_source.h"
#include "text/terminal_safe.h"
#include "text/utf8.h"
#include "tool/collection.h"
#include "tool/json.h"
#include "tool/options.h"
#include "tool/output.h"

namespace tool {
namespace {

struct Row {
  std::string name;
  quotes::CollectionKind kind = quotes::CollectionKind::Text;
  Origin origin = Origin::User;
  std::int64_t quotations = 0;
  std::string title;
  bool active = false;
};

}  // namespace

int RunList(const Context& context, const ListOptions& options) {
  const std::vector<Collection> collections = CollectionsNamed(context, options.collections);
  if (options.names) {
    // A name is a collection by its kind, told by the name, or for a cookie
    // file by its index or its first bytes; no collection is read through.
    // A NUL ends each name, the one byte no file name holds, so a name with
    // a line feed or a blank is still one name to a `read -d ''` loop.
    std::string out;
    for (const Collection& collection : collections) {
      out += ShowText(collection.name, context.raw);
      out += '\0';
    }
    WriteOut(context.out, out);
    return kExitOk;
  }
  std::optional<std::string> active;
  try {
    active = quotes::ActiveQuoteFileName(context.directory);
  } catch (const platform::Failure&) {
    // An unreadable pointer file marks no collection; the list still shows.
  }
  int exit_code = kExitOk;
  std::vector<Row> rows;
  for (const Collection& collection : collections) {
    Row row{collection.name, collection.kind, collection.origin, 0, "", false};
    // The pointer file names a file of the user's directory.
    row.active = active && platform::EqualIgnoringCase(*active, collection.name) &&
                 collection.path == context.directory + collection.name;
    try {
      NamingFailures(collection.name, [&] {
        // The count first: it refuses a file its reader would trip over.
        const auto file = Open(collection);
        const std::int64_t entries = file->CountEntries();
        row.quotations = std::max<std::int64_t>(0, entries - 1);
        row.title = entries > 0 ? file->Title() : "";
      });
    } catch (const ToolError& error) {
      Complain(context, error.what());
      exit_code = kExitFailure;
      continue;
    }
    rows.push_back(row);
  }
  std::string out;
  if (options.json) {
    out = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Row& row = rows[i];
      out += (i ? ",\n " : "\n ");
      out += "{\"name\": " + JsonName(row.name) + ", \"kind\": \"" + quotes::KindName(row.kind) +
             "\", \"from\": \"" + OriginName(row.origin) +
             "\", \"quotations\": " + std::to_string(row.quotations) +
             ", \"title\": " + JsonString(row.title) +
             ", \"active\": " + (row.active ? "true" : "false") + "}";
    }
    out += rows.empty() ? "]\n" : "\n]\n";
  } else {
    std::size_t width = 0;
    for (const Row& row : rows) {
      width = std::max(width, CellsOf(ShowOnOneLine(row.name, context.raw)));
    }
    for (const Row& row : rows) {
      std::string name = ShowOnOneLine(row.name, context.raw);
      name.append(width - std::min(width, CellsOf(name)), ' ');
      char counts[64];
      std::snprintf(counts, sizeof counts, " %-6s %-7s %7lld  ", quotes::KindName(row.kind),
                    OriginName(row.origin), static_cast<long long>(row.quotations));
      out +=
          (row.active ? "* " : "  ") + name + counts + ShowOnOneLine(row.title, context.raw) + "\n";
    }
  }
  WriteOut(context.out, out);
  return exit_code;
}

// The subcommand: its options, and the run that takes what they held.
namespace {

SubcommandRun DeclareList(CLI::App& command) {
  auto options = std::make_shared<ListOptions>();
  command.add_option("COLLECTION", options->collections,
                     "only these collections, cookie files and directories (default: the search "
                     "path's)");
  command.add_flag("--json", options->json, "as JSON, for scripts");
  command
      .add_flag("--names", options->names,
                "only the names, each ended by a NUL byte, for scripts and the completion")
      ->excludes("--json");
  return [options](const Context& context) { return RunList(context, *options); };
}

}  // namespace

const Subcommand kListCommand{"list", "the collections and where they come from", DeclareList};

}  // namespace tool
