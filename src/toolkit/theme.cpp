/*
 * Derives marked styles from a copy of the normal one, through colours where the terminal has them
 * and attributes where it has none.
 */
#include "toolkit/theme.h"

namespace toolkit {

Style Highlighted(Style normal, bool has_colours) {
  Style marked = normal;
  if (!has_colours) {
    // Toggled, not set, so an already reversed style still changes visibly.
    marked.reverse = !normal.reverse;
  } else {
    marked.fg = normal.bg;
    marked.bg = normal.fg;
    marked.reverse = false;
  }
  return marked;
}

Style Disabled(Style normal, bool has_colours) {
  Style greyed = normal;
  if (!has_colours) {
    greyed.dim = true;
  } else if (normal.bg != kDisabledColour) {
    // Skipped on a background of this same grey, where the text would vanish.
    greyed.fg = kDisabledColour;
  }
  return greyed;
}

Style AccessKeyStyle(Style normal, bool has_colours) {
  if (!has_colours) {
    Style underlined = normal;
    underlined.underline = true;
    return underlined;
  }
  if (normal.bg == kAccessKeyColour || normal.reverse)
    return normal;
  // On a highlighted (inverted) background the key stands out in white.
  if (normal.bg == 0)
    return Style{15, normal.bg, false};
  return Style{kAccessKeyColour, normal.bg, false};
}

}  // namespace toolkit
