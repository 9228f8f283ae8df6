// A key and what it does, as the status line names it ("Tab", "Next"): a
// window names its own keys with them, and the focused control its key.
#pragma once

#include <string>

namespace toolkit {

struct KeyHint {
  std::string keys;
  std::string action;
};

}  // namespace toolkit
