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
#include "tool/options.h"
#include "tool/output.h"

namespace tool {
namespace {

struct Row {
  std::string name;
  quotes::CollectionKind kind = quotes::CollectionKind::Text;
  std::int64_t quotations = 0;
  std::string title;
  bool active = false;
};

std::string JsonString(std::string_view bytes) {
  const std::string utf8 = text::ToUtf8(bytes);
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const auto byte = static_cast<unsigned char>(c);
    // C1 controls are U+0080 to U+009F, two bytes in UTF-8.
    const bool c1 = byte == 0xC2 && i + 1 < utf8.size() &&
                    static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F || c1) {
      // Escaped, so that no control character reaches the terminal even
      // inside a string.
      char escaped[8];
      const unsigned code = c1 ? static_cast<unsigned char>(utf8[++i]) : byte;
      std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A name as the bytes it is, so that a script can give it back to pick: a
// valid UTF-8 sequence stands for itself (controls escaped), any other byte
// is escaped as the lone surrogate U+DC00 + byte, the form Python's
// surrogateescape and os.fsencode() turn back into that byte.
std::string JsonName(std::string_view bytes) {
  std::string out = "\"";
  char escaped[8];
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const std::size_t length = text::Utf8SequenceAt(bytes, i, &cp);
    if (length == 0) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x",
                    0xDC00u + static_cast<unsigned char>(bytes[i]));
      out += escaped;
      ++i;
      continue;
    }
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(cp));
      out += escaped;
    } else {
      out.append(bytes.substr(i, length));
    }
    i += length;
  }
  return out + "\"";
}

}  // namespace

int RunList(const Context& context, const ListOptions& options) {
  if (options.names) {
    // Nothing is read but the directory: a name is a collection by its kind.
    // A NUL ends each name, the one byte no file name holds, so a name with
    // a line feed or a blank is still one name to a `read -d ''` loop.
    std::string out;
    for (const Collection& collection : DirectoryCollections(context)) {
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
  for (const Collection& collection : DirectoryCollections(context)) {
    Row row{collection.name, collection.kind, 0, "", false};
    row.active = active && platform::EqualIgnoringCase(*active, collection.name);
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
      std::snprintf(counts, sizeof counts, " %-6s %7lld  ", quotes::KindName(row.kind),
                    static_cast<long long>(row.quotations));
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
  command.add_flag("--json", options->json, "as JSON, for scripts");
  command
      .add_flag("--names", options->names,
                "only the names, each ended by a NUL byte, for scripts and the completion")
      ->excludes("--json");
  return [options](const Context& context) { return RunList(context, *options); };
}

}  // namespace

const Subcommand kListCommand{"list", "the collections of the directory", DeclareList};

}  // namespace tool
