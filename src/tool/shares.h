// Which collections a pick draws from, and the share of the picks each one
// gets, as fortune shares them: the arguments are files and directories (a
// directory stands for every collection in it), each may have a percentage
// before it ("30%" and a word, or "30%WORD"), the percentages add up to at
// most 100, and the rest goes to the arguments without one. Among those, and
// among the collections of one directory, the share goes by the number of
// quotations, so that each quotation is as likely as any other, or equally
// to each (fortune's -e).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tool/collection.h"
#include "tool/context.h"

namespace tool {

// One argument: a file, a directory, or one place of the search path.
struct ShareGroup {
  std::string name;        // as given, or the place's directory
  bool directory = false;  // its collections are listed under it
  std::optional<int> percent;
  double share = 0;  // of all picks, 0 to 1
};

// One collection drawn from.
struct ShareSource {
  Collection collection;
  std::unique_ptr<quotes::Collection> file;
  std::size_t group = 0;        // its ShareGroup
  std::int64_t quotations = 0;  // its entries but the title, when `counted`
  bool counted = false;
  double share = 0;  // of all picks, 0 to 1
};

struct Shares {
  std::vector<ShareGroup> groups;
  std::vector<ShareSource> sources;
  // False when every quotation is as likely as any other (no percentage,
  // no -e): the pick then counts quotations as whole numbers.
  bool weighted = false;
  // A collection of a directory could not be read, was named on the error
  // stream and is not among the sources: the run ends with 1.
  bool left_out = false;
};

// An argument with its percentage taken off.
struct ShareWord {
  std::optional<int> percent;
  std::string argument;
};

// Reads "N%" before a word or at its start. A percentage is a whole number
// from 0 to 100; one left without a word after it, or of another form
// ("2.5%"), fails with a ToolError.
std::vector<ShareWord> ReadShareWords(const std::vector<std::string>& words);

// When the shares are worked out: for a pick, when more than one source or a
// percentage asks for them; always for pick -f; never for pick -m, which
// reads every source whole.
enum class ShareNeed { Pick, Always, Never };

// The sources of a pick: the arguments, else every collection of the search
// path (`all`), else the active collection. Each is opened.
Shares GatherShares(const Context& context, const std::vector<std::string>& words, bool all,
                    bool equal_files, ShareNeed need);

// The lines of pick -f, as fortune prints them: each argument with its
// percentage, the collections of a directory indented under it.
std::string ShareLines(const Shares& shares, bool raw);

}  // namespace tool
