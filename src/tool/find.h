// find: every quotation that matches an extended regular expression, each
// under a line naming its collection and its entry number.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tool/context.h"
#include "tool/output.h"
#include "tool/subcommand.h"

namespace tool {

struct FindOptions {
  std::string expression;
  bool ignore_case = false;
  std::vector<std::string> collections;  // files and directories; none: the search path
  ShowOptions show;
};

// Exit 1 when nothing matches.
int RunFind(const Context& context, const FindOptions& options);

extern const Subcommand kFindCommand;

}  // namespace tool
