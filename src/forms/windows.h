// The program's four windows, made known to an application by their names.
#pragma once

#include "toolkit/toolkit.h"

namespace forms {

void RegisterWindows(toolkit::Application& app);

}  // namespace forms
