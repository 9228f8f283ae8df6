// How states are marked on the screen: the window colours, highlight
// (inverted colours, or reverse video on a terminal without colours),
// disabled text and access keys.
#pragma once

#include "toolkit/backend.h"

namespace toolkit {

struct Style {
  Colour fg = 0;
  Colour bg = 7;
  bool reverse = false;
  bool underline = false;  // the marks of a terminal without colour
  bool dim = false;
  friend bool operator==(const Style&, const Style&) = default;
};

inline constexpr Colour kDisabledColour = 8;   // dark grey
inline constexpr Colour kAccessKeyColour = 4;  // red on grey
inline constexpr Colour kDesktopColour = 0;

// The marked forms of a style. With colours: swapped colours, dark grey,
// red. Without (a monochrome terminal, or NO_COLOR): reverse video, dim
// (bold where the terminal has no dim), underline.
Style Highlighted(Style normal, bool has_colours);
Style Disabled(Style normal, bool has_colours);
Style AccessKeyStyle(Style normal, bool has_colours);

}  // namespace toolkit
