// Events as short text ("key Ctrl+F4", "mouse press left 4,10"): for logs
// and for the messages of failing tests.
#pragma once

#include <string>

#include "toolkit/backend.h"

namespace toolkit::terminal {

std::string DescribeKey(const KeyEvent& key);
std::string DescribeEvent(const Event& event);

}  // namespace toolkit::terminal
