// import: fortune's cookie files (cookies between lines holding only "%")
// and plain text files (one quotation per line) as text collections.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tool/context.h"
#include "tool/subcommand.h"

namespace tool {

struct ImportOptions {
  std::vector<std::string> files;
  std::optional<std::string> target;  // one merged collection
  std::optional<std::string> title;
  bool lines = false;  // one quotation per line instead of cookies
  bool rot13 = false;  // decode, whatever the index says
};

// Exit 1 when a quotation could not be stored (it is named and left out).
// Nothing is written over a source, over a file that holds binary data, or
// where a source is missing or a directory; a source that cannot be read to
// its end leaves its target as it was.
int RunImport(const Context& context, const ImportOptions& options);

// Where -o TARGET writes: a bare name (no "/") names a collection of the
// directory, as NAME.DAT without -o does, and takes the spelling of a name
// already there that differs only in case; a path is written under exactly
// the name given, from the current directory.
std::string ImportTarget(const Context& context, const std::string& target);

// Why `title` cannot be a collection's title line, or empty when it can.
std::string WhyNotATitle(const std::string& title);

// The collection's name for an imported file: its own name without a
// directory and an ending, with ".DAT".
std::string ImportedName(const std::string& path);

extern const Subcommand kImportCommand;

}  // namespace tool
