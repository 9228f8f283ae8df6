// pick: quotations at random, from the active collection, the files and
// directories named (with fortune's percentages) or every collection of the
// search path, to standard output; and fortune's listings: the shares (-f)
// and every quotation that matches (-m).
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/random_pick.h"
#include "tool/context.h"
#include "tool/filter.h"
#include "tool/output.h"
#include "tool/subcommand.h"

namespace tool {

struct PickOptions {
  // Files, directories and bare names, each perhaps after "N%".
  std::vector<std::string> collections;
  Filter filter;
  bool all = false;
  bool daily = false;
  std::int64_t count = 1;  // never a quotation twice while others are unseen
  ShowOptions show;
  bool json = false;         // one object a quotation: its text, collection and entry
  bool equal_files = false;  // -e: every file an equal share
  bool name_source = false;  // -c: "(NAME)" and "%" before each, on standard error
  bool list_shares = false;  // -f: the collections and their shares, no pick
  // -m: every quotation that matches, each collection's name before its
  // own on standard error, as fortune -m prints them.
  std::shared_ptr<Pattern> every_match;
  bool wait = false;  // -w: a wait after, longer for a longer quotation
};

// fortune -w's wait, in seconds, after `length` bytes shown: one second for
// every 20, six at least.
unsigned WaitSeconds(std::int64_t length);

int RunPick(const Context& context, const PickOptions& options);

// The same number all calendar day in local time and another the next: the
// day's draws come from a generator seeded by the date, the n-th draw of a
// day always the same.
class DailySource final : public platform::UniformSource {
 public:
  explicit DailySource(std::time_t (*now)()) : now_(now) {}
  double Draw() override;

 private:
  std::time_t (*now_)();
  std::uint64_t draws_ = 0;
};

extern const Subcommand kPickCommand;

}  // namespace tool
