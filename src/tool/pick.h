// pick: one quotation at random, from the active collection, a named one or
// every collection of the directory, to standard output.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "platform/random_pick.h"
#include "tool/context.h"
#include "tool/filter.h"
#include "tool/output.h"
#include "tool/subcommand.h"

namespace tool {

struct PickOptions {
  std::optional<std::string> collection;
  Filter filter;
  bool all = false;
  bool daily = false;
  std::int64_t count = 1;
  ShowOptions show;
};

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
