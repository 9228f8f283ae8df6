// Names of windows, controls and menus are matched without regard to the
// case of ASCII letters ("FILELIST" names FileList).
#pragma once

#include <string_view>

namespace toolkit {

bool SameName(std::string_view a, std::string_view b);

}  // namespace toolkit
