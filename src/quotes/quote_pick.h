// What a quote-file reader gives back: the picked quotation and, when the
// caller asked for it, the collection's title.
#pragma once

#include <optional>
#include <string>

namespace quotes {

struct QuotePick {
  std::string quote;
  std::optional<std::string> title;
};

}  // namespace quotes
