// Names of windows, controls and menus are matched without regard to the
// case of ASCII letters ("FILELIST" names FileList).
#pragma once

#include <string_view>

namespace toolkit {

bool SameName(std::string_view a, std::string_view b);

// An ASCII capital as its small letter; every other character as it is.
constexpr char32_t LowerAscii(char32_t c) {
  return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c;
}

}  // namespace toolkit
